// INI files: whatever a file holds, what reads from it reads the same after
// the file has been written back.
#include "fuzz/FuzzCheck.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace
{
// Every section's entries as readString() sees them (the first of repeated keys).
QMap<QString, QMap<QString, QString>> entries(const platform::IniFile& ini)
{
    QMap<QString, QMap<QString, QString>> all;
    for (const QString& section : ini.sections()) {
        FUZZ_CHECK(ini.sectionExists(section));
        auto& keys = all[section.toCaseFolded()];
        for (const QString& key : ini.keys(section)) {
            FUZZ_CHECK(ini.valueExists(section, key));
            keys[key.toCaseFolded()] = ini.readString(section, key);
        }
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every write is synced to disk: a folder in memory keeps the runs fast.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/fuzz_inifile-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/fuzz_inifile-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    platform::IniFile ini(path);
    auto before = entries(ini);
    const QString section = QStringLiteral("fuzz");
    const QString key = QStringLiteral("written");
    FUZZ_CHECK(ini.writeString(section, key, QStringLiteral("1")));
    FUZZ_CHECK(ini.readString(section, key) == QStringLiteral("1"));
    before[section][key] = QStringLiteral("1");
    FUZZ_CHECK(entries(platform::IniFile(path)) == before);
    return 0;
}
