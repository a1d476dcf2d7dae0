/*
 * Runs table-driven checks of the backup rules and the settings reader without starting a server:
 * a slot ending in _data fills rows, and Qt Test runs the slot of the same name once for each of
 * them. Schedule rows are put straight into a DbHostSettings, while settings rows are written as
 * setting.ini into a fresh temporary folder and read back through readDbHostSettings. Dates are
 * passed in as fixed values, so no result depends on the day of the run. The slots share no state,
 * so each can run alone or in any order.
 */
#include "dbhost/BackupPlan.h"
#include "dbhost/DbHostSettings.h"
#include "tests/dbhost/DbHostTestSupport.h"
#include "tests/support/FileMode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The backup schedule, the backup file names, which old backup may go, and
// how the service reads its settings.
class TestBackupPlan : public QObject
{
    Q_OBJECT

private slots:
    void schedule_data();
    void schedule();
    void fileNames();
    void expiredBackup_data();
    void expiredBackup();
    void settingsWithoutFile();
    void settingsDefaultsAndValues_data();
    void settingsDefaultsAndValues();
    void refusedBackupSettings_data();
    void refusedBackupSettings();
    void readmeExample_data();
    void readmeExample();
    void privateFolder();
    void backupPath_data();
    void backupPath();

private:
    // Creates the file or replaces its content; the one-byte default keeps it from counting as an
    // empty backup. The content is flushed when `file` goes out of scope, so the code under test
    // can read it at once. QVERIFY returns only from this helper: after a failed open the failure
    // is recorded, but the calling test goes on.
    static void touch(const QString& path, const QByteArray& content = "x")
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

// The numbers of a row are type, hour, weekday and day of the month. A row fills in all of them,
// though the type decides which one counts: the hour for 1, the weekday for 2, the day of the
// month for 3.
void TestBackupPlan::schedule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("everyDay");
    QTest::addColumn<int>("everyWeek");
    QTest::addColumn<int>("everyMonth");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("due");

