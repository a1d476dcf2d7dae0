// The update manifest as the updater reads it, and the command-line rules.
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/MainForm.h"
#include "update/UpdateManifest.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Runs parseUpdateManifest() and TfrmMain::create() on small manifests built in memory and
// compares what comes back with tables of expected values. Qt Test runs the private slots as
// tests, and a slot whose name ends in _data fills the table for the slot of the same name without
// that ending, which then runs once for each row. The parser tests work on byte arrays alone,
// while the command-line tests write the manifest into a temporary folder and look at the messages
// shown and the window returned. Tests share no members; what they have in common is the XML
// helpers and one checksum constant.
class TestUpdateManifest : public QObject
{
    Q_OBJECT
private slots:
    void elements_data();
    void elements();
    void files_data();
    void files();
    void locations();
    void addresses_data();
    void addresses();
    void arguments_data();
    void arguments();
    void startShowsWelcome();
};

namespace
{
// Thirty-two hexadecimal digits in capitals. The capitals matter, because files() compares parsed
// checksums with this constant byte for byte, also for the row that supplies it in small letters.
const QByteArray md5A = "0CC175B9C0F1B6A831C399E269772661";

// The inner text goes in verbatim, with no escaping, so a row can pass any markup it likes; a
// literal & or < in a value would have to be escaped by the row itself.
QByteArray wrap(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MTUpdate>" + inner + "</MTUpdate>";
}

// The size is text and not a number so that rows can express values such as "12ab", " 12 " or one
// too long for an integer.
QByteArray fileItem(const QByteArray& path, const QByteArray& size, const QByteArray& md5 = md5A)
{
    return "<File><Path>" + path + "</Path><MD5>" + md5 + "</MD5><Size>" + size + "</Size></File>";
}
} // namespace

void TestUpdateManifest::elements_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("localLocation");
    QTest::addColumn<QString>("runAfterDone");
    QTest::addColumn<bool>("copyMode");

    // Each row must stream its values in the order of the columns and with exactly their types,
    // since Qt Test checks the type of each value as it arrives.
    QTest::newRow("every element") << wrap("<Caller>/opt/sd/stockdesk</Caller><Title>更新</Title>"
                                           "<DescText>d</DescText><FinishText>f</FinishText>"
                                           "<RemoteLocation>http://127.0.0.1/u/</RemoteLocation>"
                                           "<LocalLocation>/opt/sd/</LocalLocation>"
                                           "<RunAfterDone>%Copy%</RunAfterDone><Files/>")
                                   << "/opt/sd/stockdesk"
                                   << "更新"
                                   << "/opt/sd/"
                                   << "%Copy%" << true;
    QTest::newRow("absent elements read as empty") << wrap("") << ""
                                                   << ""
                                                   << ""
                                                   << "" << false;
    // The three elements differ from the known names only in case. They are ignored and not
    // refused: the status stays Ok and the fields stay empty, just as if the elements were absent.
    QTest::newRow("element names keep their case")
        << wrap("<caller>/x</caller><TITLE>t</TITLE><runafterdone>%Copy%</runafterdone>") << ""
        << ""
        << ""
        << "" << false;
    // Unlike element names, this marker is matched without regard to case, and each occurrence is
    // replaced. With /new/ as the location, "%LocalLocation%setup" gives "/new/setup", and the
    // last marker, standing alone, gives "/new/".
    QTest::newRow("%LocalLocation% in any case")
        << wrap("<LocalLocation>/new/</LocalLocation>"
                "<RunAfterDone>%LocalLocation%setup -log %locallocation%a.log %LOCALLOCATION%</RunAfterDone>")
        << ""
        << ""
        << "/new/"
        << "/new/setup -log /new/a.log /new/" << false;
    // The location is itself the marker text, so one pass turns "x%LocalLocation%" into the same
    // string again. Replacing until no marker is left would not end on this input.
    QTest::newRow("replacement is not scanned again")
        << wrap("<LocalLocation>%LocalLocation%</LocalLocation><RunAfterDone>x%LocalLocation%</RunAfterDone>") << ""
        << ""
        << "%LocalLocation%"
        << "x%LocalLocation%" << false;
    // Copy mode needs the exact spelling %Copy%. Any other case leaves the text unchanged in
    // runAfterDone and copyMode() false.
    QTest::newRow("copy marker in small letters is a command") << wrap("<RunAfterDone>%copy%</RunAfterDone>") << ""
                                                               << ""
                                                               << ""
                                                               << "%copy%" << false;
}

