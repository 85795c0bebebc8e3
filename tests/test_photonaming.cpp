// The photo naming rule: a photo name never loses its extension to the 20-byte field.
#include "common/GbkText.h"
#include "register/PhotoNaming.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven QtTest cases: each _data slot fills a table of QString rows, and the matching slot
// turns them into GBK bytes before calling the naming functions, so every length below is counted
// in GBK bytes.
class TestPhotoNaming : public QObject {
    Q_OBJECT
private slots:
    void photoNameKeepsExtension_data();
    void photoNameKeepsExtension();
    void storedExtension_data();
    void storedExtension();
    void importedName_data();
    void importedName();
};

void TestPhotoNaming::photoNameKeepsExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("photo");
    QTest::newRow("fits") << u"张三"_s << u".jpg"_s << u"张三.jpg"_s;
    QTest::newRow("16 bytes: just fits") << u"一二三四五六七八"_s << u".jpg"_s << u"一二三四五六七八.jpg"_s;
    // Nine two-byte characters make 18 bytes. With the 4-byte extension only 16 bytes of name fit
    // in 20, so eight characters stay and the last one is dropped.
    QTest::newRow("18 bytes") << u"张三李四王五赵六钱"_s << u".jpg"_s << u"张三李四王五赵六.jpg"_s;
    // 20 name bytes plus 4 would make 24, so the name is cut to 16 bytes and .png is kept whole.
    QTest::newRow("20 bytes") << u"一二三四五六七八九十"_s << u".png"_s << u"一二三四五六七八.png"_s;
    // 15 bytes of room: the cut never ends inside a character.
    QTest::newRow("cut before a character")
        << u"一二三四五六七八九十"_s << u".jpeg"_s << u"一二三四五六七.jpeg"_s;
    // 23 one-byte letters: 20 minus 4 leaves 16, so the name stops at p.
    QTest::newRow("ascii") << u"abcdefghijklmnopqrstuvw"_s << u".gif"_s << u"abcdefghijklmnop.gif"_s;
}

void TestPhotoNaming::photoNameKeepsExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, photo);
    // Both arguments and the result are GBK bytes, so the 20-byte limit is measured as the stored
    // field measures it, not in QString characters.
    const QByteArray made = photoNameFor(textToGbk(name), textToGbk(extension));
    QCOMPARE(gbkToText(made), photo);
    // The limit holds for every row, including the ones that needed no cut.
    QVERIFY(made.size() <= 20);
    // Renamed again, the photo keeps the same extension.
    QCOMPARE(::storedExtension(made), textToGbk(extension));
    // The extension read back from a made name, joined to a new name, must give the same suffix,
    // so renaming a participant never changes a photo's extension.
    QCOMPARE(gbkToText(photoNameFor(gbk(u"李雷"), ::storedExtension(made))), u"李雷"_s + extension);
}

void TestPhotoNaming::storedExtension_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::newRow("jpg") << u"王小明.jpg"_s << u".jpg"_s << u"王小明"_s;
    // A batch import keeps the whole file name: its extension is not four bytes.
    QTest::newRow("jpeg of an import") << u"王小明.jpeg"_s << u".jpeg"_s << u"王小明"_s;
    QTest::newRow("two dots") << u"a.b.jpg"_s << u".jpg"_s << u"a.b"_s;
    // An add of "x.jpeg" gives the last four bytes, without the dot.
    QTest::newRow("jpeg of an add") << u"小明jpeg"_s << u"jpeg"_s << u"小明"_s;
    // A dot far from the end is not taken as the start of the extension: the last four bytes are
    // the extension and the dot stays in the name.
    QTest::newRow("dot in a name") << u"Mr.Smithjpeg"_s << u"jpeg"_s << u"Mr.Smith"_s;
    // 照片a is 5 bytes, so its last four bytes would begin halfway through 照. The extension grows to
    // whole characters, and the name keeps only 小明.
    QTest::newRow("no dot, whole character") << u"小明照片a"_s << u"照片a"_s << u"小明"_s;
    // A photo that is all extension leaves an empty name.
    QTest::newRow("short") << u".jpg"_s << u".jpg"_s << QString();
}

void TestPhotoNaming::storedExtension()
{
    QFETCH(QString, photo);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    QCOMPARE(gbkToText(::storedExtension(textToGbk(photo))), extension);
    QCOMPARE(gbkToText(nameFromPhoto(textToGbk(photo))), name);
}

void TestPhotoNaming::importedName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("photo");
    QTest::newRow("fits whole") << u"a.b.jpg"_s << u"a.b.jpg"_s;
    QTest::newRow("20 bytes") << u"一二三四五六七八.jpg"_s << u"一二三四五六七八.jpg"_s;
    // Eleven characters plus .jpg make 26 bytes. The name is cut to eight characters, 16 bytes, so
    // that with .jpg the result fills exactly 20.
    QTest::newRow("24 bytes") << u"欧阳娜娜欧阳娜娜欧阳娜.jpg"_s << u"欧阳娜娜欧阳娜娜.jpg"_s;
    // Eight characters with .jpeg would be 21 bytes, so only seven fit: 14 + 5 = 19.
    QTest::newRow("jpeg") << u"欧阳娜娜欧阳娜娜欧阳娜.jpeg"_s << u"欧阳娜娜欧阳娜.jpeg"_s;
    // Without a dot the first 20 bytes are kept as they are.
    QTest::newRow("no extension") << u"abcdefghijklmnopqrstuvwxyz"_s << u"abcdefghijklmnopqrst"_s;
    // One letter and ten characters make 21 bytes. A cut at 20 would split 十, so 19 bytes are
    // kept: the letter and nine characters.
    QTest::newRow("no extension, cut before a character")
        << u"a一二三四五六七八九十"_s << u"a一二三四五六七八九"_s;
}

void TestPhotoNaming::importedName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, photo);
    QCOMPARE(gbkToText(importedPhotoName(textToGbk(fileName))), photo);
}

QTEST_APPLESS_MAIN(TestPhotoNaming)
#include "test_photonaming.moc"