    // 2026-03-15 is a Sunday.
    const QDateTime sundayNoon(QDate(2026, 3, 15), QTime(12, 0));
    // The last second of the hour: with EveryDay 12 a daily backup is due from 12:00:00 through
    // 12:59:59, and no longer at 13:00:00.
    const QDateTime sundayLate(QDate(2026, 3, 15), QTime(12, 59, 59));
    const QDateTime sundayOne(QDate(2026, 3, 15), QTime(13, 0));
    const QDateTime monday(QDate(2026, 3, 16), QTime(0, 0));
    const QString f = QStringLiteral("/b/");
    QTest::newRow("daily in the hour") << 1 << 12 << 1 << 1 << sundayNoon << f << true;
    QTest::newRow("daily end of the hour") << 1 << 12 << 1 << 1 << sundayLate << f << true;
    QTest::newRow("daily next hour") << 1 << 12 << 1 << 1 << sundayOne << f << false;
    // Hour 0 is a real hour here, not a sign for "not set".
    QTest::newRow("daily midnight") << 1 << 0 << 1 << 1 << monday << f << true;
    // It is 13:00 while EveryDay is 12, and the backup is still due: a weekly backup looks at the
    // weekday alone. The same holds for the monthly row on the 15th.
    QTest::newRow("weekly on Sunday") << 2 << 12 << 7 << 1 << sundayOne << f << true;
    QTest::newRow("weekly Monday asked, Sunday") << 2 << 12 << 1 << 1 << sundayOne << f << false;
    QTest::newRow("weekly Monday") << 2 << 12 << 1 << 1 << monday << f << true;
    QTest::newRow("monthly on the 15th") << 3 << 12 << 1 << 15 << sundayOne << f << true;
    QTest::newRow("monthly on the 1st, 15th") << 3 << 12 << 1 << 1 << sundayOne << f << false;
    // A day the month does not have falls on its last day, leap years included.
    const QDateTime feb28(QDate(2027, 2, 28), QTime(12, 0));
    // 2028 is a leap year, so its February has a 29th and the 28th is not the last day.
    const QDateTime feb28Leap(QDate(2028, 2, 28), QTime(12, 0));
    const QDateTime feb29(QDate(2028, 2, 29), QTime(23, 40));
    const QDateTime apr30(QDate(2027, 4, 30), QTime(8, 0));
    const QDateTime may30(QDate(2027, 5, 30), QTime(8, 0));
    // Day 31 is cut to the length of the month: February 2027 has 28 days, so 31 becomes 28 and
    // matches.
    QTest::newRow("monthly 31st, February") << 3 << 12 << 1 << 31 << feb28 << f << true;
    // Day 29 exists in this month, so nothing is cut and the 28th must not match; otherwise the
    // backup would be due on two days.
    QTest::newRow("monthly 29th, February of a leap year, 28th") << 3 << 12 << 1 << 29 << feb28Leap << f << false;
    QTest::newRow("monthly 29th, 29 February") << 3 << 12 << 1 << 29 << feb29 << f << true;
    QTest::newRow("monthly 31st, April") << 3 << 12 << 1 << 31 << apr30 << f << true;
    // May has 31 days, so the 30th is one day early, unlike 30 April in the row before.
    QTest::newRow("monthly 31st, May 30th") << 3 << 12 << 1 << 31 << may30 << f << false;
    // Hour 12, weekday 7 and day 15 all match this Sunday noon, so only the unknown type can make
    // the answer false.
    QTest::newRow("unknown type") << 4 << 12 << 7 << 15 << sundayNoon << f << false;
    // These zeros are the schedule a missing setting.ini gives. The time is midnight, so hour 0
    // would match, and type 0 has to rule the backup out.
    QTest::newRow("type 0") << 0 << 0 << 0 << 0 << QDateTime(QDate(2026, 3, 15), QTime(0, 0)) << f << false;
    // Differs from the first row only in the empty folder, which alone is enough to stop a backup.
    QTest::newRow("no backup folder") << 1 << 12 << 1 << 1 << sundayNoon << QString() << false;
}

// Sets only the fields a schedule needs; the others keep the defaults of DbHostSettings.
void TestBackupPlan::schedule()
{
    QFETCH(int, type);
    QFETCH(int, everyDay);
    QFETCH(int, everyWeek);
    QFETCH(int, everyMonth);
    QFETCH(QDateTime, now);
    QFETCH(QString, folder);
    QFETCH(bool, due);
    DbHostSettings s;
    s.FBackupType = type;
    s.FEveryDay = everyDay;
    s.FEveryWeek = everyWeek;
    s.FEveryMonth = everyMonth;
    s.FBackupPath = folder;
    QCOMPARE(BackupPlan::isDue(s, now), due);
}

// Month and day are padded to two digits. The unfinished file has the full final name with ".part"
// behind it, so it does not end in ".bak" and cannot pass for a finished backup.
void TestBackupPlan::fileNames()
{
    QCOMPARE(
        BackupPlan::fileFor(QStringLiteral("/srv/bak/"), QDate(2026, 1, 5)), QStringLiteral("/srv/bak/2026-01-05.bak"));
    QCOMPARE(BackupPlan::partFileFor(QStringLiteral("/srv/bak/"), QDate(2026, 1, 5)),
        QStringLiteral("/srv/bak/2026-01-05.bak.part"));
}