void TestUpdateManifest::elements()
{
    QFETCH(QByteArray, xml);
    UpdateManifest m;
    const ManifestReadResult result = parseUpdateManifest(xml, m);
    QCOMPARE(result.status, ManifestStatus::Ok);
    QTEST(m.caller, "caller");
    QTEST(m.title, "title");
    QTEST(m.localLocation, "localLocation");
    QTEST(m.runAfterDone, "runAfterDone");
    QTEST(m.copyMode(), "copyMode");
    // No row of this table lists a file, so the list must be empty and the sum zero, and a missing
    // or empty RemoteLocation is no obstacle to Ok.
    QVERIFY(m.files.isEmpty());
    QCOMPARE(m.totalSize, 0);
}

void TestUpdateManifest::files_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<ManifestStatus>("status");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<qint64>("totalSize");

    // The expected total is wrapped in qint64 because a plain 15 is an int and would not match the
    // column type.
    QTest::newRow("plain") << fileItem("stockdesk", "10") + fileItem("a.txt", "5") << ManifestStatus::Ok
                           << QStringList { "stockdesk", "a.txt" } << qint64(15);
    QTest::newRow("backslashes") << fileItem("bin\\x.dll", "7") << ManifestStatus::Ok << QStringList { "bin/x.dll" }
                                 << qint64(7);
    // After C++ escaping the path holds two backslashes. Each one becomes a slash of its own,
    // giving "bin//x.dll"; the pair is not collapsed.
    QTest::newRow("two adjacent separators")
        << fileItem("bin\\\\x.dll", "1") << ManifestStatus::Ok << QStringList { "bin//x.dll" } << qint64(1);
    QTest::newRow("size with blanks around")
        << fileItem("a", " 12 ") << ManifestStatus::Ok << QStringList { "a" } << qint64(12);
    QTest::newRow("lower-case MD5 is accepted")
        << fileItem("a", "1", md5A.toLower()) << ManifestStatus::Ok << QStringList { "a" } << qint64(1);
    // An entry is recognised by its position inside Files and not by its tag, so <x> serves as
    // well as <File>.
    QTest::newRow("any child name") << QByteArray("<x><Path>a</Path><MD5>") + md5A + "</MD5><Size>3</Size></x>"
                                    << ManifestStatus::Ok << QStringList { "a" } << qint64(3);
    // Only a path step that is exactly ".." is refused. "a..b" and "c.." merely contain dots, and
    // the leading "./" is kept as written.
    QTest::newRow("dots inside names") << fileItem("./a..b/c..", "1") << ManifestStatus::Ok
                                       << QStringList { "./a..b/c.." } << qint64(1);

    // Rows that expect a failure still have to fill the last two columns, but files() returns
    // before it compares them.
    const QStringList none;
    QTest::newRow("size with letters") << fileItem("a", "12ab") << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("size absent") << QByteArray("<F><Path>a</Path><MD5>") + md5A + "</MD5></F>"
                                 << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("negative size") << fileItem("a", "-1") << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("MD5 absent") << QByteArray("<F><Path>a</Path><Size>1</Size></F>") << ManifestStatus::BadFormat
                                << none << qint64(0);
    // The text has the right length of 32, so it is the check on the digits that has to refuse it.
    QTest::newRow("MD5 not hexadecimal") << fileItem("a", "1", QByteArray(32, 'G')) << ManifestStatus::BadFormat << none
                                         << qint64(0);
    QTest::newRow("path absent") << QByteArray("<F><MD5>") + md5A + "</MD5><Size>1</Size></F>"
                                 << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("absolute path") << fileItem("/etc/passwd", "1") << ManifestStatus::BadFormat << none << qint64(0);
    // Separators have to be converted before the path is judged: "\etc\passwd" shows itself as
    // absolute only once it reads "/etc/passwd".
    QTest::newRow("absolute path with backslash")
        << fileItem("\\etc\\passwd", "1") << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("drive letter") << fileItem("C:\\x.exe", "1") << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("parent step") << fileItem("../x", "1") << ManifestStatus::BadFormat << none << qint64(0);
    // One step down and two up: "bin/../../x" ends one level above the target folder, so looking
    // for ".." at the start alone would miss it.
    QTest::newRow("parent step with backslashes")
        << fileItem("bin\\..\\..\\x", "1") << ManifestStatus::BadFormat << none << qint64(0);
    QTest::newRow("folder, not a file") << fileItem("bin\\", "1") << ManifestStatus::BadFormat << none << qint64(0);
    // The first entry is valid by itself, yet the whole manifest is refused; there is no partial
    // result with the bad entry left out.
    QTest::newRow("one bad entry spoils the list")
        << fileItem("a", "1") + fileItem("..", "1") << ManifestStatus::BadFormat << none << qint64(0);
    // Sizes no update file has, and sums that would not fit.
    QTest::newRow("largest allowed file")
        << fileItem("a", "4294967296") << ManifestStatus::Ok << QStringList { "a" } << qint64(4294967296);
    // The limit for one file is 4294967296 bytes, which is 2 to the power of 32 and still allowed;
    // one byte more is refused.
    QTest::newRow("file beyond 4 GiB") << fileItem("a", "4294967297") << ManifestStatus::BadFormat << none << qint64(0);
    // The first size is the largest signed 64-bit value, so adding 1 would overflow. It already
    // exceeds the limit for one file, which lets the manifest be refused without forming that sum.
    QTest::newRow("two sizes past the integer range")
        << fileItem("a", "9223372036854775807") + fileItem("b", "1") << ManifestStatus::BadFormat << none << qint64(0);
    // Twenty nines do not fit into 64 bits, so here the conversion from text to number is what
    // fails.
    QTest::newRow("size past the integer range")
        << fileItem("a", "99999999999999999999") << ManifestStatus::BadFormat << none << qint64(0);
    // Each size keeps within the limit for one file. The first four add up to exactly 17179869184,
    // which is 16 GiB, and the fifth entry goes past that by a single byte.
    QTest::newRow("files adding up past 16 GiB") << fileItem("a", "4294967296") + fileItem("b", "4294967296")
            + fileItem("c", "4294967296") + fileItem("d", "4294967296") + fileItem("e", "1")
                                                 << ManifestStatus::BadFormat << none << qint64(0);
}

