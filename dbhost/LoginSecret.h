#pragma once

#include <QString>

class QSqlDatabase;

/// Passwords of the server's logins in the form the server keeps them, a
/// SCRAM-SHA-256 secret. A statement that creates or changes a login carries
/// that secret, never the password itself: the server writes a failed
/// statement, and with statement logging every one, to its log.
namespace LoginSecret
{

/// The secret of `password` for the login `user`, made by libpq on the open
/// PostgreSQL connection `db` (it prepares the password exactly as the
/// server's clients do). Empty, with the reason in `error`, when it cannot.
QString make(const QSqlDatabase& db, const QString& user, const QString& password, QString* error);

/// True when `secret`, as the server keeps it, was made from `password`.
/// Anything else (no password, another form, a broken text) is false.
bool matches(const QString& secret, const QString& password);

} // namespace LoginSecret