// A leading '!' in a name is a mark for the test, not part of the file name: that file is made
// empty. The backup of 2026-03-08 may go only when a newer, finished backup with content is
// present.
void TestBackupPlan::expiredBackup_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("deleted");

    // Today is 2026-03-15; seven days before is 2026-03-08.
    QTest::newRow("daily: yesterday's backup is there") << QStringList { "2026-03-08.bak", "2026-03-14.bak" } << true;
    QTest::newRow("weekly: today's backup done") << QStringList { "2026-03-08.bak", "2026-03-15.bak" } << true;
    // The old backup is the only one left, so it stays until a newer one is complete.
    QTest::newRow("weekly: today's backup not yet done") << QStringList { "2026-03-08.bak" } << false;
    QTest::newRow("only an unfinished newer backup")
        << QStringList { "2026-03-08.bak", "2026-03-15.bak.part" } << false;
    // A file of zero bytes restores nothing, so it does not count as the newer backup.
    QTest::newRow("only an empty newer backup") << QStringList { "2026-03-08.bak", "!2026-03-12.bak" } << false;
    // The backup of 1 March is older than the candidate and cannot take its place.
    QTest::newRow("only older backups") << QStringList { "2026-03-08.bak", "2026-03-01.bak" } << false;
    // Only the backup exactly seven days old is a candidate: 9 March is six days before 15 March
    // and stays, although a newer backup exists.
    QTest::newRow("nothing seven days before") << QStringList { "2026-03-09.bak", "2026-03-15.bak" } << false;
}

void TestBackupPlan::expiredBackup()
{
    QFETCH(QStringList, present);
    QFETCH(bool, deleted);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    for (QString name : present) {
        const bool empty = name.startsWith(QLatin1Char('!'));
        // Takes the mark off, so that the file on disk has the plain date name the code under test
        // looks for.
        if (empty)
            name.remove(0, 1);
        touch(folder + name, empty ? QByteArray() : QByteArray("x"));
    }
    const QString expired = BackupPlan::expiredBackup(folder, QDate(2026, 3, 15));
    // expiredBackup answers with the full path of the file that may go, or with an empty string.
    // The test checks that answer, not whether the file is gone from the disk.
    QCOMPARE(expired, deleted ? folder + QStringLiteral("2026-03-08.bak") : QString());
    // Without a backup folder there is nothing to expire, and the answer is empty as well.
    QCOMPARE(BackupPlan::expiredBackup(QString(), QDate(2026, 3, 15)), QString());
}

// A missing file is not the same as an empty one: here the schedule is all zeros and no backup is
// taken, while an empty setting.ini gives a daily backup at 12.
void TestBackupPlan::settingsWithoutFile()
{
    QTemporaryDir dir;
    const DbHostSettings s = readDbHostSettings(dir.path() + QLatin1Char('/'));
    QVERIFY(!s.FileFound);
    QCOMPARE(s.FBackupType, 0);
    QCOMPARE(s.FEveryDay, 0);
    QCOMPARE(s.FEveryWeek, 0);
    QCOMPARE(s.FEveryMonth, 0);
    QVERIFY(s.FBackupPath.isEmpty());
    // Installation settings keep their defaults without the file.
    QCOMPARE(s.saPassword, QStringLiteral("tarvo"));
    QCOMPARE(s.port, 7788);
    QCOMPARE(s.serviceUser, QStringLiteral("postgres"));
    // This is the value as stored. Where the server really listens is decided by
    // effectiveListenAddresses, which the next test checks.
    QCOMPARE(s.listenAddresses, QStringLiteral("*"));
    // Asked at midnight on purpose, because FEveryDay is 0 and the hour alone would match.
    QVERIFY(!BackupPlan::isDue(s, QDateTime(QDate(2026, 3, 15), QTime(0, 0))));
}

