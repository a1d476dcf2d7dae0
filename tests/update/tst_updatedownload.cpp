// The wizard's download pass against an HTTP server on 127.0.0.1: progress,
// retry, refused answers and cancelling.
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/update/UpdateTestServer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/FileDownloader.h"
#include "update/MainForm.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

// Each test scripts routes on a local server, lists the matching files in a manifest and has
// start() save that manifest and open the wizard on it. A click on btnNext sets the pass going,
// and the test then lets the event loop run until the Finish page shows or updateEnded fires. The
// outcome is read from the widgets, the server's hit counts and the files under the staging
// folder. Message boxes are answered and recorded by a ScriptedAnswerer, which has to exist before
// the form can ask anything.
Q_DECLARE_METATYPE(UpdateTestServer::Mode)

class TestUpdateDownload : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each row of a
    // data-driven one, so no row sees the files or hit counts of another. A slot ending in _data
    // fills the table for the slot of the same name.
    void init();
    void cleanup();
    void fullPass();
    void retryAfterError_data();
    void retryAfterError();
    void refusedAnswers_data();
    void refusedAnswers();
    void cancelDuringSlowDownload();
    void redirects_data();
    void redirects();
    void cancelAnsweredNoGoesOn();
    void trickle_data();
    void trickle();

private:
    /// A manifest on the test server, downloading into the staging folder.
    ManifestBuilder builder() const;
    // Null when the manifest cannot be saved or create() returns no form. The form comes back
    // shown but not yet clicked, which leaves room to attach spies or change the downloader's
    // limits before the pass begins.
    std::unique_ptr<TfrmMain> start(const ManifestBuilder& b);
    // These lookups go by object name and need a live m_form. label() also reads through the
    // pointer it finds, so the name must exist.
    QStackedWidget* nb() const { return m_form->findChild<QStackedWidget*>("nb"); }
    QPushButton* button(const char* name) const { return m_form->findChild<QPushButton*>(name); }
    QString label(const char* name) const { return m_form->findChild<QLabel*>(name)->text(); }
    QListWidget* clist() const { return m_form->findChild<QListWidget*>("clist"); }
    QStringList stagingFiles() const;

    // Members are destroyed in reverse order, so the form goes before the server it fetches from
    // and the folder it writes to, as in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UpdateTestServer> m_server;
    std::unique_ptr<TfrmMain> m_form;
    // Ends in '/', so names can be appended directly. init() sets the path but does not make the
    // folder.
    QString m_staging;
};

namespace
{
// Byte i is seed + i % 61: with seed 'a' the values climb from 97 to 157 and start over, so the
// content is binary rather than plain text. Since 61 is odd, a block of a power-of-two size
// written at the wrong place changes the content instead of matching by luck.
QByteArray body(int size, char seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i % 61);
    return data;
}
} // namespace

void TestUpdateDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<UpdateTestServer>();
    QVERIFY(m_server->isListening());
    m_staging = m_dir->filePath("staging") + QLatin1Char('/');
    // The updater runs from the test's folder, the caller's.
    platform::setProgramFolder(m_dir->path());
}

void TestUpdateDownload::cleanup()
{
    // The form goes first: a test that ended early or stalled on purpose may leave a download
    // open, and that needs the server and the folder until it is torn down.
    m_form.reset();
    m_server.reset();
    m_dir.reset();
    // The program folder is set outside this object and must not go on naming the folder just
    // deleted.
    platform::setProgramFolder(QString());
}

ManifestBuilder TestUpdateDownload::builder() const
{
    ManifestBuilder b;
    // No file is made at this path. That is enough here, because these tests go no further than
    // the Finish page and so do not start the caller.
    b.caller = m_dir->filePath("stockdesk");
    b.remote = m_server->base();
    b.local = m_staging;
    return b;
}

