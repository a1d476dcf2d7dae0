/*
 * Answers come from a table of routes that a test fills in, and everything runs on Qt signals, so
 * the thread owning the server must keep its event loop running. A new connection gets its
 * handlers, the request is gathered until its header block is complete, and the path then selects
 * the route. Hits are counted before the lookup, so unknown paths count as well. Each connection
 * is answered once.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

/// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests. It serves
/// bodies by path and can answer with an error status, drop the connection,
/// stall part-way through a body or trickle it a byte at a time.
class UpdateTestServer
{
public:
    enum class Mode { Normal, Drop, Stall, Trickle };

    // The fields are tested in a fixed order: failuresLeft, location, status, then mode. A mode
    // therefore takes effect only when the status is 200 and no location is set.
    struct Route {
        QByteArray body;
        int status = 200;
        int failuresLeft = 0; // answer 404 this many times first
        Mode mode = Mode::Normal;
        qint64 partBytes = 0; // for Drop and Stall: bytes sent before
        QByteArray location; // when set: a redirect (302) to this address
        int trickleMs = 0; // for Trickle: one byte of the body every this many ms
    };

    UpdateTestServer()
    {
        // No port is given, so the system picks a free one, which base() then reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    /// The base address with its trailing '/', e.g. "http://127.0.0.1:4711/u/".
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1/u/").arg(m_server.serverPort()); }

    // Creates a default route when the path is new, which then answers 200 with an empty body.
    // Adding another route may move the entries, so don't hold the reference across such a call.
    Route& route(const QString& path) { return m_routes[path]; }
    void serve(const QString& path, const QByteArray& body) { m_routes[path].body = body; }
    [[nodiscard]] int hits(const QString& path) const { return m_hits.value(path); }

private:
    void accept(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request may arrive in pieces, so the bytes so far are kept on the socket and the
            // handler returns until the blank line is seen.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            // "GET /u/a.txt?x=1 HTTP/1.1" gives "/u/a.txt": the query is dropped.
            const QString target = words.size() > 1 ? QUrl(QString::fromLatin1(words.at(1))).path() : QString();
            answer(socket, target);
        });
    }

    void answer(QTcpSocket* socket, const QString& target)
    {
        const QString prefix = QStringLiteral("/u/");
        // "/u/a/b.txt" becomes the key "a/b.txt"; a target outside the prefix keeps its leading
        // slash.
        const QString path = target.startsWith(prefix) ? target.mid(prefix.size()) : target;
        m_hits[path] += 1;
        auto found = m_routes.find(path);
        if (found == m_routes.end()) {
            write(socket, 404, "not found", -1);
            return;
        }
        Route& r = found.value();
        if (r.failuresLeft > 0) {
            --r.failuresLeft;
            write(socket, 404, "not found", -1);
            return;
        }
        if (!r.location.isEmpty()) {
            write(socket, 302, "moved", -1, "Location: " + r.location + "\r\n");
            return;
        }
        if (r.status != 200) {
            write(socket, r.status, "error page", -1);
            return;
        }
        switch (r.mode) {
        case Mode::Normal:
            write(socket, 200, r.body, -1);
            break;
        case Mode::Drop:
            write(socket, 200, r.body, r.partBytes);
            // abort() discards unsent data, so the partial body must leave first.
            socket->waitForBytesWritten(1000);
            socket->abort();
            break;
        case Mode::Stall:
            // The socket stays open with the body incomplete, so the client is left waiting.
            write(socket, 200, r.body, r.partBytes);
            break;
        case Mode::Trickle: {
            write(socket, 200, r.body, 0);
            // Being a child of the socket, the timer ends with it.
            auto* timer = new QTimer(socket);
            QObject::connect(
                timer, &QTimer::timeout, socket, [socket, timer, body = r.body, sent = qsizetype(0)]() mutable {
                    // The close comes one tick after the last byte: a 3-byte body closes on the
                    // fourth.
                    if (sent >= body.size()) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                    socket->flush();
                });
            timer->start(r.trickleMs);
            break;
        }
        }
    }

    // A negative part sends the whole body and closes; zero or more sends that many bytes and
    // leaves the socket open. Content-Length gives the full size either way, so with 1000 bytes
    // and a part of 300 the client still expects 700.
    static void write(
        QTcpSocket* socket, int status, const QByteArray& body, qint64 part, const QByteArray& extraHeaders = {})
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
        head += extraHeaders;
        head += "Content-Type: application/octet-stream\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (part < 0) {
            socket->write(body);
            socket->disconnectFromHost();
        } else {
            socket->write(body.left(part));
            socket->flush();
        }
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
};
