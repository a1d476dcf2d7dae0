// INI files with the semantics setting.ini and gridfile.ini were written for.
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/support/FileMode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Checks IniFile against real files in a temporary folder, one folder per test run. Most tests
// write the file's bytes directly, read them through IniFile, change something through it, and
// then open the same path with a second object, so that what is compared comes from the disk and
// not from the first object's memory. Together they fix the rules for names in any letter case,
// defaults, comments after a value, file permissions, empty keys and repeated sections.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Holds blanks around "=" and after the value, a comment line, and a value with its own
        // "=", so that the rows below can share one file.
        const QByteArray file = "; comment\r\n[system]\r\nservername = 192.168.1.5,7788 \r\nusername=sa\r\n"
                                "path=C:\\data\\x=1\r\n[Backup]\r\nEveryDay=02:00\r\n";
        // The comma does not split the value into a list, and the blanks around it are cut.
        QTest::newRow("host,port kept whole") << file << "system" << "servername" << "192.168.1.5,7788";
        QTest::newRow("case of names") << file << "SYSTEM" << "UserName" << "sa";
        // Only the first "=" separates key from value, and the backslashes are no escapes, so the
        // path comes back as written.
        QTest::newRow("backslashes and =") << file << "system" << "path" << "C:\\data\\x=1";
        QTest::newRow("other section") << file << "backup" << "everyday" << "02:00";
        // No value in the file equals <def>, so seeing it proves that the default was returned.
        QTest::newRow("missing key") << file << "system" << "password" << "<def>";
        QTest::newRow("missing section") << file << "nope" << "username" << "<def>";
        // The value is stored in the ANSI bytes and not in UTF-8, and still has to be read as the
        // same text.
        QTest::newRow("gbk value") << QByteArray("[s]\nname=") + platform::toAnsi(QStringLiteral("公司")) << "s"
                                   << "name" << QStringLiteral("公司");
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setting.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the bytes to the disk before IniFile opens the path.
        f.close();
        platform::IniFile ini(path);
        QVERIFY(ini.exists());
        QCOMPARE(ini.readString(section, key, QStringLiteral("<def>")), expected);
    }

    void trailingComment_data()
    {
        // One line of text is read in three ways: readString gives it whole, readValue ends at a
        // ";" that has a blank or tab before it, and readInteger wants a number in what is left.
        QTest::addColumn<QString>("line"); // the entry's text after "k="
        QTest::addColumn<QString>("whole"); // readString
        QTest::addColumn<QString>("value"); // readValue
        QTest::addColumn<int>("number"); // readInteger, 0 when there is none

        QTest::newRow("none") << "12"
                              << "12"
                              << "12" << 12;
        QTest::newRow("after blanks") << "12    ; hour"
                                      << "12    ; hour"
                                      << "12" << 12;
        QTest::newRow("after a tab") << "7\t;Sunday"
                                     << "7\t;Sunday"
                                     << "7" << 7;
        // The blanks after "=" are cut first, so the text starts with ";" and the value is empty.
        // It is still a present entry: readValue must give "" here and not its default.
        QTest::newRow("only a comment") << "   ; nothing yet"
                                        << "; nothing yet"
                                        << "" << 0;
        // The first ";" follows a letter and belongs to the value; the second follows a blank and
        // starts the comment.
        QTest::newRow("';' inside a word stays") << "ab;cd ;x"
                                                 << "ab;cd ;x"
                                                 << "ab;cd" << 0;
        // With no blank before the ";" the text stays "1;2", which is no number, so the default 0
        // comes back and not the leading 1.
        QTest::newRow("';' inside a number") << "1;2"
                                             << "1;2"
                                             << "1;2" << 0;
        QTest::newRow("host with a comment") << "dbserver,7788 ; office"
                                             << "dbserver,7788 ; office"
                                             << "dbserver,7788" << 0;
    }
    void trailingComment()
    {
        // Values whose kind never holds "; " may carry a comment after them;
        // the whole text stays readable for those that may.
        QFETCH(QString, line);
        QFETCH(QString, whole);
        QFETCH(QString, value);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setting.ini"));
        {
            // The inner block ends the QFile's life, which closes and flushes it before the file
            // is read.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[s]\nk=" + line.toUtf8() + "\n");
        }
        const platform::IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("s"), QStringLiteral("k")), whole);
        QCOMPARE(ini.readValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("<def>")), value);
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 0), number);
        QCOMPARE(ini.readValue(QStringLiteral("s"), QStringLiteral("missing"), QStringLiteral("<def>")),
            QStringLiteral("<def>"));
    }

    // A write must touch its own entry and nothing else: comments, blank lines, the order of
    // sections and the spelling of existing names stay as they were.
    void writeKeepsTheRest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setting.ini"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("; keep me\r\n[system]\r\nusername=sa\r\n\r\n[Backup]\r\nBackupType=1\r\n");
        }
        platform::IniFile ini(path);
        // The new key goes after the last entry of [system], before the blank line that sets off
        // the next section, although the section was named in capitals.
        QVERIFY(ini.writeString(QStringLiteral("SYSTEM"), QStringLiteral("password"), QStringLiteral("ab12")));
        // Replaces the value in place. The key keeps the spelling it has in the file, so the line
        // becomes username=boss.
        QVERIFY(ini.writeString(QStringLiteral("system"), QStringLiteral("UserName"), QStringLiteral("boss")));
        QVERIFY(ini.writeInteger(QStringLiteral("new"), QStringLiteral("n"), 5));

        platform::IniFile again(path);
        QCOMPARE(again.readString(QStringLiteral("system"), QStringLiteral("username")), QStringLiteral("boss"));
        QCOMPARE(again.readString(QStringLiteral("system"), QStringLiteral("password")), QStringLiteral("ab12"));
        QCOMPARE(again.readInteger(QStringLiteral("backup"), QStringLiteral("backuptype"), 0), 1);
        QCOMPARE(again.readInteger(QStringLiteral("new"), QStringLiteral("n"), 0), 5);
        // Existing sections keep their place and their spelling, and the one created by the write
        // comes last.
        QCOMPARE(again.sections(), (QStringList{QStringLiteral("system"), QStringLiteral("Backup"), QStringLiteral("new")}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("; keep me\r\n[system]\r\nusername=boss\r\npassword=ab12\r\n\r\n[Backup]"));

        QVERIFY(again.deleteKey(QStringLiteral("system"), QStringLiteral("password")));
        // Read through a new object, so the deletion must have reached the file.
        QVERIFY(!platform::IniFile(path).valueExists(QStringLiteral("system"), QStringLiteral("password")));
    }

    void ownerOnly()
    {
        // A file holding a secret is written 0600: when it is new, and when
        // an existing file that others could read is written again.
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
        platform::IniFile ini(fresh);
        ini.setOwnerOnly(true);
        QVERIFY(ini.writeString(QStringLiteral("system"), QStringLiteral("password"), QStringLiteral("ab12")));
        QCOMPARE(fileModeBits(fresh), 0600);

        const QString open = dir.filePath(QStringLiteral("open.ini"));
        {
            QFile f(open);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[system]\r\nusername=sa\r\n");
        }
        // The mode of a new file depends on the umask, so 0644 is set explicitly to have a known
        // start.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0644) == 0);
        platform::IniFile existing(open);
        existing.setOwnerOnly(true);
        QVERIFY(existing.writeString(QStringLiteral("system"), QStringLiteral("password"), QStringLiteral("ab12")));
        QCOMPARE(fileModeBits(open), 0600);
        // Tightening the mode must not cost the file its earlier content.
        QCOMPARE(platform::IniFile(open).readString(QStringLiteral("system"), QStringLiteral("username")),
            QStringLiteral("sa"));

        // Other files keep what they had.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0644) == 0);
        // Without setOwnerOnly the write leaves the mode at 0644, so the restriction belongs to
        // the object and not to the path it once wrote.
        platform::IniFile plain(open);
        QVERIFY(plain.writeString(QStringLiteral("system"), QStringLiteral("x"), QStringLiteral("1")));
        QCOMPARE(fileModeBits(open), 0644);
    }

    // An entry may have an empty key ("=value"), as the Windows profile
    // functions write and read it; it must survive being read back and
    // written again.
    void emptyKey_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content tells the test to create the file through IniFile itself instead of
        // writing bytes.
        QTest::newRow("written by us") << QByteArray();
        QTest::newRow("in the file") << QByteArray("[grid]\r\n=first\r\nwidth=80\r\n");
        // With the blanks cut, the key is empty and the value is "first", the same as in the row
        // above.
        QTest::newRow("blanks around") << QByteArray("[grid]\r\n  =  first\r\nwidth=80\r\n");
    }
    void emptyKey()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gridfile.ini"));
        const QString grid = QStringLiteral("grid");
        if (content.isEmpty()) {
            platform::IniFile ini(path);
            // An empty name is a key like any other here, not a request for the whole section.
            QVERIFY(ini.writeString(grid, QString(), QStringLiteral("first")));
            QVERIFY(ini.writeString(grid, QStringLiteral("width"), QStringLiteral("80")));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        platform::IniFile ini(path);
        QVERIFY(ini.valueExists(grid, QString()));
        QCOMPARE(ini.readString(grid, QString()), QStringLiteral("first"));
        // The empty key is listed, and in its place in the file, before width.
        QCOMPARE(ini.keys(grid), (QStringList { QString(), QStringLiteral("width") }));

        // Written again: the entry is replaced, not duplicated, and still there after the next load.
        QVERIFY(ini.writeString(grid, QString(), QStringLiteral("second")));
        QVERIFY(ini.writeString(grid, QStringLiteral("height"), QStringLiteral("20")));
        platform::IniFile again(path);
        QCOMPARE(again.readString(grid, QString()), QStringLiteral("second"));
        // Still three entries in order: a second line for the empty key would show up here as a
        // fourth.
        QCOMPARE(again.keys(grid), (QStringList { QString(), QStringLiteral("width"), QStringLiteral("height") }));
        QVERIFY(again.deleteKey(grid, QString()));
        QVERIFY(!platform::IniFile(path).valueExists(grid, QString()));
        // Deleting the empty key takes that one entry and leaves the rest of the section.
        QCOMPARE(platform::IniFile(path).readString(grid, QStringLiteral("width")), QStringLiteral("80"));
    }

    // Many sections (gridfile.ini keeps one per grid and user): each is found by
    // its name in any letter case, a repeated header adds to the first one, and
    // erasing one leaves the others reachable.
    void manySections()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gridfile.ini"));
        QByteArray content;
        const int count = 5000;
        for (int i = 0; i < count; ++i)
            content += "[Grid" + QByteArray::number(i) + "]\r\nwidth=" + QByteArray::number(i) + "\r\n";
        // A second header for Grid7 in another spelling. Its height must be found next to the
        // width from the first header, and the number of sections stays 5000.
        content += "[GRID7]\r\nheight=70\r\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        platform::IniFile ini(path);
        QCOMPARE(ini.sections().size(), count);
        // Takes every 97th section, 0 to 4947, as a sample, with section and key in another letter
        // case than in the file.
        for (int i = 0; i < count; i += 97)
            QCOMPARE(ini.readInteger(QStringLiteral("grid%1").arg(i), QStringLiteral("WIDTH"), -1), i);
        QCOMPARE(ini.readInteger(QStringLiteral("Grid7"), QStringLiteral("height"), -1), 70);
        QVERIFY(ini.eraseSection(QStringLiteral("GRID3")));
        QVERIFY(!ini.sectionExists(QStringLiteral("grid3")));
        // The last of the original sections: its place moves when Grid3 goes, so a lookup by an
        // outdated position would miss it.
        QCOMPARE(ini.readInteger(QStringLiteral("grid4999"), QStringLiteral("width"), -1), 4999);
        // An erased name can be used again. It counts as new, so it goes to the end and takes the
        // spelling given now.
        QVERIFY(ini.writeInteger(QStringLiteral("grid3"), QStringLiteral("width"), 33));
        QCOMPARE(ini.sections().last(), QStringLiteral("grid3"));
        platform::IniFile again(path);
        // 5000 less the erased section plus the one written again, counted afresh from the file.
        QCOMPARE(again.sections().size(), count);
        QCOMPARE(again.readInteger(QStringLiteral("grid3"), QStringLiteral("width"), -1), 33);
        QCOMPARE(again.readInteger(QStringLiteral("grid4"), QStringLiteral("width"), -1), 4);
    }

    // Reading without a file is no error and gives the defaults. Writing into a folder that does
    // not exist fails: the missing folders are not created, the call returns false, and
    // lastError() has a text for it.
    void missingFile()
    {
        QTemporaryDir dir;
        platform::IniFile ini(dir.filePath(QStringLiteral("none.ini")));
        QVERIFY(!ini.exists());
        QCOMPARE(ini.readString(QStringLiteral("system"), QStringLiteral("servername"), QStringLiteral(".")),
                 QStringLiteral("."));
        platform::IniFile readOnly(dir.filePath(QStringLiteral("no/folder/x.ini")));
        QVERIFY(!readOnly.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
        QVERIFY(!readOnly.lastError().isEmpty());
    }
};

// Files and text need no windows, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