void TestUpdateManifest::files()
{
    QFETCH(QByteArray, items);
    QFETCH(ManifestStatus, status);
    QFETCH(QStringList, paths);

    UpdateManifest m;
    // The https location passes the address check, so the outcome of a row depends on its file
    // entries alone.
    const ManifestReadResult result = parseUpdateManifest(
        wrap("<RemoteLocation>https://updates.example.com/u/</RemoteLocation><Files>" + items + "</Files>"), m);
    QCOMPARE(result.status, status);
    // After a failure only the status is compared; nothing is said here about what the manifest
    // object then holds.
    if (status != ManifestStatus::Ok)
        return;
    QStringList read;
    // Without as_const the loop would call the non-const begin() of the Qt container, which may
    // detach and copy it.
    for (const UpdateFileEntry& entry : std::as_const(m.files)) {
        read << entry.path;
        QCOMPARE(entry.md5, md5A);
    }
    QCOMPARE(read, paths);
    QTEST(m.totalSize, "totalSize");
}

void TestUpdateManifest::locations()
{
    UpdateManifest m;
    const QByteArray xml = wrap("<RemoteLocation>http://127.0.0.1:8080/files/</RemoteLocation>"
                                "<LocalLocation>/srv/new/</LocalLocation><Files>"
        + fileItem("bin\\x.dll", "1") + "</Files>");
    QCOMPARE(parseUpdateManifest(xml, m).status, ManifestStatus::Ok);
    // The address is the location followed directly by the converted path, so the slash between
    // them comes from the location's own ending.
    QCOMPARE(m.remoteUrl(m.files.at(0)), QStringLiteral("http://127.0.0.1:8080/files/bin/x.dll"));
    QCOMPARE(m.localFile(m.files.at(0)), QStringLiteral("/srv/new/bin/x.dll"));

    // A folder written without its trailing separator still holds the file.
    m.localLocation = QStringLiteral("/srv/new");
    // Here localFile() has to supply the missing slash; plain joining would give
    // "/srv/newbin/x.dll".
    QCOMPARE(m.localFile(m.files.at(0)), QStringLiteral("/srv/new/bin/x.dll"));

    // Text that is not well-formed XML, empty input included, is Unreadable. BadFormat is kept for
    // XML that parses but holds unacceptable entries.
    QCOMPARE(parseUpdateManifest("<not xml", m).status, ManifestStatus::Unreadable);
    QCOMPARE(parseUpdateManifest("", m).status, ManifestStatus::Unreadable);
}

