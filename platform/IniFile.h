#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

/// An INI file with the semantics of the Windows profile functions, which
/// setting.ini and gridfile.ini were written for: section and key names are
/// compared without regard to letter case, a value is the rest of its line
/// after the first '=' (surrounding blanks removed, nothing unescaped, so
/// "host,7788" and backslashes stay as written), the key what comes before
/// it (which may be empty), and every write reaches the file at once. Lines
/// it does not understand (comments) are kept.
///
/// Comments: a line whose first character (after blanks) is ';' is a
/// comment. A value may also carry a trailing comment, "BackupType=1  ; daily":
/// readValue() and readInteger() drop it, from a ';' at the value's start or
/// after a blank to the line's end. readString() keeps the whole text, since
/// passwords, keys and the company's texts may hold ';' anywhere; such a
/// value takes its comment on a line of its own.
///
/// The file is read as UTF-8 when it is valid UTF-8, else as GBK; it is
/// written as UTF-8.
class IniFile {
public:
    explicit IniFile(QString path);

    [[nodiscard]] const QString& fileName() const { return m_path; }
    /// True when the file existed when it was opened or has been written since.
    [[nodiscard]] bool exists() const;

    /// The whole text after '=' (see above).
    [[nodiscard]] QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    /// The value with a trailing comment dropped, for values that never hold
    /// "; " (numbers, hosts, addresses, folders, names of users or kinds).
    [[nodiscard]] QString readValue(const QString& section, const QString& key, const QString& def = {}) const;
    /// The number before a trailing comment; `def` when there is none.
    [[nodiscard]] int readInteger(const QString& section, const QString& key, int def) const;
    [[nodiscard]] bool readBool(const QString& section, const QString& key, bool def) const;
    [[nodiscard]] bool valueExists(const QString& section, const QString& key) const;
    [[nodiscard]] bool sectionExists(const QString& section) const;
    [[nodiscard]] QStringList sections() const;
    [[nodiscard]] QStringList keys(const QString& section) const;

    /// Each write saves the file; false (with lastError()) when it could not.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    [[nodiscard]] const QString& lastError() const { return m_lastError; }

    /// `value` without its trailing comment: cut at the first ';' that
    /// begins the value or follows a blank, blanks before it removed.
    [[nodiscard]] static QString withoutTrailingComment(const QString& value);

    /// For a file that holds a secret: every write leaves it readable and
    /// writable by its owner only (0600), a new file as well as one that
    /// was open to others before.
    void setOwnerOnly(bool on) { m_ownerOnly = on; }

private:
    struct Line {
        QString text;    // the line as read, for lines that are not entries
        QString key;     // entry key as written; empty for other lines
        QString value;   // entry value
        bool isEntry = false;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    void load();
    bool save();
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name);
    void reindex();

    QString m_path;
    QString m_lastError;
    std::vector<Line> m_head; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, std::size_t> m_index; // case-folded section name -> position in m_sections
    bool m_exists = false;
    bool m_ownerOnly = false;
};

} // namespace platform
