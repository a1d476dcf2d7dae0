// INI files with the semantics setting.ini and gridfile.ini were written for.
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray file = "; comment\r\n[system]\r\nservername = 192.168.1.5,7788 \r\nusername=sa\r\n"
                                "path=C:\\data\\x=1\r\n[Backup]\r\nEveryDay=02:00\r\n";
        QTest::newRow("host,port kept whole") << file << "system" << "servername" << "192.168.1.5,7788";
        QTest::newRow("case of names") << file << "SYSTEM" << "UserName" << "sa";
        QTest::newRow("backslashes and =") << file << "system" << "path" << "C:\\data\\x=1";
        QTest::newRow("other section") << file << "backup" << "everyday" << "02:00";
        QTest::newRow("missing key") << file << "system" << "password" << "<def>";
        QTest::newRow("missing section") << file << "nope" << "username" << "<def>";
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
        f.close();
        platform::IniFile ini(path);
        QVERIFY(ini.exists());
        QCOMPARE(ini.readString(section, key, QStringLiteral("<def>")), expected);
    }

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
        QVERIFY(ini.writeString(QStringLiteral("SYSTEM"), QStringLiteral("password"), QStringLiteral("ab12")));
        QVERIFY(ini.writeString(QStringLiteral("system"), QStringLiteral("UserName"), QStringLiteral("boss")));
        QVERIFY(ini.writeInteger(QStringLiteral("new"), QStringLiteral("n"), 5));

        platform::IniFile again(path);
        QCOMPARE(again.readString(QStringLiteral("system"), QStringLiteral("username")), QStringLiteral("boss"));
        QCOMPARE(again.readString(QStringLiteral("system"), QStringLiteral("password")), QStringLiteral("ab12"));
        QCOMPARE(again.readInteger(QStringLiteral("backup"), QStringLiteral("backuptype"), 0), 1);
        QCOMPARE(again.readInteger(QStringLiteral("new"), QStringLiteral("n"), 0), 5);
        QCOMPARE(again.sections(), (QStringList{QStringLiteral("system"), QStringLiteral("Backup"), QStringLiteral("new")}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("; keep me\r\n[system]\r\nusername=boss\r\npassword=ab12\r\n\r\n[Backup]"));

        QVERIFY(again.deleteKey(QStringLiteral("system"), QStringLiteral("password")));
        QVERIFY(!platform::IniFile(path).valueExists(QStringLiteral("system"), QStringLiteral("password")));
    }

    void ownerOnly()
    {
        // A file holding a secret is written 0600: when it is new, and when
        // an existing file that others could read is written again.
        QTemporaryDir dir;
        const auto bits = [](const QString& path) {
            struct stat st {
            };
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
        platform::IniFile ini(fresh);
        ini.setOwnerOnly(true);
        QVERIFY(ini.writeString(QStringLiteral("system"), QStringLiteral("password"), QStringLiteral("ab12")));
        QCOMPARE(bits(fresh), 0600);

        const QString open = dir.filePath(QStringLiteral("open.ini"));
        {
            QFile f(open);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[system]\r\nusername=sa\r\n");
        }
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0644) == 0);
        platform::IniFile existing(open);
        existing.setOwnerOnly(true);
        QVERIFY(existing.writeString(QStringLiteral("system"), QStringLiteral("password"), QStringLiteral("ab12")));
        QCOMPARE(bits(open), 0600);
        QCOMPARE(platform::IniFile(open).readString(QStringLiteral("system"), QStringLiteral("username")),
            QStringLiteral("sa"));

        // Other files keep what they had.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0644) == 0);
        platform::IniFile plain(open);
        QVERIFY(plain.writeString(QStringLiteral("system"), QStringLiteral("x"), QStringLiteral("1")));
        QCOMPARE(bits(open), 0644);
    }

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

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
