/*
 * Qt Test cases that pin down the GBK text helpers: converting text to GB18030 bytes and back,
 * cutting or trimming byte strings without splitting a multi-byte character, and reading integers
 * that may use full-width digits and signs. Each slot ending in _data builds a table that QTest
 * runs through its matching slot one row at a time, with QFETCH reading the columns by name.
 */
#include "common/GbkText.h"

#include <QTest>

#include <climits>

class TestGbkText : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void knownBytes();
    void decodeStopsAtZeroByte();
    void undecodableBytesBecomeReplacement();

    void cut_data();
    void cut();
    void lastBytes_data();
    void lastBytes();
    void beforeFirstDot_data();
    void beforeFirstDot();
    void noMultiByteCharacterHoldsADot();

    void toInt_data();
    void toInt();
    void low16_data();
    void low16();
};

void TestGbkText::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    // The byte counts follow from the character widths: ASCII takes one byte, the CJK and
    // full-width characters take two, so "幸运星榜单" is 5 × 2 = 10 and "项目0" is 2 + 2 + 1 = 5.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("abc 123.jpg") << 11;
    QTest::newRow("gbk") << QStringLiteral("幸运星榜单") << 10;
    QTest::newRow("mixed") << QStringLiteral("项目0") << 5;
    QTest::newRow("full-width") << QStringLiteral("１２３　") << 8;
    // Only GB18030 holds these: four bytes each.
    QTest::newRow("supplementary") << QStringLiteral("𠀀") << 4;
    // The expected 6 bytes are 2 for the euro sign plus 4 for the emoji, which lies outside the
    // two-byte range.
    QTest::newRow("euro-and-emoji") << QStringLiteral("€😀") << 6;
}

void TestGbkText::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    const QByteArray gbk = textToGbk(text);
    QCOMPARE(gbk.size(), bytes);
    // The test checks both the encoded size and that decoding gives back the same text, so a lossy
    // conversion fails even when the length happens to match.
    QCOMPARE(gbkToText(gbk), text);
}

void TestGbkText::knownBytes()
{
    // The expected bytes are fixed constants, so this catches a change of codec that still
    // round-trips.
    QCOMPARE(gbk(u"信息："), QByteArray("\xD0\xC5\xCF\xA2\xA3\xBA"));
    QCOMPARE(gbk(u"𠀀"), QByteArray("\x95\x32\x82\x36"));
    QCOMPARE(gbkToText(QByteArray("\xD6\xD0\xBD\xB1")), QStringLiteral("中奖"));
}

void TestGbkText::decodeStopsAtZeroByte()
{
    const QByteArray board = gbk(u"幸运") + QByteArray(1, '\0') + gbk(u"星");
    // Bytes after the first zero byte are dropped, so "星" is never decoded.
    QCOMPARE(gbkToText(board), QStringLiteral("幸运"));
    // A run of only zero bytes decodes to empty text; QString compares a null string equal to an
    // empty one.
    QCOMPARE(gbkToText(QByteArray(3, '\0')), QString());
}

void TestGbkText::undecodableBytesBecomeReplacement()
{
    // A lone 0xFF, then a lead byte cut off at the end; the text around them survives.
    QCOMPARE(gbkToText(QByteArray("a\xFF"
                                  "b\xD6")),
             QStringLiteral("a\uFFFDb\uFFFD"));
    // A long run of them costs one replacement each, nothing more.
    QCOMPARE(gbkToText(QByteArray(100000, '\xFF')), QString(100000, QChar(0xFFFD)));
}

void TestGbkText::cut_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray name19 = QByteArray(19, 'x');
    QTest::newRow("short") << QByteArray("abc") << 20 << QByteArray("abc");
    QTest::newRow("exact") << QByteArray(20, 'y') << 20 << QByteArray(20, 'y');
    QTest::newRow("ascii-long") << QByteArray(25, 'y') << 20 << QByteArray(20, 'y');
    QTest::newRow("ten-chinese") << gbk(u"一二三四五六七八九十") << 20 << gbk(u"一二三四五六七八九十");
    // 19 ASCII bytes plus the 2 bytes of "中" make 21, which is over 20, so the cut drops the whole
    // character rather than keeping its lead byte.
    QTest::newRow("would-split-2") << name19 + gbk(u"中") << 20 << name19;
    // 17 + 4 = 21 bytes, so the four-byte character goes whole and 17 bytes remain.
    QTest::newRow("would-split-4") << QByteArray(17, 'x') + gbk(u"𠀀") << 20 << QByteArray(17, 'x');
    // 16 + 4 = 20 fits exactly; only the trailing 'z' falls past the limit.
    QTest::newRow("4-byte-fits") << QByteArray(16, 'x') + gbk(u"𠀀z") << 20
                                 << QByteArray(16, 'x') + gbk(u"𠀀");
    // A 2-byte character whose trail is an ASCII letter is still one character.
    QTest::newRow("trail-is-letter") << QByteArray("x\x81\x41y") << 2 << QByteArray("x");
    // A limit of 0 yields an empty array.
    QTest::newRow("zero") << QByteArray("abc") << 0 << QByteArray();
}

