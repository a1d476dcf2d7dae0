#pragma once

#include <QString>

namespace platform {

/// The program folder: the folder of the executable, with a trailing '/'.
/// It holds setting.ini, gridfile.ini, day logs, exports and the embedded
/// database. Tests point it at a temporary folder with setProgramFolder().
QString programFolder();
void setProgramFolder(const QString& folder);

/// `name` resolved against the program folder unless it is absolute.
QString inProgramFolder(const QString& name);

} // namespace platform
