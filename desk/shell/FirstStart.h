#pragma once

#include <QString>

class DbConnection;
class QWidget;

/// Prepares a database that has no tables yet: asks once for the password
/// of the fixed administrator account (or takes it from the environment
/// variable STOCKDESK_ADMIN_PASSWORD for unattended set-up), then creates
/// the base tables with that account. A database that has tables is left as
/// it is. False, after telling the user why, when nothing was created.
bool PrepareNewDatabase(DbConnection& connection, const QString& adminName, QWidget* parent);

/// The environment variable that supplies the administrator password.
inline const char* kAdminPasswordVariable = "STOCKDESK_ADMIN_PASSWORD";

/// Moves the administrator password out of the environment into the
/// program's memory, where PrepareNewDatabase finds it, so that no program
/// the desk starts inherits it. Called first thing at start.
void TakeAdminPasswordFromEnvironment();