std::unique_ptr<TfrmMain> TestUpdateDownload::start(const ManifestBuilder& b)
{
    const QString path = m_dir->filePath("MTUpdate.xml");
    // The manifest is written out here, so entries added to the builder afterwards would not
    // count.
    if (!b.save(path))
        return nullptr;
    auto form = TfrmMain::create({ "update", path });
    if (form)
        form->show();
    return form;
}

QStringList TestUpdateDownload::stagingFiles() const
{
    QStringList files;
    // Hidden and system entries are listed too, so that a temporary file shows up whatever its
    // name. A staging folder that does not exist gives an empty list.
    QDirIterator it(m_staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_staging).relativeFilePath(it.next());
    // The iterator promises no order, and the tests compare whole lists.
    files.sort();
    return files;
}

void TestUpdateDownload::fullPass()
{
    const QByteArray a = body(3000, 'a');
    const QByteArray b = body(1500, 'b');
    const QByteArray c = body(5000, 'c');
    m_server->serve("stockdesk", a);
    m_server->serve("lib/core.so", b);
    m_server->serve("doc/read me.txt", c);

    ManifestBuilder mb = builder();
    mb.title = QStringLiteral("升级");
    mb.add("stockdesk", a);
    // The manifest may write a folder with a backslash; the server is still asked for lib/core.so
    // and the file lands in a subfolder. The next entry has a space, which must survive the trip
    // through a URL.
    mb.add("lib\\core.so", b);
    mb.add("doc/read me.txt", c);

    ScriptedAnswerer answerer;
    m_form = start(mb);
    QVERIFY(m_form);
    // Reaching the Finish page is not the end of the update, so this spy must still be empty at
    // the bottom of the test.
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);

    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    // The download page shows at once and the pass runs by itself.
    QCOMPARE(nb()->currentWidget()->objectName(), QStringLiteral("DownLoad"));
    // Back has to be off while the pass runs. The second half allows for a pass that is already
    // through by this line.
    QVERIFY(!button("btnPrev")->isEnabled() || m_form->hasDownloaded());
    QTRY_COMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));

    QVERIFY(m_form->hasDownloaded());
    QVERIFY(answerer.shown().isEmpty());
    QCOMPARE(readAllOf(m_staging + "stockdesk"), a);
    QCOMPARE(readAllOf(m_staging + "lib/core.so"), b);
    QCOMPARE(readAllOf(m_staging + "doc/read me.txt"), c);
    QCOMPARE(stagingFiles(), (QStringList { "doc/read me.txt", "lib/core.so", "stockdesk" }));
    for (int i = 0; i < clist()->count(); ++i)
        QCOMPARE(clist()->item(i)->checkState(), Qt::Checked);

    // Final labels and bars: 9500 bytes in all.
    QCOMPARE(label("lblCurrK"), QString());
    // 9500 / 1024 is about 9.28, shown as 9K; the bars below count plain bytes.
    QCOMPARE(label("lblAllK"), QStringLiteral("9K of 9K"));
    const auto* paBar = m_form->findChild<QProgressBar*>("paBar");
    QCOMPARE(paBar->maximum(), 9500);
    QCOMPARE(paBar->value(), 9500);
    const auto* pBar = m_form->findChild<QProgressBar*>("pBar");
    // This bar's maximum is the size of the file fetched last, so it is compared with itself
    // instead of a fixed number.
    QCOMPARE(pBar->value(), pBar->maximum());

    QCOMPARE(m_form->windowTitle(), QStringLiteral("升级 - 下载完成"));
    QCOMPARE(label("lblFinishText"), mb.finishText);
    QCOMPARE(button("btnNext")->text(), QStringLiteral("完  成"));
    QVERIFY(button("btnCancel")->isHidden());
    QVERIFY(button("btnPrev")->isVisible() && button("btnPrev")->isEnabled());

    // Back shows the download page without fetching again; Next returns.
    QTest::mouseClick(button("btnPrev"), Qt::LeftButton);
    QCOMPARE(nb()->currentWidget()->objectName(), QStringLiteral("DownLoad"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("升级 - 下载文件"));
    QCOMPARE(button("btnNext")->text(), QStringLiteral("下一步"));
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    QCOMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));
    // Still one request after going back and forth: once the files are there, Next on the download
    // page just turns the page.
    QCOMPARE(m_server->hits("stockdesk"), 1);
    QCOMPARE(ended.count(), 0);
}

