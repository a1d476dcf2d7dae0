// Speed of loading an INI file with many sections, as gridfile.ini grows to
// with a section per grid and user: loading must grow linearly with the
// number of sections (a 40,000-section file loads in milliseconds).
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

void LoadSections(benchmark::State& state)
{
    const int sections = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gridfile.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        for (int i = 0; i < sections; ++i)
            f.write("[StockQryForm.DBGridEh" + QByteArray::number(i) + "]\r\nColumns=12\r\nWidth=80\r\n");
    }
    for (auto _ : state) {
        platform::IniFile ini(path);
        benchmark::DoNotOptimize(ini.sectionExists(QStringLiteral("stockqryform.dbgrideh0")));
    }
    state.SetComplexityN(sections);
}

} // namespace

BENCHMARK(LoadSections)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