void TestBackupPlan::settingsDefaultsAndValues_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QList<int>>("schedule"); // type, day, week, month
    QTest::addColumn<QString>("backupFolder"); // relative to the program folder; "*" for an absolute /srv/bak/
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("listen"); // where the server listens

    // With the file present but empty, the schedule becomes daily at 12 and the backup folder is
    // the program folder itself, which the empty string in this row stands for.
    QTest::newRow("empty file: defaults")
        << QString() << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
        << "localhost";
    // Section and keys are written in another letter case than in the other rows and must still be
    // found. The folder gets its closing slash from the reader.
    QTest::newRow("weekly with folder") << "[backup]\nbackuptype=2\nEveryWeek=7\nbackuppath=/srv/bak\n"
                                        << QList<int> { 2, 12, 7, 1 } << "*"
                                        << "tarvo" << 7788 << "postgres"
                                        << "localhost";
    // ListenAddresses is absent, so its default "*" applies, and it takes effect because the file
    // sets a password of its own.
    QTest::newRow("installation settings")
        << "[Install]\nSaPassword=geheim 1\nServerPort=6543\nServiceUser=molte\n[Backup]\nBackupType=3\nEveryMonth=28\n"
        << QList<int> { 3, 12, 1, 28 } << QString() << "geheim 1" << 6543 << "molte"
        << "*";
    QTest::newRow("port out of range") << "[Install]\nServerPort=70000\n"
                                       << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
                                       << "localhost";
    QTest::newRow("relative backup folder") << "[Backup]\nbackuppath=bak\n"
                                            << QList<int> { 1, 12, 1, 1 } << "bak/"
                                            << "tarvo" << 7788 << "postgres"
                                            << "localhost";
    // Without a password of its own the built-in one is open to everyone:
    // the server stays on the loopback address, whatever ListenAddresses says.
    QTest::newRow("addresses with a password")
        << "[Install]\nSaPassword=x7!q\nListenAddresses=10.0.0.5\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "x7!q" << 7788 << "postgres"
        << "10.0.0.5";
    QTest::newRow("addresses without a password")
        << "[Install]\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
        << "localhost";
    // A key with an empty value counts as no password, so the built-in one applies and the server
    // stays on loopback.
    QTest::newRow("empty password") << "[Install]\nSaPassword=\nListenAddresses=*\n"
                                    << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
                                    << "localhost";
    // The built-in password is everyone's: as if none were set.
    QTest::newRow("the built-in password") << "[Install]\nSaPassword=tarvo\nListenAddresses=*\n"
                                           << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
                                           << "localhost";
    // The comparison with the built-in password minds letter case, so "Tarvo" counts as a password
    // of its own and opens the network.
    QTest::newRow("the built-in password in other letter case is a password")
        << "[Install]\nSaPassword=Tarvo\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "Tarvo" << 7788 << "postgres"
        << "*";
    // A refused password is not used in part: the built-in one takes its place, and with it comes
    // the loopback address.
    QTest::newRow("password beyond Latin-1 refused")
        << "[Install]\nSaPassword=密码123\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
        << "localhost";
    // Trailing comments are dropped from every value but the password, which
    // may hold ';': a password line that looks as if it carried a comment is
    // refused, so a comment never becomes a password that opens the network.
    QTest::newRow("comments after values")
        << "[Install]\nSaPassword=x7!q\nServerPort=6543 ; port\nListenAddresses=10.0.0.5\t; office\n"
           "ServiceUser=molte ; account\n[Backup]\nBackupType=2 ; weekly\nEveryWeek=7 ; Sunday\nbackuppath=bak ; here\n"
        << QList<int> { 2, 12, 7, 1 } << "bak/"
        << "x7!q" << 6543 << "molte"
        << "10.0.0.5";
    QTest::newRow("password with a comment refused")
        << "[Install]\nSaPassword=tarvo   ; default tarvo: loopback only\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
        << "localhost";
    QTest::newRow("password that is only a comment refused")
        << "[Install]\nSaPassword=   ; the desktops' login\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "tarvo" << 7788 << "postgres"
        << "localhost";
    // No blank stands before either ';', unlike in the two refused rows above, so the value does
    // not look like a comment and is kept whole, with its last ';'.
    QTest::newRow("password holding ';' kept")
        << "[Install]\nSaPassword=ab;c d;\nListenAddresses=*\n"
        << QList<int> { 1, 12, 1, 1 } << QString() << "ab;c d;" << 7788 << "postgres"
        << "*";
}