void TestUpdateManifest::addresses_data()
{
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<ManifestStatus>("status");

    QTest::newRow("https") << QByteArray("https://updates.example.com/u/") << QByteArray("a.so") << ManifestStatus::Ok;
    QTest::newRow("http on 127.0.0.1") << QByteArray("http://127.0.0.1:8080/u/") << QByteArray("a.so")
                                       << ManifestStatus::Ok;
    QTest::newRow("http elsewhere in 127/8")
        << QByteArray("http://127.3.2.1/") << QByteArray("a.so") << ManifestStatus::Ok;
    QTest::newRow("http on ::1") << QByteArray("http://[::1]:8080/") << QByteArray("a.so") << ManifestStatus::Ok;
    QTest::newRow("http on localhost") << QByteArray("http://localhost/") << QByteArray("a.so") << ManifestStatus::Ok;
    QTest::newRow("http elsewhere") << QByteArray("http://updates.example.com/u/") << QByteArray("a.so")
                                    << ManifestStatus::InsecureAddress;
    // An address inside a private network is still another machine, so plain http is refused there
    // as well.
    QTest::newRow("http on a network address")
        << QByteArray("http://192.168.1.5/u/") << QByteArray("a.so") << ManifestStatus::InsecureAddress;
    QTest::newRow("a path that moves the host")
        << QByteArray("http://127.0.0.1") << QByteArray(".example.com/a.so") << ManifestStatus::InsecureAddress;
    // With an empty location the path becomes the whole address. It gets through the path rules,
    // being neither absolute nor holding a ".." step, and only the address check stops it.
    QTest::newRow("a path that is an address")
        << QByteArray() << QByteArray("http://updates.example.com/a.so") << ManifestStatus::InsecureAddress;
    QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1/") << QByteArray("a.so")
                                  << ManifestStatus::InsecureAddress;
    // The joined address is just "a.so", which has no scheme and therefore counts as neither https
    // nor loopback http.
    QTest::newRow("no location") << QByteArray() << QByteArray("a.so") << ManifestStatus::InsecureAddress;
}

void TestUpdateManifest::addresses()
{
    QFETCH(QByteArray, remote);
    QFETCH(QByteArray, path);
    UpdateManifest m;
    const ManifestReadResult result = parseUpdateManifest(
        wrap("<RemoteLocation>" + remote + "</RemoteLocation><Files>" + fileItem(path, "1") + "</Files>"), m);
    QTEST(result.status, "status");
    // With nothing to fetch, the address is never used.
    QCOMPARE(parseUpdateManifest(wrap("<RemoteLocation>" + remote + "</RemoteLocation><Files/>"), m).status,
        ManifestStatus::Ok);
}

void TestUpdateManifest::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("manifest"); // written to the file named "m.xml"
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    QTest::newRow("no argument") << QStringList { "update" } << QByteArray()
                                 << QStringList { "请提供足够的参数以便程序运行！" };
    // A blank argument is told apart from a missing one: both end without a window, but only the
    // missing one brings a message.
    QTest::newRow("blank argument exits silently") << QStringList { "update", "  " } << QByteArray() << none;
    QTest::newRow("missing manifest") << QStringList { "update", "absent.xml" } << QByteArray()
                                      << QStringList { "不能打开XML配置文件，程序将关闭！" };
    // The elements are never closed, so the file exists but does not parse. The user sees the same
    // message as for a file that cannot be opened.
    QTest::newRow("broken manifest") << QStringList { "update", "m.xml" } << QByteArray("<MTUpdate><Files>")
                                     << QStringList { "不能打开XML配置文件，程序将关闭！" };
    // This manifest has no RemoteLocation either, which by itself would make the address insecure.
    // The format message is expected, so bad entries take precedence over a bad address.
    QTest::newRow("size with letters") << QStringList { "update", "m.xml" }
                                       << wrap("<Files>" + fileItem("a", "x1") + "</Files>")
                                       << QStringList { "XML配置文件格式错误，程序将关闭！" };
    QTest::newRow("path leaving the folder")
        << QStringList { "update", "m.xml" } << wrap("<Files>" + fileItem("..\\a", "1") + "</Files>")
        << QStringList { "XML配置文件格式错误，程序将关闭！" };
    // The message quotes the joined address of the file, ending in "/u/a", and not the bare
    // location.
    QTest::newRow("plain http elsewhere")
        << QStringList { "update", "m.xml" }
        << wrap("<RemoteLocation>http://updates.example.com/u/</RemoteLocation><Files>" + fileItem("a", "1")
               + "</Files>")
        << QStringList { "更新地址不安全：“http://updates.example.com/u/a”（只接受 https 地址），程序将关闭！" };
}

