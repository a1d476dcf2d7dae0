// The update check at login and the hand-over to the updater, against a real
// HTTP server on 127.0.0.1 and a stand-in updater script.
#include "core/MD5Ex.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/UpdateHandOver.h"
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace UpdateHandOver;

namespace
{

/// A small HTTP/1.1 server: one fixed answer per path, 404 for the rest.
class HttpServer : public QObject
{
public:
    // Port 0 lets the system pick a free port, so tests can run side by side without a fixed
    // number. base() is therefore meaningful only once the constructor has run, and init() builds
    // the server before it writes setting.ini.
    HttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // drained in full. Taking a single socket per signal could leave a client waiting for
            // its answer.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is also the context object of this connection, so the lambda goes
                // away with the socket and cannot be called with a deleted one.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // A second call for the same path replaces the first answer. A redirect set for that path
    // takes precedence over it, as serve() looks there first.
    void answer(const QString& path, int status, const QByteArray& body) { m_answers[path] = { status, body }; }
    /// Answers `path` with a redirect (302) to `location`.
    void redirect(const QString& path, const QByteArray& location) { m_locations[path] = location; }
    // The address has no trailing slash, so tests append paths that start with one, such as
    // "/moved.xml".
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    [[nodiscard]] const QStringList& requests() const { return m_requests; }

private:
    // Collects the request per socket until its header is complete, then writes one reply and
    // closes. A request body is not waited for, which is enough for the GET requests the tests
    // cause.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The header can arrive in several pieces. Until the blank line is there the bytes stay in
        // m_buffers, and the next readyRead adds to them.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /real.xml HTTP/1.1" splits into three words and the second is the path. A first
        // line without a blank gives an empty path, which is answered with 404 unless a test
        // registered it.
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
        // Recorded before the answer is looked up, so unknown paths and redirects show in
        // requests() too. Tests compare the whole list to prove what was asked for and in which
        // order.
        m_requests << path;
        // `buffer` refers to the map's entry and is invalid from here on. The words and the path
        // were copied out of it before.
        m_buffers.remove(socket);
        const auto found = m_locations.contains(path) ? QPair<int, QByteArray>(302, QByteArray())
                                                      : m_answers.value(path, { 404, QByteArray("not found") });
        const QByteArray location
            = m_locations.contains(path) ? "Location: " + m_locations.value(path) + "\r\n" : QByteArray();
        // Content-Length counts the body's bytes, not its characters, so the Chinese text of a
        // manifest arrives whole. "Connection: close" announces the disconnect that follows and
        // keeps the client from reusing the socket.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(found.first) + " X\r\n" + location
            + "Content-Type: text/xml\r\nContent-Length: " + QByteArray::number(found.second.size())
            + "\r\nConnection: close\r\n\r\n" + found.second;
        socket->write(reply);
        // disconnectFromHost() sends what is still queued before it closes, so the reply is not
        // cut short. The disconnected signal then deletes the socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, QPair<int, QByteArray>> m_answers;
    QMap<QString, QByteArray> m_locations;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_requests;
};

// Gives a digest in the spelling the update check compares with: "a.dll" listed with this text
// counts as current, while the same kind of digest turned to lower case does not.
QString md5Of(const QByteArray& bytes)
{
    return MD5DigestToHex(MD5OfBuffer(bytes.constData(), bytes.size()));
}

// Builds a manifest in which each listed file gets its own numbered element, File1, File2 and so
// on. An empty list gives an empty Files element. The values go in unescaped, so a path or version
// passed here must not hold "<" or "&".
QByteArray manifest(const QString& version, const QString& force, const QList<QPair<QString, QString>>& files)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Update>\n <Files>\n";
    int n = 0;
    for (const auto& [path, md5] : files) {
        const QByteArray tag = "File" + QByteArray::number(++n);
        xml += " <" + tag + "><Path>" + path.toUtf8() + "</Path><MD5>" + md5.toUtf8() + "</MD5><Size>3</Size></" + tag
            + ">\n";
    }
    // Caller and LocalLocation hold another machine's paths on purpose: updateFoundAtLogin expects
    // the saved manifest to have them replaced, while Title and RunAfterDone must come through as
    // they are here.
    xml += " </Files>\n <Caller>C:\\old\\stockdesk.exe</Caller>\n <LocalLocation>C:\\old\\</LocalLocation>\n"
           " <Title>升级向导</Title>\n <RemoteLocation>http://127.0.0.1/files/</RemoteLocation>\n"
           " <RunAfterDone>%Copy%</RunAfterDone>\n <VersionText>发现新版本，是否升级？</VersionText>\n"
           " <Version>"
        + version.toUtf8() + "</Version>\n <ForceVersion>" + force.toUtf8() + "</ForceVersion>\n</Update>\n";
    return xml;
}

} // namespace