void TestBackupPlan::settingsDefaultsAndValues()
{
    QFETCH(QString, ini);
    QFETCH(QList<int>, schedule);
    QFETCH(QString, backupFolder);
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, listen);

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    touch(folder + QStringLiteral("setting.ini"), ini.toUtf8());
    const DbHostSettings s = readDbHostSettings(folder);
    QVERIFY(s.FileFound);
    QCOMPARE((QList<int> { s.FBackupType, s.FEveryDay, s.FEveryWeek, s.FEveryMonth }), schedule);
    // An empty backupFolder leaves `folder`, the program folder; "bak/" gives the folder below it.
    QCOMPARE(s.FBackupPath, backupFolder == QLatin1String("*") ? QStringLiteral("/srv/bak/") : folder + backupFolder);
    QCOMPARE(s.saPassword, password);
    QCOMPARE(s.port, port);
    QCOMPARE(s.serviceUser, user);
    QCOMPARE(effectiveListenAddresses(s), listen);
    QCOMPARE(s.saPasswordRefused, ini.contains(QStringLiteral("密码")));
    // The line break in the searched text matters: it leaves out the row "SaPassword=tarvo   ;
    // default ...", which is refused for its comment. Rows without a password line expect false
    // too, although they end up with the same password.
    QCOMPARE(s.saPasswordBuiltIn, ini.contains(QStringLiteral("SaPassword=tarvo\n")));
    // The expected value comes from the row's name, so a row whose password is refused for a
    // comment must end in "comment refused", and no other row may.
    QCOMPARE(s.saPasswordCommented, QByteArray(QTest::currentDataTag()).endsWith("comment refused"));
    // Only the port row expects a note. Refused passwords show in the flags above and leave the
    // notes empty.
    QCOMPARE(s.notes,
        QByteArray(QTest::currentDataTag()) == "port out of range"
            ? QStringList { "setting.ini: ServerPort=70000 is refused (a port is 1 to 65535); 7788 is used instead" }
            : QStringList());
}

// A refused number is replaced by its default and gives one note that names the key, the value as
// written, the reason and the replacement. A "%1" in a note stands for the temporary folder, which
// is known only when the test runs.
void TestBackupPlan::refusedBackupSettings_data()
{
    QTest::addColumn<QString>("backup"); // lines of section Backup
    QTest::addColumn<QList<int>>("schedule"); // type, day, week, month
    QTest::addColumn<bool>("programFolder"); // backups go to the program folder
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("monthly on day 0") << "BackupType=3\nEveryMonth=0" << QList<int> { 3, 12, 1, 1 } << true
                                      << QStringList { "setting.ini: EveryMonth=0 is refused (a day of the month is "
                                                       "1 to 31); 1 is used instead" };
    QTest::newRow("negative day of the month")
        << "BackupType=3\nEveryMonth=-5" << QList<int> { 3, 12, 1, 1 } << true
        << QStringList { "setting.ini: EveryMonth=-5 is refused (a day of the month is 1 to 31); 1 is used instead" };
    QTest::newRow("day 32") << "EveryMonth=32" << QList<int> { 1, 12, 1, 1 } << true
                            << QStringList { "setting.ini: EveryMonth=32 is refused (a day of the month is 1 to 31); 1 "
                                             "is used instead" };
    QTest::newRow("hour 24, weekday 8")
        << "EveryDay=24\nEveryWeek=8" << QList<int> { 1, 12, 1, 1 } << true
        << QStringList { "setting.ini: EveryDay=24 is refused (an hour is 0 to 23); 12 is used instead",
               "setting.ini: EveryWeek=8 is refused (a weekday is 1 Monday to 7 Sunday); 1 is used instead" };
    // The file names the weekday first, but the hour's note is expected first: the notes follow
    // the reader's order, not the file's. "noon" fails as a number, so its reason differs from
    // that of a number out of range.
    QTest::newRow("weekday 0, hour in words")
        << "EveryWeek=0\nEveryDay=noon" << QList<int> { 1, 12, 1, 1 } << true
        << QStringList { "setting.ini: EveryDay=noon is refused (not a number); 12 is used instead",
               "setting.ini: EveryWeek=0 is refused (a weekday is 1 Monday to 7 Sunday); 1 is used instead" };
    QTest::newRow("type in words") << "BackupType=daily" << QList<int> { 1, 12, 1, 1 } << true
                                   << QStringList { "setting.ini: BackupType=daily is refused (not a number); 1 "
                                                    "(daily) is used instead" };
    // Unlike the other refused values, 4 is kept and not replaced by 1. The note says that no
    // backups are taken, which agrees with isDue answering false for an unknown type.
    QTest::newRow("type 4: no backups, said") << "BackupType=4" << QList<int> { 4, 12, 1, 1 } << true
                                              << QStringList { "setting.ini: BackupType=4 is not 1 (daily), 2 "
                                                               "(weekly) or 3 (monthly): no backups are taken" };
    // The lowest hour and the highest weekday and day of the month are still valid, so they are
    // taken without a note.
    QTest::newRow("edges taken") << "BackupType=1\nEveryDay=0\nEveryWeek=7\nEveryMonth=31" << QList<int> { 1, 0, 7, 31 }
                                 << true << QStringList();
    // setting.ini is sure to exist as a plain file, since the test writes it into that folder
    // before reading.
    QTest::newRow("folder that is a file") << "backuppath=setting.ini" << QList<int> { 1, 12, 1, 1 } << true
                                           << QStringList { "setting.ini: backuppath=setting.ini is refused (not a "
                                                            "folder, nor one that can be made); the program folder "
                                                            "%1 is used instead" };
    QTest::newRow("folder below a file") << "backuppath=setting.ini/bak" << QList<int> { 1, 12, 1, 1 } << true
                                         << QStringList { "setting.ini: backuppath=setting.ini/bak is refused (not a "
                                                          "folder, nor one that can be made); the program folder %1 "
                                                          "is used instead" };
    // A folder that does not exist yet is accepted without a note as long as it can be made.
    QTest::newRow("folder still to be made")
        << "backuppath=bak/daily" << QList<int> { 1, 12, 1, 1 } << false << QStringList();
}

