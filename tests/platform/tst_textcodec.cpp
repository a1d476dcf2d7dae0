// The encoding of the text files the system writes and reads back: which
// encoding a file is read in, and that whatever is written reads back.
#include "platform/TextCodec.h"

#include <QTest>

namespace
{
// Expected bytes come from Qt's own converter, not from the platform functions under test. GB18030
// is named by string because it has no value in Qt's encoding enum.
QByteArray gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    // encode() gives a lazy result tied to the encoder, so it has to become a QByteArray here,
    // while the encoder still lives.
    return encoder.encode(text);
}

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

/// The text read back in pieces of `piece` bytes, as the CSV reader does.
std::optional<QString> decodeInPieces(const QByteArray& bytes, qsizetype piece)
{
    // Two passes over the same bytes: the guess must have seen all of them before choice() is
    // asked, and only then does the decoder start again from the first byte. With no bytes neither
    // loop runs, and an empty input still gets a choice and a finish().
    platform::FileEncodingGuess guess;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        guess.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    const platform::FileEncodingChoice choice = guess.choice();
    if (!choice.readable)
        return std::nullopt;
    platform::FileTextDecoder decoder(choice);
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        text += decoder.decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    // A piece may end inside a character: with pieces of 1, both bytes of a GBK character arrive
    // in separate calls. finish() adds what is still due after the last piece.
    return text + decoder.finish();
}
} // namespace