// Qt Test calls init() before and cleanup() after every test and every data row, so each starts
// with a new folder, a new server with no requests, and m_ended at 0. The slots ending in _data
// supply the rows of the test with the same name.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    QString m_folder; // the program folder, with a blank in its path
    HttpServer* m_http = nullptr;
    // Counts the calls of the end-process handler. A test expects 1 where the program would have
    // ended and 0 where it goes on to the login.
    int m_ended = 0;

    // Creates missing folders on the way, so "sub/b.dll" works, and replaces an existing file. The
    // file is closed on return, so the check reads its full contents. A failed QVERIFY leaves only
    // this helper; the test is marked as failed but its next lines still run.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_folder + name);
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Rewrites the whole setting.ini, so a later call overrides the address init() wrote. An empty
    // base leaves the key in place without a value, which is the case noServerConfigured needs.
    void useServer(const QString& base)
    {
        writeFile(QStringLiteral("setting.ini"), "[Install]\r\nUpdateServer=" + base.toUtf8() + "\r\n");
    }
    void installStandInUpdater()
    {
        // Records its arguments one per line next to itself.
        writeFile(QStringLiteral("update"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
        // A newly written file has no execute permission, and without it the script could not be
        // started. The copy named MTUpdate is expected to be executable as well.
        QFile::setPermissions(
            m_folder + QStringLiteral("update"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returns a null document when the file is missing or is not XML, which is why
    // updateFoundAtLogin checks isNull() before it reads elements.
    QDomDocument savedManifest()
    {
        QDomDocument doc;
        QFile f(m_folder + QStringLiteral("MTUpdate.xml"));
        if (f.open(QIODevice::ReadOnly))
            doc.setContent(f.readAll());
        return doc;
    }

private slots:
    // The order matters: the program folder must exist and be set before anything looks for files
    // in it, and the server must be listening before its address can go into setting.ini.
    void init()
    {
        m_dir = new QTemporaryDir;
        m_folder = m_dir->filePath(QStringLiteral("program folder")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(m_folder));
        platform::setProgramFolder(m_folder);
        m_http = new HttpServer;
        m_ended = 0;
        // Takes the place of ending the process, so the test keeps running after a hand-over. Code
        // after the handler's call therefore also runs here, such as the rest of the login form's
        // click.
        setEndProcessHandler([this] { ++m_ended; });
        useServer(m_http->base());
    }
    void cleanup()
    {
        // The handler captures this test object and is removed first. The program folder is reset
        // before its directory is deleted, so nothing points at a folder that is gone.
        setEndProcessHandler({});
        platform::setProgramFolder({});
        delete m_http;
        delete m_dir;
    }

    // Each row gives the program's own version, the offered version and the lowest version still
    // allowed. Decisions travel as int, so the enum needs no registration as a data type of Qt
    // Test.
    void decisions_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("force");
        QTest::addColumn<int>("decision");
        QTest::newRow("newer version offered") << "1.0.0"
                                               << "1.0.1"
                                               << "" << int(Decision::Offered);
        QTest::newRow("same version: nothing") << "1.0.0"
                                               << "1.0.0"
                                               << "" << int(Decision::None);
        QTest::newRow("older version: nothing") << "1.1.0"
                                                << "1.0.9"
                                                << "" << int(Decision::None);
        // The second part decides here: 3 is greater than 2, so the 30 in the third part does not
        // count. The next row is the same pair the other way round.
        QTest::newRow("parts compare as numbers") << "1.2.30"
                                                  << "1.3.0"
                                                  << "" << int(Decision::Offered);
        QTest::newRow("not newer by its text") << "1.3.0"
                                               << "1.2.30"
                                               << "" << int(Decision::None);
        // The forced version is compared with the program's own and not with the offered one:
        // 1.0.0 is below 1.0.1, so the update is forced although the offered version is no newer.
        QTest::newRow("forced when own is older") << "1.0.0"
                                                  << "1.0.0"
                                                  << "1.0.1" << int(Decision::Forced);
        // Being equal to the forced version is enough, so nothing is forced. In the next row the
        // same holds, and the newer 1.0.2 is then offered as a normal update.
        QTest::newRow("force equal to own: nothing") << "1.0.1"
                                                     << "1.0.1"
                                                     << "1.0.1" << int(Decision::None);
        QTest::newRow("force equal, newer offered") << "1.0.1"
                                                    << "1.0.2"
                                                    << "1.0.1" << int(Decision::Offered);
        // Neither "new" nor "x1" starts with a digit, so both give a null version number. A
        // manifest with unreadable versions must neither offer nor force anything.
        QTest::newRow("not a version") << "1.0.0"
                                       << "new"
                                       << "x1" << int(Decision::None);
        QTest::newRow("empty") << "1.0.0"
                               << ""
                               << "" << int(Decision::None);
    }
    void decisions()
    {
        QFETCH(QString, own);
        QFETCH(QString, version);
        QFETCH(QString, force);
        QFETCH(int, decision);
        QCOMPARE(int(decide(QVersionNumber::fromString(own), version, force)), decision);
    }

    void ownVersionIsKnown()
    {
        QVERIFY(!ownVersion().isNull());
        // toString() prints just the numeric parts, so this also requires STOCKDESK_VERSION to be
        // plain dotted numbers without a suffix.
        QCOMPARE(ownVersion().toString(), QStringLiteral(STOCKDESK_VERSION));
    }

    // An empty result means that no check is made. The rows cover joining the path without a
    // doubled slash and which schemes and hosts are accepted.
    void manifestAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "http://127.0.0.1:8080"
                              << "http://127.0.0.1:8080/tools/stockdeskupdate.xml";
        QTest::newRow("trailing slash") << "http://127.0.0.1/"
                                        << "http://127.0.0.1/tools/stockdeskupdate.xml";
        QTest::newRow("empty: no check") << ""
                                         << "";
        QTest::newRow("not http") << "file:///etc"
                                  << "";
        QTest::newRow("no host") << "http://"
                                 << "";
        // Whoever answers decides what runs: https, or http on this machine.
        QTest::newRow("https") << "https://updates.example.com"
                               << "https://updates.example.com/tools/stockdeskupdate.xml";
        QTest::newRow("http elsewhere") << "http://updates.example.com"
                                        << "";
        // An address in the local network is still another machine, so plain http is refused there
        // as well.
        QTest::newRow("http on a network address") << "http://192.168.1.5:8080"
                                                   << "";
        QTest::newRow("loopback by name") << "http://localhost:8080"
                                          << "http://localhost:8080/tools/stockdeskupdate.xml";
        QTest::newRow("loopback IPv6") << "http://[::1]:8080"
                                       << "http://[::1]:8080/tools/stockdeskupdate.xml";
    }
    void manifestAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(manifestUrl(base).toString(), url);
    }

    // Runs the whole path through the login form: the click fetches the manifest, asks the user,
    // saves the reduced manifest and starts the updater's copy. It needs STOCKDESK_VERSION to be
    // below 1.0.1, otherwise nothing is offered.
    void updateFoundAtLogin()
    {
        // Three listed files: one current (dropped), one changed, one whose
        // listed MD5 is lower-case (never matches, so fetched).
        writeFile(QStringLiteral("a.dll"), "AAA");
        writeFile(QStringLiteral("sub/b.dll"), "old");
        writeFile(QStringLiteral("c.dll"), "CCC");
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), 200,
            manifest(QStringLiteral("1.0.1"), QString(),
                { { QStringLiteral("a.dll"), md5Of("AAA") }, { QStringLiteral("sub\\b.dll"), md5Of("new") },
                    { QStringLiteral("c.dll"), md5Of("CCC").toLower() } }));
        installStandInUpdater();

        ScriptedAnswerer boxes;
        // The answer has to be queued before the click, because the question opens and is answered
        // while click() is still running.
        boxes.queue(QMessageBox::Ok);
        TLoginForm box;
        box.prepare({ QStringLiteral("admin") });
        box.passwordEdit()->setText(QStringLiteral("x"));
        box.findChild<QPushButton*>(QStringLiteral("btnlogin"))->click();

        // The manifest is the one thing the program itself asks for. Downloading the listed files
        // is left to the updater.
        QCOMPARE(m_http->requests(), QStringList { QStringLiteral("/tools/stockdeskupdate.xml") });
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("升级提示"));
        QCOMPARE(boxes.shown().first().text, QStringLiteral("发现新版本，是否升级？"));
        QCOMPARE(m_ended, 1);
        QVERIFY(!box.findChild<QPushButton*>(QStringLiteral("Logbtn"))->isEnabled());

        const QDomDocument doc = savedManifest();
        QVERIFY(!doc.isNull());
        QStringList paths;
        const QDomElement files = doc.documentElement().firstChildElement(QStringLiteral("Files"));
        for (QDomElement e = files.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            paths << e.firstChildElement(QStringLiteral("Path")).text();
        // a.dll is gone because its digest matched. The other two keep their order and the
        // manifest's own spelling, including the backslash.
        QCOMPARE(paths, (QStringList { QStringLiteral("sub\\b.dll"), QStringLiteral("c.dll") }));
        QCOMPARE(elementText(doc, QStringLiteral("Caller")), QCoreApplication::applicationFilePath());
        QCOMPARE(elementText(doc, QStringLiteral("LocalLocation")), m_folder + QStringLiteral("MTUpdateFiles/"));
        QCOMPARE(elementText(doc, QStringLiteral("Title")), QStringLiteral("升级向导"));
        QCOMPARE(elementText(doc, QStringLiteral("RunAfterDone")), QStringLiteral("%Copy%"));

        // The updater's copy was started with the manifest's path as its one
        // argument, blanks and all.
        QVERIFY(QFileInfo(m_folder + QStringLiteral("MTUpdate")).isExecutable());
        QFile args(m_folder + QStringLiteral("args.txt"));
        // The updater runs as a separate process, so its file appears some time later and has to
        // be polled for. The size is checked too, because the shell creates args.txt before printf
        // has written to it.
        QTRY_VERIFY(args.exists() && args.size() > 0);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The script ends every argument with a line break. Had the path been split at the blank
        // in "program folder", there would be two lines here.
        QCOMPARE(QString::fromUtf8(args.readAll()), m_folder + QStringLiteral("MTUpdate.xml\n"));
    }

    void forcedUpdate()
    {
        writeFile(QStringLiteral("a.dll"), "AAA");
        // The offered and the forced version are both 1.0.1, so the program's own version must be
        // lower for this test to hold. The decision is then Forced and no question comes up.
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), 200,
            manifest(QStringLiteral("1.0.1"), QStringLiteral("1.0.1"), { { QStringLiteral("a.dll"), md5Of("AAA") } }));
        installStandInUpdater();
        ScriptedAnswerer boxes;
        QCOMPARE(int(CheckUpdate()), int(Outcome::HandedOver));
        QVERIFY(boxes.shown().isEmpty()); // a forced update asks nothing
        QCOMPARE(m_ended, 1);
        // Every listed file is current: the updater still takes over and
        // fetches nothing.
        QVERIFY(
            savedManifest().documentElement().firstChildElement(QStringLiteral("Files")).firstChildElement().isNull());
        QTRY_VERIFY(QFile::exists(m_folder + QStringLiteral("args.txt")));
    }

    // A forced update whose updater does not take over ends the program
    // too, but first tells the user what is wrong and what to do.
    void forcedUpdateWithoutUpdater_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("said");
        const QString missing = QStringLiteral("找不到升级程序：");
        const QString failed = QStringLiteral("升级程序无法启动：");
        QTest::newRow("missing") << "missing" << int(Outcome::UpdaterMissing) << missing;
        QTest::newRow("a folder in its place") << "folder" << int(Outcome::UpdaterMissing) << missing;
        // This file and the one in the next row exist and may be executed, so they are found, but
        // the system cannot start them. That is a different outcome and a different message from a
        // missing updater.
        QTest::newRow("not a program") << "garbage" << int(Outcome::UpdaterFailed) << failed;
        QTest::newRow("interpreter missing") << "interpreter" << int(Outcome::UpdaterFailed) << failed;
    }
    void forcedUpdateWithoutUpdater()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(QString, said);
        // 9.0.0 is above the program's own version and the list is empty, so the outcome depends
        // on the updater alone.
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), 200,
            manifest(QStringLiteral("9.0.0"), QStringLiteral("9.0.0"), {}));
        const QString updater = m_folder + QStringLiteral("update");
        if (kind == QLatin1String("folder")) {
            // A folder named "update" exists as a path but is no file to run, so testing for mere
            // existence would not be enough.
            QVERIFY(QDir().mkpath(updater));
        } else if (kind != QLatin1String("missing")) {
            writeFile(QStringLiteral("update"),
                kind == QLatin1String("garbage") ? QByteArray("\x7f\x01\x02 not a program\n")
                                                 : QByteArray("#!/nonexistent/interpreter\nexit 0\n"));
            // The execute permission is set so that the start fails because of the contents and
            // not because of missing rights.
            QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }

        ScriptedAnswerer boxes;
        QCOMPARE(int(CheckUpdate()), outcome);
        QCOMPARE(m_ended, 1);
        // The warning is the only box, which also shows that a forced update asked no question
        // before it.
        QCOMPARE(boxes.shown().size(), 1);
        const platform::MessageBoxRequest& box = boxes.shown().first();
        QCOMPARE(box.caption, QStringLiteral("警告"));
        QCOMPARE(box.icon, platform::MsgIcon::Warning);
        // The updater is named with its place, and the way out is given.
        QCOMPARE(box.text,
            QStringLiteral("本程序必须升级后才能使用，但") + said + QLatin1Char('\n') + QDir::toNativeSeparators(updater)
                + QStringLiteral("\n请重新安装本程序，或与系统管理员联系。程序将退出！"));
    }

    void noUpdate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::newRow("same version") << 200
                                      << manifest(
                                             QStringLiteral(STOCKDESK_VERSION), QStringLiteral(STOCKDESK_VERSION), {})
                                      << int(Outcome::UpToDate);
        // The body would offer 9.0.0 if it were read. The row passes only when the status is
        // looked at before the contents.
        QTest::newRow("no manifest published")
            << 404 << QByteArray("<Update><Version>9.0.0</Version></Update>") << int(Outcome::Failed);
        QTest::newRow("server error") << 500 << QByteArray() << int(Outcome::Failed);
        // The status is fine here, but the unclosed tags make the body invalid as XML, so the
        // failure comes from parsing.
        QTest::newRow("not XML") << 200 << QByteArray("<html><body>oops") << int(Outcome::Failed);
    }
    void noUpdate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), status, body);
        // With an updater in place, the missing MTUpdate below proves that the check made no copy,
        // not that there was nothing to copy.
        installStandInUpdater();
        ScriptedAnswerer boxes;
        QCOMPARE(int(CheckUpdate()), outcome);
        // A failed check at login stays silent: no box, the program goes on, and no file is left
        // in its folder.
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(m_ended, 0);
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("MTUpdate.xml")));
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("MTUpdate")));
    }

    void redirects()
    {
        // A redirect is followed only where the update address itself could
        // point: on this machine, or to https.
        m_http->answer(QStringLiteral("/real.xml"), 200, QByteArray("<Update/>"));
        m_http->redirect(QStringLiteral("/moved.xml"), (m_http->base() + QStringLiteral("/real.xml")).toUtf8());
        m_http->redirect(QStringLiteral("/away.xml"), QByteArray("http://192.0.2.1/real.xml"));
        QString error;
        QCOMPARE(fetch(QUrl(m_http->base() + QStringLiteral("/moved.xml")), &error), QByteArray("<Update/>"));
        QVERIFY(fetch(QUrl(m_http->base() + QStringLiteral("/away.xml")), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The refused redirect shows as "/away.xml" alone: the address was asked, but its target
        // was not followed. The accepted one shows both steps.
        QCOMPARE(m_http->requests(),
            (QStringList { QStringLiteral("/moved.xml"), QStringLiteral("/real.xml"), QStringLiteral("/away.xml") }));
    }

    void serverUnreachable()
    {
        // Listening briefly and closing again yields a port on which nothing answers, so the
        // connection is refused at once instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        useServer(QStringLiteral("http://127.0.0.1:%1").arg(port));
        ScriptedAnswerer boxes;
        QCOMPARE(int(CheckUpdate()), int(Outcome::Failed));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(m_ended, 0);
    }

    void declinedUpdate()
    {
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), 200, manifest(QStringLiteral("2.0.0"), {}, {}));
        installStandInUpdater();
        ScriptedAnswerer boxes;
        boxes.queue(QMessageBox::Cancel);
        QCOMPARE(int(CheckUpdate()), int(Outcome::Declined));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(m_ended, 0);
        // The manifest is saved only after the user agrees, so a declined update leaves no file
        // behind.
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("MTUpdate.xml")));
    }

    void acceptedWithoutUpdater()
    {
        m_http->answer(QStringLiteral("/tools/stockdeskupdate.xml"), 200, manifest(QStringLiteral("2.0.0"), {}, {}));
        ScriptedAnswerer boxes;
        boxes.queue(QMessageBox::Ok);
        // No updater was installed here. The manifest is written before the updater is looked for,
        // which is why the file exists below although the hand-over failed, and the program ends
        // all the same.
        QCOMPARE(int(CheckUpdate()), int(Outcome::UpdaterMissing));
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("发现新版本，是否升级？"), QStringLiteral("\r失败，请重新下载安装!!\r") }));
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("警告"));
        QCOMPARE(m_ended, 1);
        QVERIFY(QFile::exists(m_folder + QStringLiteral("MTUpdate.xml")));
    }

    void noServerConfigured()
    {
        useServer(QString());
        ScriptedAnswerer boxes;
        QCOMPARE(int(CheckUpdate()), int(Outcome::NoServer));
        // Without an address the check stops before any request, although the test server is
        // running and would answer.
        QVERIFY(m_http->requests().isEmpty());
    }
};

// The tests open a real login form, so the main function made here must create a full application
// object. The moc file is included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
