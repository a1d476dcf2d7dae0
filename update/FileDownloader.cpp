/*
 * Downloads one file at a time and puts it in place once its size and MD5 are proven. start()
 * sends the request, onReadyRead() hashes and writes the body as it arrives, and onFinished()
 * checks the result and commits the file. Failures go through fail(), which drops the request and
 * the temporary file by abort() before it reports. A null `m_reply` means that nothing is running,
 * and the handlers test it because an earlier step may have ended the download.
 */
#include "update/FileDownloader.h"

#include "platform/UpdateAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <limits>

FileDownloader::FileDownloader(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            fail(tr("%1 did not arrive within %2 s").arg(m_target).arg(double(m_deadline.interval()) / 1000.0));
    });
}

// Used from the next start() on; a timer already running keeps its limit. The rate is at least 1
// because timeLimit() divides by it.
void FileDownloader::setTimeLimit(int baseMsecs, qint64 minimumRate)
{
    m_baseLimit = baseMsecs;
    m_minimumRate = qMax<qint64>(1, minimumRate);
}

qint64 FileDownloader::timeLimit(qint64 size) const
{
    // With the default limits a file of 1,048,576 bytes gets 60,000 + 1,048,576 * 1000 / 8192 =
    // 188,000 ms. A negative size counts as zero.
    return m_baseLimit + qMax<qint64>(0, size) * 1000 / m_minimumRate;
}

FileDownloader::~FileDownloader()
{
    abort();
}

void FileDownloader::start(const QUrl& url, const QString& target, qint64 expectedSize, const QByteArray& expectedMd5)
{
    // A download still running is dropped without a finished() signal of its own.
    abort();
    m_target = target;
    m_expectedSize = expectedSize;
    // Upper case like the computed digest in onFinished(), so the case of the listed one does not
    // matter.
    m_expectedMd5 = expectedMd5.toUpper();
    m_received = 0;
    m_begun = false;
    m_hash.reset();

    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeout);
    // Each redirect must lead to an address as trusted as the first one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    m_reply = m_manager->get(request);
    // A QTimer counts in int milliseconds: longer limits wait that long.
    m_deadline.start(int(qMin<qint64>(timeLimit(expectedSize), std::numeric_limits<int>::max())));
    connect(m_reply, &QNetworkReply::redirected, this, &FileDownloader::onRedirected);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
}

void FileDownloader::abort()
{
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        // Cleared and disconnected first, since QNetworkReply::abort() emits finished() at once
        // and would lead back into onFinished(). The reply is deleted later because this may run
        // inside one of its own signals.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

void FileDownloader::onRedirected(const QUrl& url)
{
    if (!m_reply)
        return;
    // A redirect may give a relative address, which is completed from the current one before it is
    // checked.
    const QUrl next = m_reply->url().resolved(url);
    if (platform::isAllowedUpdateUrl(next)) {
        emit m_reply->redirectAllowed();
        return;
    }
    fail(tr("redirected to %1, which is not an https address").arg(next.toString()));
}

void FileDownloader::onReadyRead()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400 || m_reply->error() != QNetworkReply::NoError)
        return; // an error answer is never a file; onFinished reports it

    // Done once per download, at the first data of an answer that is no error, so a refused
    // request creates neither folder nor file.
    if (!m_begun) {
        m_begun = true;
        const QFileInfo info(m_target);
        if (!QDir().mkpath(info.absolutePath())) {
            fail(tr("cannot create folder %1").arg(info.absolutePath()));
            return;
        }
        m_file = std::make_unique<QSaveFile>(m_target);
        if (!m_file->open(QIODevice::WriteOnly)) {
            fail(tr("cannot write %1: %2").arg(m_target, m_file->errorString()));
            return;
        }
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        emit workBegin(announced > 0 ? announced : m_expectedSize);
    }

    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Checked before writing, so an endless body is stopped at the first chunk past the listed
    // size instead of filling the disk.
    if (m_received > m_expectedSize) {
        fail(tr("%1 is larger than listed").arg(m_target));
        return;
    }
    m_hash.addData(chunk);
    if (m_file->write(chunk) != chunk.size()) {
        fail(tr("cannot write %1: %2").arg(m_target, m_file->errorString()));
        return;
    }
    emit work(m_received);
}

void FileDownloader::onFinished()
{
    if (!m_reply)
        return;
    // Takes the rest of the body; for an empty body this also creates the file.
    onReadyRead();
    if (!m_reply)
        return; // failed while reading the rest

    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    if (status >= 400) {
        fail(tr("HTTP status %1").arg(status));
        return;
    }
    // Catches a body that ended early: 990 bytes of a listed 1000 fail here, and the target stays
    // as it was.
    if (m_received != m_expectedSize) {
        fail(tr("%1: %2 bytes arrived, %3 listed").arg(m_target).arg(m_received).arg(m_expectedSize));
        return;
    }
    if (m_hash.result().toHex().toUpper() != m_expectedMd5) {
        fail(tr("%1: MD5 differs from the listed one").arg(m_target));
        return;
    }

    // Replacing a file keeps its permissions, so programs stay runnable.
    const QFileInfo old(m_target);
    // Read before commit(), which puts a new file at this path.
    const bool existed = old.exists();
    const QFileDevice::Permissions permissions = existed ? old.permissions() : QFileDevice::Permissions();
    if (!m_file->commit()) {
        // The message is copied before the file object that holds it is destroyed.
        const QString error = m_file->errorString();
        m_file.reset();
        fail(tr("cannot write %1: %2").arg(m_target, error));
        return;
    }
    m_file.reset();
    if (existed)
        QFile::setPermissions(m_target, permissions);

    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    // Cleared before the signal, so a receiver of finished() sees the downloader idle and can
    // start the next file from its slot.
    m_reply = nullptr;
    reply->deleteLater();
    emit finished(true, QString(), m_received);
}

void FileDownloader::fail(const QString& error)
{
    const qint64 received = m_received;
    // Comes before the signal, so the temporary file is gone when the receiver hears of the
    // failure and a start() from there is not aborted afterwards.
    abort();
    emit finished(false, error, received);
}