void TestUpdateDownload::retryAfterError_data()
{
    QTest::addColumn<int>("failures");

    QTest::newRow("one 404") << 1;
    QTest::newRow("two 404s") << 2;
}

void TestUpdateDownload::retryAfterError()
{
    QFETCH(int, failures);
    const QByteArray a = body(2048, 'a');
    const QByteArray b = body(4096, 'b');
    m_server->serve("a.bin", a);
    m_server->serve("b.bin", b);
    // b.bin fails this many times and is then served. With 2 the requests run a, b (404), a, b
    // (404), a, b: three hits for each file and two questions, each answered Yes.
    m_server->route("b.bin").failuresLeft = failures;

    ManifestBuilder mb = builder();
    mb.add("a.bin", a);
    mb.add("b.bin", b);

    ScriptedAnswerer answerer(QMessageBox::Yes);
    m_form = start(mb);
    QVERIFY(m_form);
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    QTRY_COMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));

    QCOMPARE(answerer.shown().size(), failures);
    for (const auto& box : answerer.shown()) {
        QCOMPARE(box.caption, QStringLiteral("是否重试？"));
        QCOMPARE(box.text, QStringLiteral("不能下载文件，是否重试？"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Each retry starts again from the first file, and the overall bar with it.
    QCOMPARE(m_server->hits("a.bin"), failures + 1);
    QCOMPARE(m_server->hits("b.bin"), failures + 1);
    QCOMPARE(label("lblAllK"), QStringLiteral("6K of 6K"));
    // 2048 + 4096 = 6144. Had the bar kept its count across retries, two failures would have added
    // a.bin three times and given 10240.
    QCOMPARE(m_form->findChild<QProgressBar*>("paBar")->value(), 6144);
    QCOMPARE(readAllOf(m_staging + "b.bin"), b);
}

void TestUpdateDownload::refusedAnswers_data()
{
    // A column of this enum type works because of the metatype declaration at the top.
    QTest::addColumn<UpdateTestServer::Mode>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QByteArray>("listed");

    const QByteArray good = body(6000, 'g');
    QByteArray other = good;
    // The byte here was 103 + 39 = 142 and becomes 88. The length stays 6000, so the digest alone
    // can tell the two apart.
    other[100] = 'X';
    QTest::newRow("not found") << UpdateTestServer::Mode::Normal << 404 << good << good;
    QTest::newRow("server error") << UpdateTestServer::Mode::Normal << 500 << good << good;
    // The status is 200 in this row and the ones below, so a check of the status would let them
    // all through.
    QTest::newRow("dropped connection") << UpdateTestServer::Mode::Drop << 200 << good << good;
    // One byte short here and one byte over in the next row, the closest misses on both sides of
    // the listed 6000.
    QTest::newRow("shorter than listed") << UpdateTestServer::Mode::Normal << 200 << good.left(5999) << good;
    QTest::newRow("longer than listed") << UpdateTestServer::Mode::Normal << 200 << good + "x" << good;
    QTest::newRow("MD5 differs") << UpdateTestServer::Mode::Normal << 200 << other << good;
}

void TestUpdateDownload::refusedAnswers()
{
    QFETCH(UpdateTestServer::Mode, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, listed);

    const QByteArray first = body(1000, 'f');
    m_server->serve("first.bin", first);
    m_server->serve("app/stockdesk", served);
    m_server->route("app/stockdesk").status = status;
    m_server->route("app/stockdesk").mode = mode;
    m_server->route("app/stockdesk").partBytes = 100;

    // What is already there must survive a refused answer untouched.
    QVERIFY(QDir().mkpath(m_staging + "app"));
    QVERIFY(writeFileWith(m_staging + "app/stockdesk", "old program"));

    ManifestBuilder mb = builder();
    mb.add("first.bin", first);
    mb.add("app\\stockdesk", listed);

    // No ends the pass at the first failure, hence one question and one updateEnded.
    ScriptedAnswerer answerer(QMessageBox::No);
    m_form = start(mb);
    QVERIFY(m_form);
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    QTRY_COMPARE(ended.count(), 1);

    QCOMPARE(answerer.texts(), QStringList { QStringLiteral("不能下载文件，是否重试？") });
    QVERIFY(m_form->cancelled());
    QVERIFY(!m_form->hasDownloaded());
    QCOMPARE(readAllOf(m_staging + "app/stockdesk"), QByteArray("old program"));
    // The file that did arrive is not put in place either: the local folder
    // holds all of a pass or nothing of it.
    QCOMPARE(stagingFiles(), QStringList { "app/stockdesk" });
    // The tick says that a file arrived, not that it was put in place: first.bin is ticked and yet
    // absent from the staging folder.
    QCOMPARE(clist()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(clist()->item(1)->checkState(), Qt::Unchecked);
}

void TestUpdateDownload::redirects_data()
{
    QTest::addColumn<QString>("location"); // "%1" is the test server's base address
    QTest::addColumn<bool>("followed");

    QTest::newRow("to the same loopback server") << "%1real.bin" << true;
    // This target lies in a range reserved for documentation, where no real host answers. The
    // redirect has to be refused outright for the test to end in time.
    QTest::newRow("to plain http elsewhere") << "http://192.0.2.1/real.bin" << false;
}

void TestUpdateDownload::redirects()
{
    // A redirect may lead only where the manifest itself could point.
    QFETCH(QString, location);
    QFETCH(bool, followed);
    const QByteArray a = body(800, 'r');
    m_server->serve("real.bin", a);
    // arg() fills in the server's base where the row asks for it and leaves the other location as
    // it is.
    m_server->route("a.bin").location = location.arg(m_server->base()).toUtf8();

    ManifestBuilder mb = builder();
    mb.add("a.bin", a);

    ScriptedAnswerer answerer(QMessageBox::No);
    m_form = start(mb);
    QVERIFY(m_form);
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    if (followed) {
        QTRY_COMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));
        QCOMPARE(readAllOf(m_staging + "a.bin"), a);
        QVERIFY(answerer.shown().isEmpty());
    } else {
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(answerer.texts(), QStringList { QStringLiteral("不能下载文件，是否重试？") });
        QCOMPARE(stagingFiles(), QStringList());
    }
    // One request in both cases: a followed redirect goes on to real.bin, and a refused one is not
    // tried again without a Yes.
    QCOMPARE(m_server->hits("a.bin"), 1);
}

void TestUpdateDownload::cancelDuringSlowDownload()
{
    const QByteArray big = body(10240, 's');
    m_server->serve("big.bin", big);
    m_server->route("big.bin").mode = UpdateTestServer::Mode::Stall;
    m_server->route("big.bin").partBytes = 3072;

    ManifestBuilder mb = builder();
    mb.add("big.bin", big);

    ScriptedAnswerer answerer(QMessageBox::Yes);
    m_form = start(mb);
    QVERIFY(m_form);
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    // The server sends 3072 of 10240 bytes and then goes quiet. Waiting for 3K makes sure that the
    // cancel falls in the middle of a file.
    QTRY_COMPARE(label("lblCurrK"), QStringLiteral("3K"));
    QCOMPARE(label("lblAllK"), QStringLiteral("3K of 10K"));
    QCOMPARE(m_form->findChild<QProgressBar*>("pBar")->maximum(), 10240);
    QCOMPARE(m_form->findChild<QProgressBar*>("pBar")->value(), 3072);

    // Cancel stays usable while a file downloads.
    QVERIFY(button("btnCancel")->isEnabled());
    QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
    // No waiting here: the click asks the question, takes the scripted Yes and ends the update
    // before it returns.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(answerer.shown().size(), 1);
    QCOMPARE(answerer.shown().at(0).caption, QStringLiteral("取消确认"));
    QCOMPARE(answerer.shown().at(0).text, QStringLiteral("你确定要取消当前的操作吗？"));
    QVERIFY(m_form->cancelled());
    // Nothing half-downloaded stays behind.
    QTRY_COMPARE(stagingFiles(), QStringList());
}

void TestUpdateDownload::cancelAnsweredNoGoesOn()
{
    const QByteArray a = body(700, 'a');
    m_server->serve("a.bin", a);

    ManifestBuilder mb = builder();
    mb.add("a.bin", a);

    ScriptedAnswerer answerer(QMessageBox::No);
    m_form = start(mb);
    QVERIFY(m_form);
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);

    // Escape and closing the window ask the same question; No keeps going.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    // close() returns false when the form turns the close event down.
    QVERIFY(!m_form->close());
    QCOMPARE(answerer.texts(), (QStringList { "你确定要取消当前的操作吗？", "你确定要取消当前的操作吗？" }));
    QVERIFY(m_form->isVisible());
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    QTRY_COMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));
    QCOMPARE(readAllOf(m_staging + "a.bin"), a);
    // 700 bytes are less than one K, but the label rounds them to 1K and not to 0K.
    QCOMPARE(label("lblAllK"), QStringLiteral("1K of 1K"));
    QCOMPARE(ended.count(), 0);
    QVERIFY(!m_form->cancelled());
}

