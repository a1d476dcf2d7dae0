#pragma once

#include <QString>

/// The systemd unit of the service: written by `dbhost --install`, removed by
/// `dbhost --uninstall`, as the service installed and removed itself.
namespace ServiceUnit
{

inline constexpr char kServiceName[] = "Molteserver";
inline constexpr char kDefaultUnitDir[] = "/etc/systemd/system";

/// "Molteserver.service".
[[nodiscard]] QString unitFileName();

/// The unit's text for the program `executable`; `programFolder` is handed
/// to the program when it is not the program's own folder.
[[nodiscard]] QString unitText(const QString& executable, const QString& programFolder);

/// One word of a systemd command line, quoted and escaped as systemd reads it.
[[nodiscard]] QString quoteExecWord(const QString& word);

/// Writes the unit into `unitDir`; with `useSystemctl` reloads systemd and
/// enables the unit. `message` tells what was done or what failed.
bool install(const QString& unitDir, const QString& executable, const QString& programFolder, bool useSystemctl,
    QString* message);

/// Disables the unit (with `useSystemctl`) and removes its file.
bool uninstall(const QString& unitDir, bool useSystemctl, QString* message);

} // namespace ServiceUnit