void TestGbkText::cut()
{
    QFETCH(QByteArray, gbk);
    QFETCH(int, maxBytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(gbkCut(gbk, maxBytes), expected);
}

void TestGbkText::lastBytes_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("expected");
    // The helper keeps at most the last 4 bytes: ".jpg" from "photo.jpg", "jpeg" from
    // "photo.jpeg", and the whole input when it is shorter.
    QTest::newRow("jpg") << QByteArray("photo.jpg") << QByteArray(".jpg");
    QTest::newRow("jpeg") << QByteArray("photo.jpeg") << QByteArray("jpeg");
    QTest::newRow("short") << QByteArray("ab") << QByteArray("ab");
    // "张三李四" is 8 bytes, so its last 4 bytes are exactly "李四".
    QTest::newRow("chinese") << gbk(u"张三李四") << gbk(u"李四");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestGbkText::lastBytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, expected);
    QCOMPARE(gbkLastBytes(gbk), expected);
}

void TestGbkText::beforeFirstDot_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("simple") << QByteArray("alice.jpg") << QByteArray("alice");
    QTest::newRow("two-dots") << gbk(u"张三.1.png") << gbk(u"张三");
    QTest::newRow("no-dot") << gbk(u"李四") << gbk(u"李四");
    // A dot in the first position leaves nothing before it.
    QTest::newRow("leading-dot") << QByteArray(".hidden") << QByteArray();
    QTest::newRow("four-byte-before") << gbk(u"𠀀.bmp") << gbk(u"𠀀");
}

void TestGbkText::beforeFirstDot()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, expected);
    QCOMPARE(gbkBeforeFirstDot(gbk), expected);
}

void TestGbkText::noMultiByteCharacterHoldsADot()
{
    // Every character beyond ASCII up to plane 2: if any of their bytes were '.', a byte
    // search for the first dot would cut inside a character. The private use area is left
    // out: glibc's GB18030-2022 table gives a few of its code points no bytes of their own.
    QString all;
    // The loop covers 0x80 up to plane 2, which is 188032 code points once the 8448 skipped ones
    // are removed.
    for (char32_t c = 0x80; c < 0x30000; ++c) {
        // This skips the surrogates, which are not characters on their own, together with the
        // private use area described above.
        if (c >= 0xD800 && c < 0xF900)
            continue;
        const char32_t one[1] = {c};
        all += QString::fromUcs4(one, 1);
    }
    const QByteArray gbk = textToGbk(all);
    QCOMPARE(gbk.indexOf('.'), qsizetype(-1));
    // The round trip also checks that every one of these characters is encoded without loss.
    QCOMPARE(gbkToText(gbk), all);
}

void TestGbkText::toInt_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("leading-blanks") << QByteArray("  12") << 12;
    QTest::newRow("tab-blank") << QByteArray("\t 5") << 5;
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("minus") << QByteArray("-3") << -3;
    // Parsing stops at the first byte that is not a digit, and a string that does not start with a
    // number gives 0.
    QTest::newRow("trailing-letters") << QByteArray("12abc") << 12;
    QTest::newRow("leading-letters") << QByteArray("abc12") << 0;
    QTest::newRow("sign-only") << QByteArray("-") << 0;
    // A blank between the sign and the digits ends the number before any digit, so the result is
    // 0.
    QTest::newRow("blank-after-sign") << QByteArray("- 3") << 0;
    QTest::newRow("full-width-digits") << gbk(u"１２３") << 123;
    QTest::newRow("full-width-space") << gbk(u"　４５") << 45;
    QTest::newRow("full-width-minus") << gbk(u"－８") << -8;
    // Full-width and ASCII digits can be mixed within one number.
    QTest::newRow("mixed-width") << gbk(u"1２3") << 123;
    QTest::newRow("chinese-after") << gbk(u"5人") << 5;
    QTest::newRow("max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("min") << QByteArray("-2147483648") << INT_MIN;
    // Values past the qint32 range clamp to INT_MAX or INT_MIN rather than wrapping.
    QTest::newRow("clamp-high") << QByteArray("99999999999") << INT_MAX;
    QTest::newRow("clamp-low") << QByteArray("-99999999999") << INT_MIN;
    // 60 nines would overflow any fixed-width accumulator, and the result still clamps.
    QTest::newRow("clamp-very-long") << QByteArray(60, '9') << INT_MAX;
    // 0xB0A3 is one character ("埃") followed by 0xB1: its trail byte 0xA3 must not pair
    // with the next byte as the full-width "１".
    QTest::newRow("trail-not-full-width") << QByteArray("\xB0\xA3\xB1") << 0;
}

void TestGbkText::toInt()
{
    QFETCH(QByteArray, gbk);
    QFETCH(qint32, expected);
    QCOMPARE(ToInt(gbk), expected);
}

void TestGbkText::low16_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<qint16>("expected");
    QTest::newRow("small") << QByteArray("12") << qint16(12);
    // Only the low 16 bits are kept, read as signed: 40000 − 65536 = −25536.
    QTest::newRow("40000") << QByteArray("40000") << qint16(-25536);
    // 70000 − 65536 = 4464.
    QTest::newRow("70000") << QByteArray("70000") << qint16(4464);
    QTest::newRow("-1") << QByteArray("-1") << qint16(-1);
    // 65536 is exactly 0x10000, so its low 16 bits are all zero.
    QTest::newRow("65536") << QByteArray("65536") << qint16(0);
    // ToInt first clamps to INT_MAX (0x7FFFFFFF), whose low 16 bits 0xFFFF read as −1.
    QTest::newRow("clamped") << QByteArray("99999999999") << qint16(-1);
}

void TestGbkText::low16()
{
    QFETCH(QByteArray, gbk);
    QFETCH(qint16, expected);
    QCOMPARE(::low16(ToInt(gbk)), expected);
}

QTEST_GUILESS_MAIN(TestGbkText)
#include "test_gbktext.moc"