void TestUpdateDownload::trickle_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("baseMs");
    QTest::addColumn<int>("rate"); // bytes per second the limit allows for
    QTest::addColumn<bool>("arrives");

    // One byte every 10 ms, never a silence the silence limit would catch.
    QTest::newRow("slow, within the limit its size gives") << 20 << 100 << 20 << true; // 0.2 s of 1.1 s
    QTest::newRow("trickling past the limit") << 2000 << 100 << 2000 << false; // 20 s of 1.1 s
}

void TestUpdateDownload::trickle()
{
    // Each download has an overall time limit that grows with its listed
    // size: a server that sends a byte now and then is cut off.
    QFETCH(int, size);
    QFETCH(int, baseMs);
    QFETCH(int, rate);
    QFETCH(bool, arrives);
    const QByteArray slow = body(size, 't');
    m_server->serve("slow.bin", slow);
    m_server->route("slow.bin").mode = UpdateTestServer::Mode::Trickle;
    m_server->route("slow.bin").trickleMs = 10;

    ManifestBuilder mb = builder();
    mb.add("slow.bin", slow);

    ScriptedAnswerer answerer(QMessageBox::No);
    m_form = start(mb);
    QVERIFY(m_form);
    // Set before the click, so that the limit is in force when the download starts.
    m_form->downloader()->setTimeLimit(baseMs, rate);
    // Size and rate are equal in both rows, so the size adds exactly one second: 100 + 20 * 1000 /
    // 20 = 1100 ms, and the same for 2000 at 2000.
    QCOMPARE(m_form->downloader()->timeLimit(size), qint64(baseMs + 1000));
    QSignalSpy ended(m_form.get(), &TfrmMain::updateEnded);
    QTest::mouseClick(button("btnNext"), Qt::LeftButton);
    if (arrives) {
        QTRY_COMPARE(nb()->currentWidget()->objectName(), QStringLiteral("Finish"));
        QCOMPARE(readAllOf(m_staging + "slow.bin"), slow);
        QVERIFY(answerer.shown().isEmpty());
        return;
    }
    // Cut off by the limit, long before the whole body could have arrived
    // (20 s, past the wait of QTRY_COMPARE).
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(answerer.texts(), QStringList { QStringLiteral("不能下载文件，是否重试？") });
    QVERIFY(!m_form->hasDownloaded());
    QCOMPARE(stagingFiles(), QStringList());
}

// The tests build widgets, so the generated main() must create an application object first. The
// moc output is included below because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
