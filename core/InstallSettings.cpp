/*
 * Builds the installation settings by starting from the struct's defaults and overwriting each
 * value for which the ini file has non-blank text. Callers get an independent copy, so later edits
 * to the file show only after another load.
 */
#include "core/InstallSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace
{

// Leaves `value` alone when the key is missing or blank, which is how defaults survive. Trimming
// serves the test only: text with outer spaces is stored with them.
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
    // An empty path selects the program folder's file; a given path is used as it stands.
    const platform::IniFile ini(iniFile.isEmpty() ? platform::inProgramFolder(QStringLiteral("setting.ini")) : iniFile);
    readInto(ini, QStringLiteral("DesKey"), settings.DesKey);
    readInto(ini, QStringLiteral("SaPassword"), settings.SaPassword);
    readInto(ini, QStringLiteral("AdminAccount"), settings.AdminAccount);
    readInto(ini, QStringLiteral("UpdateServer"), settings.UpdateServer);
    readInto(ini, QStringLiteral("ProductWebSite"), settings.ProductWebSite);
    readInto(ini, QStringLiteral("ICnetSite"), settings.ICnetSite);
    readInto(ini, QStringLiteral("HqewSite"), settings.HqewSite);
    readInto(ini, QStringLiteral("WeikuSite"), settings.WeikuSite);
    readInto(ini, QStringLiteral("SearchSite"), settings.SearchSite);
    readInto(ini, QStringLiteral("MyCompanyName"), settings.MyCompanyName);
    readInto(ini, QStringLiteral("MyCompanyWeb"), settings.MyCompanyWeb);
    readInto(ini, QStringLiteral("MyCompanyEmail"), settings.MyCompanyEmail);
    readInto(ini, QStringLiteral("MyCompanyAddress"), settings.MyCompanyAddress);
    readInto(ini, QStringLiteral("MyCompanyTel"), settings.MyCompanyTel);
    readInto(ini, QStringLiteral("MyCompanyFax"), settings.MyCompanyFax);
    readInto(ini, QStringLiteral("MyCompanyCode"), settings.MyCompanyCode);
    return settings;
}
