/*
 * Answers HTTP requests inside the test process, driven by Qt signals, so the thread's event loop
 * must run while a client waits. Bytes from each connection collect in a buffer until the head and
 * the announced body are there. The request is then logged, its path is looked up among the
 * routes, the handler's reply is written and the connection is closed. Routes must be registered
 * before the request for them arrives; a path without one gets a 404, which is logged too.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

/// A stand-in for an outside web site: a small HTTP server on a loopback
/// address that answers each request from a table of paths (compared in
/// any letter case, as the sites' servers do) and logs every request as
/// "METHOD /path?query".
class StandInSite : public QObject
{
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        // Sent as the Location header only when not empty; a redirect needs a fitting status as
        // well.
        QByteArray location;
    };
    using Handler = std::function<Reply(const QUrl& target)>;

    // No port is given, so the system picks a free one and several sites can run side by side. Use
    // base() or url() to learn the address.
    explicit StandInSite(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")))
    {
        if (!m_server.listen(address))
            qWarning("stand-in site: cannot listen on %s", qPrintable(address.toString()));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may cover several waiting connections, so the queue is emptied each time.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] QString base() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    [[nodiscard]] QString url(const QString& pathAndQuery) const { return base() + pathAndQuery; }

    // Registering a path again replaces its handler. The query takes no part in the lookup; the
    // handler gets it in the target.
    void route(const QString& path, Handler handler) { m_routes.insert(path.toLower(), std::move(handler)); }
    void page(const QString& path, const QByteArray& html)
    {
        route(path, [html](const QUrl&) { return Reply { 200, html, "text/html; charset=utf-8", {} }; });
    }

    /// Every request so far.
    QStringList log;
    /// How many requests had this method and path (any letter case).
    [[nodiscard]] int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const QString& entry : log) {
            // For "GET /a.asp?x=1" the first cut gives "/a.asp?x=1" and the second "/a.asp". Only
            // the path ignores letter case; the method must match exactly.
            const QString target = entry.section(QLatin1Char(' '), 1).section(QLatin1Char('?'), 0, 0);
            if (entry.startsWith(method + QLatin1Char(' ')) && target.compare(path, Qt::CaseInsensitive) == 0)
                ++n;
        }
        return n;
    }
    /// Requests of any method but GET.
    [[nodiscard]] QStringList notGet() const
    {
        QStringList out;
        for (const QString& entry : log)
            if (!entry.startsWith(QLatin1String("GET ")))
                out << entry;
        return out;
    }

private:
    void read(QTcpSocket* s)
    {
        // A request may arrive in pieces, so this is called repeatedly and goes on from what is
        // already stored. The reference is invalid once the entry is removed below.
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's CR LF CR LF. With the head ending at 60 and a length of 12,
        // the request is complete at 76 bytes. Closing earlier could reset the connection while
        // the client is still sending.
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QString method = QString::fromLatin1(first.value(0));
        const QUrl target(QString::fromLatin1(first.value(1)));
        m_buffers.remove(s);
        log << method + QLatin1Char(' ') + QString::fromLatin1(first.value(1));

        Reply reply { 404, "not here", "text/plain", {} };
        const auto route = m_routes.constFind(target.path().toLower());
        if (route != m_routes.constEnd())
            reply = (*route)(target);
        // The reason phrase is a mere filler. no-store makes a browser ask again on each visit, so
        // that the log shows it.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
            + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
            + "\r\nCache-Control: no-store\r\nConnection: close\r\n";
        if (!reply.location.isEmpty())
            head += "Location: " + reply.location + "\r\n";
        s->write(head + "\r\n" + reply.body);
        // Closes only after the pending reply has been written out; the disconnected signal then
        // deletes the socket.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
