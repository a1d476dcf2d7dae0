// Speed of the spreadsheet grid on the size the stock paste screen allows:
// 60000 rows of 14 columns pasted from the clipboard and the first screen
// painted; one keystroke typed into a cell of such a grid, painted.
#include "controls/ExcelGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

constexpr int kRows = 60000;
constexpr int kCols = 14;

QString spreadsheetText(int rows)
{
    QString text;
    text.reserve(rows * 120);
    for (int r = 0; r < rows; ++r) {
        text += QStringLiteral("LM%1DT\tTI\t%2+\tSOP-8\t%3\t1.25\t1.80\tPCS\tA-%4\t原装现货\tS%5\t100\t管装\tLM%1")
                    .arg(r, 6, 10, QLatin1Char('0'))
                    .arg(20 + r % 5)
                    .arg(1000 + r)
                    .arg(r % 40)
                    .arg(r % 300);
        text += QLatin1String("\r\n");
    }
    return text;
}

// A grid set up as the stock paste screen sets its own.
std::unique_ptr<TExcelGrid> pasteScreenGrid()
{
    auto g = std::make_unique<TExcelGrid>();
    g->setColCount(kCols);
    g->setRowCount(10);
    g->setGutterKind(gkNumber);
    g->setGutterWidth(40);
    g->setAutoAddRow(true);
    g->OnInsertRow = [](TExcelGrid* grid, int) {
        if (grid->RowCount() > kRows)
            grid->setRowCount(kRows);
    };
    g->OnCellChange = [](TExcelGrid*, int, int, QString& s) { benchmark::DoNotOptimize(s.size()); };
    g->resize(1280, 800);
    g->show();
    QApplication::processEvents();
    return g;
}

void BM_PasteAndFirstPaint(benchmark::State& state)
{
    const QString text = spreadsheetText(kRows);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = pasteScreenGrid();
        QGuiApplication::clipboard()->setText(text);
        state.ResumeTiming();

        g->PasteFromClipboard();
        g->viewport()->repaint();

        state.PauseTiming();
        if (g->RowCount() != kRows || g->Cells(13, kRows - 1) != QStringLiteral("LM059999"))
            state.SkipWithError("paste incomplete");
        g.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PasteAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TypeOneKey(benchmark::State& state)
{
    auto g = pasteScreenGrid();
    QGuiApplication::clipboard()->setText(spreadsheetText(kRows));
    g->PasteFromClipboard();
    g->setFocus();
    g->setRow(kRows / 2);
    g->EnsureVisible(3, kRows / 2);
    g->setCol(3);
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const QChar ch(QLatin1Char('0' + n++ % 10));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(g.get(), &press);
        // Paint what the keystroke invalidated, as the event loop would.
        QApplication::processEvents();
        if ((n % 20) == 0)
            g->setCol(3 + (n / 20) % 5); // a new cell now and then, so the text stays short
    }
}
BENCHMARK(BM_TypeOneKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PaintFullScreen(benchmark::State& state)
{
    auto g = pasteScreenGrid();
    QGuiApplication::clipboard()->setText(spreadsheetText(kRows));
    g->PasteFromClipboard();
    g->setVertOffset(g->MaxVScroll() / 2);
    for (auto _ : state)
        g->viewport()->repaint();
}
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
