/*
 * Builds and takes apart the text that describes a database connection. fill() puts values into
 * the template by way of quoteValue(), and parse() undoes that quoting, so a value with semicolons
 * or quotes comes back unchanged. The two must therefore keep to the same quoting rules.
 */
#include "core/db/ConnectionString.h"

#include <algorithm>

namespace ConnectionString {

QString templateText()
{
    return QStringLiteral("Provider=lindelprovider;User ID=lindelusername;Password=lindelpass;"
                          "Persist Security Info=True;Initial Catalog=doVerud;Data Source=lindelservername");
}

QString quoteValue(const QString& value)
{
    // A value such as a;b"c comes out as "a;b""c"; a plain one is returned as it is.
    const bool needsQuotes = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"'))
        || value.trimmed() != value;
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString fill(const QString& text, const QList<QPair<QString, QString>>& values)
{
    struct Hit {
        qsizetype at;
        qsizetype length;
        QString value;
    };
    QList<Hit> hits;
    for (const auto& [placeholder, value] : values) {
        const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
        if (at >= 0)
            hits.append({at, placeholder.size(), quoteValue(value)});
    }
    // Replaced from the back, since the positions were taken in the untouched template: a value
    // longer or shorter than its placeholder then moves only text already dealt with.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at > b.at; });
    QString out = text;
    for (const Hit& h : hits)
        out.replace(h.at, h.length, h.value);
    return out;
}

QMap<QString, QString> parse(const QString& text)
{
    QMap<QString, QString> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        // Text left without an equals sign ends the parse and is dropped.
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QString value;
        while (j < n && text[j] == QLatin1Char(' '))
            ++j;
        if (j < n && text[j] == QLatin1Char('"')) {
            ++j;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    // A doubled quote stands for one quote in the value; a single one closes it.
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Anything between the closing quote and the next semicolon is ignored.
            while (j < n && text[j] != QLatin1Char(';'))
                ++j;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(j, end - j);
            j = end;
        }
        // A repeated key keeps its last value.
        if (!key.isEmpty())
            pairs.insert(key, value);
        i = j + 1;
    }
    return pairs;
}

} // namespace ConnectionString