void TestBackupPlan::refusedBackupSettings()
{
    // What cannot be right is refused at start and said in the log, with
    // what is used instead: a monthly backup on day 0 would never be taken.
    QFETCH(QString, backup);
    QFETCH(QList<int>, schedule);
    QFETCH(bool, programFolder);
    QFETCH(QStringList, notes);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    touch(folder + QStringLiteral("setting.ini"), ("[Backup]\n" + backup + "\n").toUtf8());
    const DbHostSettings s = readDbHostSettings(folder);
    QCOMPARE((QList<int> { s.FBackupType, s.FEveryDay, s.FEveryWeek, s.FEveryMonth }), schedule);
    // For a row with false this shows only that the path is not the program folder; the exact path
    // is checked in settingsDefaultsAndValues.
    QCOMPARE(s.FBackupPath == folder, programFolder);
    // Changes this row's fetched copy. The folder is put in with its closing slash, as the reader
    // reports it; notes without "%1" stay as they are.
    for (QString& note : notes)
        note.replace(QStringLiteral("%1"), folder);
    QCOMPARE(s.notes, notes);
}

// The helper has the same name as the test slot, so it is called with its namespace; the bare name
// would find the member function.
void TestBackupPlan::readmeExample_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("commented"); // SaPassword's line carries a comment

    // The example of the README as it stands, and the one it showed before,
    // whose comments became part of the values.
    const QString example = dbhosttest::readmeExample();
    // The helper returns an empty string when README.md cannot be opened under SD_SOURCE_DIR or
    // has no indented [Install] block. Stopping here keeps an empty text from being tested as if
    // it were the example.
    QVERIFY(!example.isEmpty());
    QTest::newRow("the README's") << example << false;
    QTest::newRow("the README's before") << QStringLiteral(
        "[Install]\n"
        "SaPassword=<password of the desktops' login sa>   ; default tarvo: loopback only\n"
        "ListenAddresses=*                                 ; where the server listens (default every interface)\n"
        "ServiceUser=postgres                              ; account that runs the server\n"
        "[Backup]\n"
        "BackupType=1          ; 1 daily, 2 weekly, 3 monthly\n"
        "EveryDay=12           ; hour of the daily backup\n"
        "EveryWeek=1           ; 1 Monday .. 7 Sunday\n"
        "EveryMonth=1          ; day of the month\n"
        "backuppath=/var/backups/molte\n")
                                         << true;
}

