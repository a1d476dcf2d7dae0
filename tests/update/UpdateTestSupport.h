/*
 * A test fills in the builder's fields, lists files through add(), and then gets the manifest as
 * bytes from xml() or on disk from save(). The free functions read and write whole files for the
 * same tests.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QList>
#include <QString>

/// Builds manifests for the updater's tests.
struct ManifestBuilder {
    // Size and hash are plain text, so an entry appended to the list directly can hold values that
    // don't match its file.
    struct Entry {
        QString path;
        QString size;
        QString md5;
    };

    QString caller;
    QString title = QStringLiteral("进销存更新");
    QString descText = QStringLiteral("将下载新版本。");
    QString finishText = QStringLiteral("全部文件已下载。");
    QString remote;
    QString local;
    QString runAfterDone = QStringLiteral("%Copy%");
    QList<Entry> files;

    static QByteArray md5Hex(const QByteArray& body)
    {
        // toHex() gives lowercase digits, so the result is raised to uppercase.
        return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper();
    }

    /// Lists `path` with the size and MD5 of `body`.
    void add(const QString& path, const QByteArray& body)
    {
        files.append({ path, QString::number(body.size()), QString::fromLatin1(md5Hex(body)) });
    }

    [[nodiscard]] QByteArray xml() const
    {
        QDomDocument doc;
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(QStringLiteral("MTUpdate"));
        doc.appendChild(root);
        // Values go in as text nodes, so characters such as '&' and '<' are escaped when the
        // document is written out.
        auto text = [&doc](QDomElement& parent, const QString& name, const QString& value) {
            QDomElement e = doc.createElement(name);
            e.appendChild(doc.createTextNode(value));
            parent.appendChild(e);
        };
        text(root, QStringLiteral("Caller"), caller);
        text(root, QStringLiteral("Title"), title);
        text(root, QStringLiteral("DescText"), descText);
        text(root, QStringLiteral("FinishText"), finishText);
        text(root, QStringLiteral("RemoteLocation"), remote);
        text(root, QStringLiteral("LocalLocation"), local);
        text(root, QStringLiteral("RunAfterDone"), runAfterDone);
        QDomElement list = doc.createElement(QStringLiteral("Files"));
        root.appendChild(list);
        // Entries keep the order in which they were added, and duplicates are not merged. An empty
        // list still yields the Files element.
        for (const Entry& f : files) {
            QDomElement item = doc.createElement(QStringLiteral("File"));
            text(item, QStringLiteral("Path"), f.path);
            text(item, QStringLiteral("MD5"), f.md5);
            text(item, QStringLiteral("Size"), f.size);
            list.appendChild(item);
        }
        return doc.toByteArray();
    }

    /// Writes the manifest to `path`; true on success.
    bool save(const QString& path) const
    {
        QFile file(path);
        // Opening for writing empties an existing file first; if the open fails, xml() is not
        // called.
        return file.open(QIODevice::WriteOnly) && file.write(xml()) >= 0;
    }
};

// Gives an empty array both for an empty file and for one that can't be opened, so check existence
// separately where that matters.
inline QByteArray readAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content and returns true only if the full body was accepted. The folder must
// already exist, since opening a file doesn't create it.
inline bool writeFileWith(const QString& path, const QByteArray& body)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}
