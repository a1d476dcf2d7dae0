/*
 * Checks the MD5 and DES helpers, the hex pair parser and the loading of the install settings
 * against fixed values. A slot with a partner ending in _data runs once for each row of that
 * partner's table and fetches the columns by name. The helpers report bad input by throwing
 * AppError, which errorOf turns into a string that can be compared. The settings test points the
 * process-wide program folder at a temporary directory, so it has to set the folder before loading
 * and reset it at the end.
 */
#include "core/DesEx.h"
#include "core/Errors.h"
#include "core/InstallSettings.h"
#include "core/MD5Ex.h"
#include "core/Utils.h"
#include "platform/AppPaths.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString kDefaultKey = QStringLiteral("72956027");

// Runs the action and returns the message of the AppError it throws, or an empty string when it
// throws nothing. Other exceptions pass through and end the test.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}
} // namespace

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("ascii") << "admin"
                               << "21232F297A57A5A743894A0E4A801FC3";
        QTest::newRow("rfc 1321 abc") << "abc"
                                      << "900150983CD24FB0D6963F7D28E17F72";
        // The digest of the GBK bytes C3 DC C2 EB, not of the UTF-8 bytes.
        QTest::newRow("chinese as GBK") << QStringLiteral("密码") << "D2293E30F0C964C5F6242486AA8A483C";
    }

    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The comparison is case-sensitive, so the digest has to come in upper case. Its 16 bytes
        // make 32 digits.
        QCOMPARE(MD5Hex(text), digest);
        QCOMPARE(MD5Hex(text).size(), 32);
    }

    void md5Incremental()
    {
        // Fed in parts across the 64-byte block boundary, the digest is the
        // digest of the whole.
        const QByteArray data = QByteArray(200, 'x') + "tail";
        MD5Context context;
        MD5Init(context);
        MD5Update(context, data.constData(), 63);
        // The first part leaves the block one byte short. These 141 bytes complete it, fill two
        // more blocks and leave 12 bytes for MD5Final: 204 = 3 * 64 + 12.
        MD5Update(context, data.constData() + 63, data.size() - 63);
        QCOMPARE(MD5DigestToHex(MD5Final(context)), MD5DigestToHex(MD5OfBuffer(data.constData(), data.size())));

        // A stream keeps its position; a file is digested whole.
        QBuffer buffer;
        buffer.setData(data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.seek(10);
        // The buffer stands at 10, yet the digest must cover the bytes before that position too.
        QCOMPARE(MD5OfStream(buffer), MD5OfAnsiString(data));
        QCOMPARE(buffer.pos(), qint64(10));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Pushes QFile's own buffer out to the file; the digest below reads through another handle
        // and would miss bytes still held here.
        file.flush();
        // Another writer keeps the file open while it is digested.
        QCOMPARE(MD5OfFile(path), MD5OfAnsiString(data));
        file.close();
        QVERIFY(!errorOf([&] { MD5OfFile(dir.filePath(QStringLiteral("missing"))); }).isEmpty());
    }

    void desEncrypt_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hex");
        QTest::newRow("one block") << "12345678" << kDefaultKey << "71a87d778747fe97";
        QTest::newRow("padded block") << "abc" << kDefaultKey << "0cf2f72a40e9cf4d";
        QTest::newRow("empty") << "" << kDefaultKey << "";
        QTest::newRow("empty key is a weak key") << "sa123456"
                                                 << ""
                                                 << "2d9c67f1a16320bf";
        QTest::newRow("key past 8 characters ignored") << "12345678"
                                                       << "72956027xyz"
                                                       << "71a87d778747fe97";
    }

    void desEncrypt()
    {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(QString, hex);
        QCOMPARE(DesEncryptHex(plain, key), hex);
        // Decrypting has to drop the padding again, and it takes hex digits of either case.
        QCOMPARE(DesDecryptHex(hex, key), plain);
        QCOMPARE(DesDecryptHex(hex.toUpper(), key), plain);
    }

    void desRoundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("hexLength");
        // Each block of 8 bytes gives 16 digits. Eight characters fill one block exactly and get
        // no extra one; the ninth starts a second block, hence 32.
        QTest::newRow("8 characters") << "p@ss w0r" << 16;
        QTest::newRow("9 characters") << "p@ss w0rd" << 32;
        QTest::newRow("16 characters") << "0123456789abcdef" << 32;
        QTest::newRow("one character") << "x" << 16;
        // Eight characters at one byte each fit one block. As UTF-8 they would be 10 bytes and
        // give 32 digits.
        QTest::newRow("latin-1") << QStringLiteral("pässwört") << 16;
    }

    void desRoundTrip()
    {
        QFETCH(QString, plain);
        QFETCH(int, hexLength);
        const QString hex = DesEncryptHex(plain, kDefaultKey);
        QCOMPARE(hex.size(), hexLength);
        QCOMPARE(hex, hex.toLower());
        QCOMPARE(DesDecryptHex(hex, kDefaultKey), plain);
        // A wrong key has to give some other text, not an exception, which would end the test
        // here.
        QVERIFY(DesDecryptHex(hex, QStringLiteral("other")) != plain);
    }

    void desKeepsText_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ascii") << QStringLiteral("p@ss w0rd") << true;
        QTest::newRow("latin-1") << QStringLiteral("pässwört\u00ff") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("chinese") << QStringLiteral("密码123") << false;
        QTest::newRow("one character past latin-1") << QStringLiteral("abc\u0100") << false;
        QTest::newRow("outside the basic plane") << QStringLiteral("pw\U0001F600") << false;
    }

    void desKeepsText()
    {
        // A text the check lets through comes back from the cipher as it
        // went in; one it refuses would not.
        QFETCH(QString, plain);
        QFETCH(bool, kept);
        QCOMPARE(DesKeepsText(plain), kept);
        // The equality itself is compared with kept, so a refused text must really come back
        // changed.
        if (!plain.isEmpty())
            QCOMPARE(DesDecryptHex(DesEncryptHex(plain, kDefaultKey), kDefaultKey) == plain, kept);
    }

    // Example for the first check: 0x4161 has the low byte 0x61, which is the letter a.
    void desEdges()
    {
        // Characters above 255 lose their high byte.
        QCOMPARE(DesEncryptHex(QString(QChar(0x4161)), kDefaultKey), DesEncryptHex(QStringLiteral("a"), kDefaultKey));
        // An odd last digit is ignored; a value under 16 digits is empty.
        QCOMPARE(DesDecryptHex(QStringLiteral("71a87d778747fe97f"), kDefaultKey), QStringLiteral("12345678"));
        // Valid digits, but just 8 of them, so there is no whole block to decrypt.
        QCOMPARE(DesDecryptHex(kDefaultKey, kDefaultKey), QString());
        QCOMPARE(DesDecryptHex(QString(), kDefaultKey), QString());
        QCOMPARE(errorOf([] { DesEncryptString(QStringLiteral("ab") + QChar(0), kDefaultKey); }),
            QStringLiteral("Error: the last char is NULL char."));
    }

    void desBadHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::newRow("letters") << "zz";
        // Has the full 16 digits with a bad one at the very end, so checking the length or the
        // first pair is not enough.
        QTest::newRow("inside a valid value") << "71a87d778747fe9g";
        QTest::newRow("blank") << "71 87d778747fe97";
        // Under 16 digits and still an error: the digits are checked even where a valid value of
        // that length would give an empty text. Lenient number parsing would accept the sign.
        QTest::newRow("sign") << "-1";
    }

    void desBadHex()
    {
        QFETCH(QString, hex);
        QCOMPARE(errorOf([&] { DesDecryptHex(hex, kDefaultKey); }), QStringLiteral("Error: not a Hex String"));
    }

    void hexPairToByte()
    {
        QCOMPARE(HexPairToByte(QStringLiteral("ff")), 255);
        QCOMPARE(HexPairToByte(QStringLiteral("0A")), 10);
        QCOMPARE(HexPairToByte(QString()), 0);
        // Number parsers often take 0x as a prefix; here x is just a character that is no hex
        // digit.
        QCOMPARE(errorOf([] { HexPairToByte(QStringLiteral("0x")); }), QStringLiteral("Error: not a Hex String"));
    }

    void installSettings()
    {
        QTemporaryDir dir;
        platform::setProgramFolder(dir.path());
        // No file: the shipped defaults.
        InstallSettings settings = LoadInstallSettings();
        QCOMPARE(settings.DesKey, QStringLiteral("72956027"));
        QCOMPARE(settings.SaPassword, QStringLiteral("tarvo"));
        QCOMPARE(settings.AdminAccount, QStringLiteral("admin"));

        QFile ini(dir.filePath(QStringLiteral("setting.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[system]\r\nusername=sa\r\n[install]\r\ndeskey=abcdefgh\r\nAdminAccount=管理员\r\nSaPassword=\r\n");
        // Closing writes the buffered text to disk before the settings are loaded again.
        ini.close();
        settings = LoadInstallSettings();
        QCOMPARE(settings.DesKey, QStringLiteral("abcdefgh"));
        QCOMPARE(settings.AdminAccount, QStringLiteral("管理员"));
        QCOMPARE(settings.SaPassword, QStringLiteral("tarvo")); // blank keeps the default
        platform::setProgramFolder({});
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
