/*
 * Holds the whole file in memory as sections of lines and answers reads from there. The
 * constructor loads it once; a write changes the lines first, and save() then writes the entire
 * text anew, so what others put into the file after loading is neither seen nor kept. Section
 * lookups go through an index of positions in the section vector, which has to be kept in step
 * whenever sections are added or removed.
 */
#include "platform/IniFile.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>

namespace platform {
namespace {
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The form of a section name under which the index keeps it: names that
// differ only in letter case are one section.
QString indexKey(const QString& name)
{
    return name.toCaseFolded();
}
} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    load();
}

void IniFile::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    const QString text = decodeText(file.readAll());
    Section* current = nullptr;
    const auto lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // Text that ends in a newline splits into one last empty piece; kept as a line, it would
        // add a blank line at every load and save.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            // A repeated header leads back to the first section of that name, so the lines of both
            // are merged. The pointer survives growth of the vector because it is set again at
            // each header, the only place a section is added here.
            current = &sectionFor(name);
            continue;
        }
        Line line;
        line.text = raw;
        const int eq = raw.indexOf(QLatin1Char('='));
        // Lines before the first header never become entries, even with an '='; they go to m_head
        // as plain text.
        if (eq >= 0 && !trimmed.startsWith(QLatin1Char(';')) && current) {
            line.isEntry = true;
            line.key = raw.left(eq).trimmed();
            // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
            line.value = raw.mid(eq + 1).trimmed();
        }
        (current ? current->lines : m_head).push_back(line);
    }
}

bool IniFile::save()
{
    QString text;
    const QString eol = QStringLiteral("\r\n");
    for (const Line& l : m_head)
        text += l.text + eol;
    for (const Section& s : m_sections) {
        text += QLatin1Char('[') + s.name + QLatin1Char(']') + eol;
        // Entries are rebuilt from key and value, so blanks around '=' are not written back; other
        // lines go out as they were read.
        for (const Line& l : s.lines)
            text += (l.isEntry ? l.key + QLatin1Char('=') + l.value : l.text) + eol;
    }
    // The text goes to a temporary file that replaces the old one only in commit(), so a failed
    // save leaves the previous file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    // Set on the new copy before it takes the file's place, so the text is
    // never readable by others, not even for a moment.
    if (m_ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_lastError = file.errorString();
        file.cancelWriting();
        return false;
    }
    // A failed write is remembered by QSaveFile and makes commit() return false.
    file.write(text.toUtf8());
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    m_exists = true;
    m_lastError.clear();
    return true;
}

bool IniFile::exists() const
{
    return m_exists;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    const auto it = m_index.constFind(indexKey(name));
    // Points into the vector: valid only until a section is added or removed.
    return it == m_index.cend() ? nullptr : &m_sections[*it];
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->findSection(name);
}

IniFile::Section& IniFile::sectionFor(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    // Indexed before the push_back, while size() is still the position the new section will get.
    m_index.insert(indexKey(name), m_sections.size());
    m_sections.push_back(Section{name, {}});
    return m_sections.back();
}

void IniFile::reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_index.insert(indexKey(m_sections[i].name), i);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry && sameName(l.key, key))
                return l.value;
    return def;
}

QString IniFile::withoutTrailingComment(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        // "a;b ; c" gives "a;b": the first ';' follows a letter, the second a blank.
        if (value[i] == QLatin1Char(';') && (i == 0 || value[i - 1].isSpace()))
            return value.left(i).trimmed();
    }
    return value;
}

QString IniFile::readValue(const QString& section, const QString& key, const QString& def) const
{
    // Asking for existence first returns `def` uncut, and keeps an entry with an empty value from
    // being taken for a missing one.
    return valueExists(section, key) ? withoutTrailingComment(readString(section, key)) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString text = readValue(section, key);
    bool ok = false;
    int value = 0;
    // "0x1F" is read as 31. Missing, empty, non-numeric or out-of-range text leaves ok false and
    // gives `def`.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any number but 0 is true; a word such as "yes" is no number and gives `def`.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry && sameName(l.key, key))
                return true;
    return false;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry)
                names << l.key;
    return names;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    // A value has to fit on one line: text after a line break would be read as a separate line at
    // the next load.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section& s = sectionFor(section);
    bool found = false;
    for (Line& l : s.lines)
        if (l.isEntry && sameName(l.key, key)) {
            // Only the first entry of that name changes, the one readString() returns.
            l.value = clean;
            found = true;
            break;
        }
    if (!found) {
        Line line;
        line.isEntry = true;
        line.key = key;
        line.value = clean;
        // Keep blank lines that end a section after the new entry.
        auto it = s.lines.end();
        // With the lines "a=1", "", "" the iterator steps back twice and the new entry lands right
        // after "a=1".
        while (it != s.lines.begin() && !(it - 1)->isEntry && (it - 1)->text.trimmed().isEmpty())
            --it;
        s.lines.insert(it, line);
    }
    // When saving fails, the new value still stands in memory and goes out with the next save that
    // succeeds.
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return true;
    // Removes repeated entries too; otherwise a later one would show up in readString() once the
    // first is gone.
    std::erase_if(s->lines, [&](const Line& l) { return l.isEntry && sameName(l.key, key); });
    return save();
}

bool IniFile::eraseSection(const QString& section)
{
    std::erase_if(m_sections, [&](const Section& s) { return sameName(s.name, section); });
    // Removal shifts the sections behind it, so the positions held in the index no longer fit.
    reindex();
    return save();
}

} // namespace platform