void TestBackupPlan::readmeExample()
{
    // Copied as it stands, the README's example starts a server that only
    // this machine reaches, and every other value is read as meant.
    QFETCH(QString, ini);
    QFETCH(bool, commented);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    touch(folder + QStringLiteral("setting.ini"), ini.toUtf8());
    const DbHostSettings s = readDbHostSettings(folder);
    // In both rows the file must end up setting no password, whether or not its password line
    // carries a comment.
    QVERIFY(!s.saPasswordSet);
    QCOMPARE(s.saPasswordCommented, commented);
    QCOMPARE(s.saPassword, DbHostSettings::builtInPassword());
    QCOMPARE(effectiveListenAddresses(s), QStringLiteral("localhost"));
    // The stored value is still "*"; only the effective address is narrowed to localhost, because
    // no password is set.
    QCOMPARE(s.listenAddresses, QStringLiteral("*"));
    QCOMPARE(s.serviceUser, QStringLiteral("postgres"));
    QCOMPARE(s.port, 7788);
    QCOMPARE((QList<int> { s.FBackupType, s.FEveryDay, s.FEveryWeek, s.FEveryMonth }), (QList<int> { 1, 12, 1, 1 }));
    QCOMPARE(s.FBackupPath, QStringLiteral("/var/backups/molte/"));
    // A password refused for its comment is reported by saPasswordCommented alone, so even the
    // commented example gives no notes.
    QCOMPARE(s.notes, QStringList());
}

void TestBackupPlan::privateFolder()
{
    // Backup folders the service makes are its own (0700); a folder that was
    // there before is left as it is.
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    // QTemporaryDir makes its folder for the owner only. With 0755 the check further down can tell
    // a folder left alone from one that was set to 0700.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QString error;
    QVERIFY2(BackupPlan::makeFolder(base + QStringLiteral("bak/daily/"), &error), qPrintable(error));
    // Neither level existed before the call, so the folder in between must be private too, not
    // just the last one.
    QCOMPARE(fileModeBits(base + QStringLiteral("bak")), 0700);
    QCOMPARE(fileModeBits(base + QStringLiteral("bak/daily")), 0700);
    QCOMPARE(fileModeBits(dir.path()), 0755);
    // Asking again for a folder that is already there succeeds, here without the closing slash.
    QVERIFY(BackupPlan::makeFolder(base + QStringLiteral("bak/daily"), &error));
    touch(base + QStringLiteral("file"), "x");
    // A plain file stands where the parent folder should be, so the folder cannot be made; the
    // call must return false and fill in the error text.
    QVERIFY(!BackupPlan::makeFolder(base + QStringLiteral("file/sub"), &error));
    QVERIFY(!error.isEmpty());
}

// The result ends in exactly one slash in each row, which lets file names be appended directly.
// Relative values are taken from the program folder, not from the current directory.
void TestBackupPlan::backupPath_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << "/opt/molte/";
    QTest::newRow("absolute without slash") << "/srv/bak"
                                            << "/srv/bak/";
    QTest::newRow("absolute with slash") << "/srv/bak/"
                                         << "/srv/bak/";
    QTest::newRow("relative") << "bak"
                              << "/opt/molte/bak/";
    // Blanks are cut before the path is judged; otherwise the leading ones would make it look
    // relative.
    QTest::newRow("blanks around") << "  /srv/bak  "
                                   << "/srv/bak/";
}

void TestBackupPlan::backupPath()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(normalisedBackupPath(value, QStringLiteral("/opt/molte/")), expected);
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc file has to be included
// below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestBackupPlan)
#include "tst_backupplan.moc"