// Each test runs once per row of its _data function. choice() goes from given bytes to text or to
// a refusal; roundTrip() goes from text to bytes and back, and also pins which encoding was
// written.
class TestTextCodec : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("expected");
        const QString stock = QStringLiteral("型号,数量,备注\r\nLM358,100,现货 原装\r\n");
        QTest::newRow("gbk") << gbk(stock) << true << stock;
        // GBK bytes that are valid UTF-8 too (Cyrillic and Hebrew letters).
        QTest::newRow("gbk that is valid utf-8") << gbk(QStringLiteral("原装")) << true << QStringLiteral("原装");
        // 原装 is D4 AD D7 B0 in GBK, which as UTF-8 would be U+052D and U+05F0. Here those bytes
        // stand between ASCII fields, and GBK must still win.
        QTest::newRow("gbk that is valid utf-8 in a row")
            << gbk(QStringLiteral("LM358,原装,10\r\n")) << true << QStringLiteral("LM358,原装,10\r\n");
        QTest::newRow("utf-8 without bom") << stock.toUtf8() << true << stock;
        // The opposite tie: E5 9E 8B E5 8F B7 2C also splits into well-formed GBK pairs (E59E,
        // 8BE5, 8FB7) and a comma, yet must be read as UTF-8.
        QTest::newRow("utf-8 short") << QStringLiteral("型号,").toUtf8() << true << QStringLiteral("型号,");
        QTest::newRow("utf-8 euro") << QStringLiteral("€,1").toUtf8() << true << QStringLiteral("€,1");
        QTest::newRow("utf-8 emoji") << QStringLiteral("备注😀").toUtf8() << true << QStringLiteral("备注😀");
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("原装").toUtf8() << true
                                        << QStringLiteral("原装");
        // The size is doubled because QByteArray counts bytes and utf16() points to 16-bit units.
        // Those are in the host's byte order, so the FF FE mark fits a little-endian host.
        QTest::newRow("utf-16 with bom") << QByteArray("\xFF\xFE")
                + QByteArray(reinterpret_cast<const char*>(stock.utf16()), stock.size() * 2)
                                         << true << stock;
        QTest::newRow("gb18030 with bom")
            << QByteArray("\x84\x31\x95\x33") + gb18030(QStringLiteral("€😀")) << true << QStringLiteral("€😀");
        QTest::newRow("gb18030 four-byte") << gb18030(QStringLiteral("型号😀,€")) << true << QStringLiteral("型号😀,€");
        // A single 80 byte is the euro sign in the Windows Chinese code page; it starts no
        // character in GB18030 or UTF-8.
        QTest::newRow("windows euro") << QByteArray("\x80,") + gbk(QStringLiteral("现货")) << true
                                      << QStringLiteral("€,现货");
        QTest::newRow("ascii") << QByteArray("LM358,100\r\n") << true << QStringLiteral("LM358,100\r\n");
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("neither") << QByteArray("LM358,\xFF\xFE\xFD,1\r\n") << false << QString();
        // A byte order mark names the encoding the rest must be valid in.
        QTest::newRow("utf-8 bom, invalid after it") << QByteArray("\xEF\xBB\xBF\xAB\xBF,1") << false << QString();
        QTest::newRow("utf-16 bom, odd length") << QByteArray("\xFF\xFE\x41\x00\x42") << false << QString();
        QTest::newRow("gb18030 bom, invalid after it") << QByteArray("\x84\x31\x95\x33\xFF") << false << QString();
        // ED A0 80 would be U+D800, which UTF-8 does not allow. The literal is cut before A and B
        // because both are hex digits and would be taken into the escape in front of them.
        QTest::newRow("utf-8 bom, encoded surrogate") << QByteArray("\xEF\xBB\xBF"
                                                                    "A\xED\xA0\x80"
                                                                    "B")
                                                      << false << QString();
        // C0 AF is a two-byte spelling of 2F, the slash, which must be written as one byte.
        QTest::newRow("utf-8 bom, overlong") << QByteArray("\xEF\xBB\xBF\xC0\xAF") << false << QString();
        // E5 9E are the first two of the three bytes of 型 (E5 9E 8B).
        QTest::newRow("utf-8 bom, cut short") << QByteArray("\xEF\xBB\xBF\xE5\x9E") << false << QString();
        // UTF-16: a surrogate must have its other half.
        QTest::newRow("utf-16le, lone high surrogate")
            << QByteArray("\xFF\xFE\x00\xD8S\x00U\x00R\x00R\x00", 12) << false << QString();
        // The length is given because the literal holds zero bytes, where QByteArray would
        // otherwise stop. After the mark come S, the unpaired DC00 and U.
        QTest::newRow("utf-16le, lone low surrogate")
            << QByteArray("\xFF\xFES\x00\x00\xDCU\x00", 8) << false << QString();
        QTest::newRow("utf-16le, high surrogate at the end")
            << QByteArray("\xFF\xFES\x00\x3D\xD8", 6) << false << QString();
        // The second D83D does pair with DE00; the fault is the first one, followed by another
        // high half.
        QTest::newRow("utf-16be, two high surrogates")
            << QByteArray("\xFE\xFF\xD8\x3D\xD8\x3D\xDE\x00", 8) << false << QString();
        // D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The A is a literal of its own so
        // that it does not join the \x00 escape.
        QTest::newRow("utf-16be, pair") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\x00"
                                                      "A",
            8) << true << QStringLiteral("😀A");
        // C4 E3 is a whole GBK character but D6 lacks its second byte; as UTF-8, C4 cannot be
        // followed by E3.
        QTest::newRow("cut gbk and invalid utf-8") << QByteArray("\xC4\xE3\xD6") << false << QString();
    }
    void choice()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, expected);
        // Pieces of 1, 2 and 3 bytes cut marks and characters at different places; 1 << 20 is
        // longer than any row, so it feeds everything at once. The result must not depend on the
        // cut.
        for (const qsizetype piece : { qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1) << 20 }) {
            const std::optional<QString> text = decodeInPieces(bytes, piece);
            // QCOMPARE leaves the test on a mismatch, so the text is dereferenced only when there
            // is one.
            QCOMPARE(text.has_value(), readable);
            if (readable)
                QCOMPARE(*text, expected);
        }
        const std::optional<QString> whole = platform::decodeFileText(bytes);
        QCOMPARE(whole.has_value(), readable);
        if (readable)
            QCOMPARE(*whole, expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gb18030");
        QTest::newRow("cjk") << QStringLiteral("型号,生产厂商,封装\r\n原装,现货\r\n") << true;
        QTest::newRow("euro") << QStringLiteral("单价 €12.5") << true;
        QTest::newRow("yen") << QStringLiteral("¥100") << true;
        QTest::newRow("wave dash") << QStringLiteral("1〜5") << true;
        QTest::newRow("emoji") << QStringLiteral("好评👍😀") << true;
        QTest::newRow("latin") << QStringLiteral("Müller, Ølen") << true;
        QTest::newRow("ascii") << QStringLiteral("LM358,100\r\n") << true;
        // GB18030 bytes of these read as UTF-8 Chinese ("型号", the UTF-8
        // byte order mark): written as UTF-8 after a byte order mark instead.
        QTest::newRow("mojibake of utf-8")
            << QString(QStringDecoder("GB18030").decode(QStringLiteral("型号,").toUtf8())) << false;
        // In GB18030 a leading U+FEFF becomes 84 31 95 33, the very bytes of that encoding's mark,
        // and would be taken for one on reading. The character must survive the round trip.
        QTest::newRow("starts with a bom") << QString(QChar(0xFEFF)) + QStringLiteral("型号") << false;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(bool, gb18030);
        const QByteArray bytes = platform::encodeFileText(text);
        // The :: is needed because the fetched bool hides the function of the same name. Rows with
        // false demand that the bytes differ from plain GB18030.
        QCOMPARE(bytes == ::gb18030(text), gb18030);
        const std::optional<QString> back = platform::decodeFileText(bytes);
        QVERIFY(back.has_value());
        QCOMPARE(*back, text);
        // Encoded in pieces, as the exports do.
        platform::FileTextEncoder encoder;
        QByteArray pieces;
        // Three UTF-16 units can split a surrogate pair: in 好评👍😀 the first piece ends after the
        // high half of 👍, so the encoder has to carry it into the next call. mid() shortens the
        // last piece.
        for (qsizetype at = 0; at < text.size(); at += 3)
            pieces += encoder.encode(QStringView(text).mid(at, 3));
        // Asked after the last piece, since the answer concerns the whole text. Where it is false,
        // the pieces themselves are not compared.
        QCOMPARE(encoder.readsBack(), gb18030);
        if (gb18030)
            QCOMPARE(pieces, bytes);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
