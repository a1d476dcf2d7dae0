#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

/// Fetches one file over HTTP into place. The body is written to a temporary
/// file beside the target, and the target is replaced only when the number of
/// bytes and the MD5 of what arrived are the ones expected; anything else
/// (an error answer, a dropped connection, a mismatch) leaves the target as it
/// was. An existing target keeps its permissions, run bit included. A
/// redirect is followed only to an https or loopback address.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    /// Starts the download; the outcome arrives through finished().
    void start(const QUrl& url, const QString& target, qint64 expectedSize, const QByteArray& expectedMd5);
    /// Stops the running download without a finished() signal.
    void abort();
    [[nodiscard]] bool isRunning() const { return !m_reply.isNull(); }

    /// A request that moves no data for this long fails (milliseconds).
    void setTransferTimeout(int msecs) { m_transferTimeout = msecs; }
    /// Besides, a download must end within `baseMsecs` plus the time its
    /// listed size takes at `minimumRate` bytes per second, so a server that
    /// sends a byte now and then cannot hold the update open for ever.
    void setTimeLimit(int baseMsecs, qint64 minimumRate);
    /// The time limit of a download of `size` bytes, in milliseconds.
    [[nodiscard]] qint64 timeLimit(qint64 size) const;

signals:
    /// The answer began; `expected` is its announced length (or the listed size).
    void workBegin(qint64 expected);
    void work(qint64 received);
    /// `received` counts the bytes of the body that arrived.
    void finished(bool ok, const QString& error, qint64 received);

private:
    void onRedirected(const QUrl& url);
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QCryptographicHash m_hash { QCryptographicHash::Md5 };
    QString m_target;
    qint64 m_expectedSize = 0;
    QByteArray m_expectedMd5;
    qint64 m_received = 0;
    bool m_begun = false;
    int m_transferTimeout = 60000;
    int m_baseLimit = 60000;
    qint64 m_minimumRate = 8 * 1024;
    QTimer m_deadline;
};
