#pragma once

#include <QString>

/// Settings that belong to the installation rather than to a user: section
/// `Install` of setting.ini in the program folder. Each key has the default
/// the program shipped with, so an installation without the section behaves
/// as before. Add further installation keys here.
struct InstallSettings {
    /// DES key of the database password stored in section `system`
    /// (8 characters; every copy sharing one setting.ini must use the same).
    QString DesKey = QStringLiteral("72956027");
    /// Password of the database's `sa` login.
    QString SaPassword = QStringLiteral("tarvo");
    /// The fixed administrator account: made an administrator at every start.
    QString AdminAccount = QStringLiteral("admin");

    /// Base address (scheme and host) of the web server that publishes
    /// program updates; empty: no update check at login.
    QString UpdateServer;
    /// The product's web site, opened by the tray menu's "关于".
    QString ProductWebSite;
    /// Base addresses (scheme and host) of the three outside IC trading
    /// sites and of the outside IC search site.
    QString ICnetSite = QStringLiteral("http://www.ic.net.cn");
    QString HqewSite = QStringLiteral("http://www.hqew.com");
    QString WeikuSite = QStringLiteral("http://www.dzsc.com");
    QString SearchSite;

    /// The own company's identity, loaded into the login globals at every
    /// successful login (shown read-only in the company dialog and printed
    /// on sales sheets, contracts and statements).
    QString MyCompanyName = QStringLiteral("公司名称");
    QString MyCompanyWeb;
    QString MyCompanyEmail;
    QString MyCompanyAddress;
    QString MyCompanyTel;
    QString MyCompanyFax;
    QString MyCompanyCode;

    /// The section's name in setting.ini.
    static QString sectionName() { return QStringLiteral("Install"); }
};

/// Reads section `Install` of `iniFile` (default: setting.ini in the program
/// folder). A missing file, section or key, or a blank value, gives the
/// default. Safe on any thread: it reads the file afresh.
InstallSettings LoadInstallSettings(const QString& iniFile = {});
