#include "core/InstallSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace
{

void readInto(const platform::IniFile& ini, const QString& key, QString& value)
{
    const QString text = ini.readString(InstallSettings::sectionName(), key);
    if (!text.trimmed().isEmpty())
        value = text;
}

} // namespace

InstallSettings LoadInstallSettings(const QString& iniFile)
{
    InstallSettings settings;
    const platform::IniFile ini(iniFile.isEmpty() ? platform::inProgramFolder(QStringLiteral("setting.ini")) : iniFile);
    readInto(ini, QStringLiteral("DesKey"), settings.DesKey);
    readInto(ini, QStringLiteral("SaPassword"), settings.SaPassword);
    readInto(ini, QStringLiteral("AdminAccount"), settings.AdminAccount);
    return settings;
}
