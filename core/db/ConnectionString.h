#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

/// A connection string of "Key=Value;" pairs, as the program has always
/// described its database connection: Provider (the back end), User ID,
/// Password, Initial Catalog and Data Source (host[,port] or SQLite file).
///
/// Values are quoted when they hold ';', '"' or outer blanks, so a password
/// with a semicolon cannot add or change another key.
namespace ConnectionString {

/// The template the start-up fills in.
QString templateText();

/// Replaces the first occurrence of each placeholder (letter case ignored)
/// by its value, quoted as a connection-string value when it needs to be.
/// Placeholders are found in the template only, never inside a value that
/// was put in.
QString fill(const QString& text, const QList<QPair<QString, QString>>& values);

/// Key/value pairs, keys in lower case.
QMap<QString, QString> parse(const QString& text);

QString quoteValue(const QString& value);

} // namespace ConnectionString