void TestUpdateManifest::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, manifest);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Rows with an empty manifest leave the folder empty, which is what makes "absent.xml"
    // missing.
    if (!manifest.isEmpty())
        QVERIFY(writeFileWith(dir.filePath("m.xml"), manifest));
    // The rows name bare files because the temporary folder is not known when the table is built.
    // A blank argument stays as it is; joined to the folder it would no longer be blank.
    if (arguments.size() > 1 && !arguments[1].trimmed().isEmpty())
        arguments[1] = dir.filePath(arguments[1]);

    // Created before the form, since the messages to be collected appear during create().
    ScriptedAnswerer answerer;
    const std::unique_ptr<TfrmMain> form = TfrmMain::create(arguments);
    QVERIFY(!form);
    // Compares the complete list, so an extra, repeated or reordered message fails as well; for
    // the blank argument the list must be empty.
    QTEST(answerer.texts(), "messages");
}

void TestUpdateManifest::startShowsWelcome()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The caller's folder, where the updater runs: starting changes no file
    // there, read-only ones included (a replacement needs no write right on
    // the file it replaces).
    QVERIFY(QDir(dir.path()).mkpath("app/sub"));
    // This setting is global to the process and not tied to the form, so it has to be undone
    // further down.
    platform::setProgramFolder(dir.filePath("app"));
    const QString readOnly = dir.filePath("app/sub/readonly.dat");
    QVERIFY(writeFileWith(readOnly, "r"));
    // Leaves the owner the right to read and nothing else, so that a change of permissions made by
    // create() would show afterwards.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));

    ManifestBuilder b;
    b.caller = dir.filePath("app/stockdesk");
    b.local = dir.filePath("app/MTUpdateFiles/");
    b.remote = QStringLiteral("http://127.0.0.1/u/");
    b.title = QStringLiteral("新版本");
    b.descText = QStringLiteral("欢迎使用升级向导");
    // The second entry names the read-only file just created, so the update lists a file that
    // already exists in the caller's folder. The other two names have no counterpart there.
    b.files = { { "bin\\a.so", "1", QString::fromLatin1(md5A) },
        { "sub\\readonly.dat", "2", QString::fromLatin1(md5A) }, { ".hidden", "1", QString::fromLatin1(md5A) } };
    QVERIFY(b.save(dir.filePath("MTUpdate.xml")));

    ScriptedAnswerer answerer;
    // The third argument must neither produce a message nor prevent the window.
    const std::unique_ptr<TfrmMain> form
        = TfrmMain::create({ "update", dir.filePath("MTUpdate.xml"), "ignored extra argument" });
    // Done before the checks that follow, because a failing QVERIFY returns from the function at
    // once and would skip it.
    platform::setProgramFolder(QString());
    QVERIFY(form);
    QVERIFY(answerer.shown().isEmpty());
    // The mask keeps only the owner's write bit, and an empty set of flags means that it is still
    // off.
    QCOMPARE(QFileInfo(readOnly).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());

    form->show();
    QCOMPARE(form->objectName(), QStringLiteral("frmMain"));
    // The window title joins the manifest's title and the name of the current page with " - ".
    QCOMPARE(form->windowTitle(), QStringLiteral("新版本 - 欢迎"));
    QCOMPARE(form->size(), QSize(525, 270));
    // Widgets are looked up by object name. findChild() returns null for an unknown name and the
    // call on it would crash, so renaming a widget in the form means changing it here too.
    QCOMPARE(form->findChild<QLabel*>("lblTitle")->text(), QStringLiteral("新版本"));
    QCOMPARE(form->findChild<QLabel*>("lblDesc")->text(), QStringLiteral("欢迎使用升级向导"));
    QVERIFY(form->findChild<QPushButton*>("btnPrev")->isHidden());
    QCOMPARE(form->findChild<QPushButton*>("btnNext")->text(), QStringLiteral("下一步"));
    QCOMPARE(form->findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("取  消"));
    QVERIFY(form->findChild<QPushButton*>("btnNext")->isDefault());
    const QListWidget* clist = form->findChild<QListWidget*>("clist");
    // One row for each manifest entry, in manifest order and with converted separators; the name
    // starting with a dot is counted like the others.
    QCOMPARE(clist->count(), 3);
    QCOMPARE(clist->item(0)->text(), QStringLiteral("bin/a.so"));
    QCOMPARE(clist->item(0)->checkState(), Qt::Unchecked);
    // The box starts empty and the user cannot tick it, so its state can be changed only by the
    // program.
    QVERIFY(!(clist->item(0)->flags() & Qt::ItemIsUserCheckable));
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// .cpp file, so the moc output for its Q_OBJECT macro has to be included after it.
QTEST_MAIN(TestUpdateManifest)
#include "tst_updatemanifest.moc"
