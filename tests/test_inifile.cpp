/*
 * Qt Test cases that pin down the INI helpers, which read, write and delete keys in a GBK-encoded
 * settings file. Section and key names are passed as GBK byte strings, and the tests check them
 * against the whole file bytes as well as against IniReadKey. A write changes only the affected
 * line, reuses the file's own line end and refuses any name that could break the line structure.
 * Duplicate sections and keys resolve to the first copy, values read back are cut at 10239 bytes,
 * and IniSnapshot must answer exactly as IniReadKey does for the file as it was when the snapshot
 * was taken.
 */
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

// These are GBK bytes, so any match on them has to work on whole GBK characters and not on single
// bytes.
const QByteArray kItem0 = gbk(u"项目0");
const QByteArray kItem1 = gbk(u"项目1");
const QByteArray kDraw = gbk(u"抽奖");
const QByteArray kName = gbk(u"项目名称");
const QByteArray kQuota = gbk(u"名额");
const QByteArray kDrawn = gbk(u"已抽名额");
const QByteArray kPrize = gbk(u"奖品");

// A settings file as another program could have left it: LF line ends, blanks around "=",
// a comment.
QByteArray handWritten()
{
    // The file ends in LF and holds a comment, blanks around "=" and two sections; tests compare
    // rewrites against these exact bytes.
    return "; kept\n[" + kItem0 + "]\n" + kName + " = " + gbk(u"一等奖") + "\n" + kQuota + "=3\n" + kDrawn +
           "=1\n[" + kDraw + "]\n" + gbk(u"抽奖方式") + "=2\n";
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void absentGivesEmptyAndCreatesNothing();
    void readsLfAndCrLf_data();
    void readsLfAndCrLf();
    void writeCreatesFileAndSection();
    void writeKeepsOtherKeysAndOrder();
    void writeManyIsAllOrNothing();
    void emptyValueStaysAsKey();
    void namesIgnoreAsciiCaseOnly();
    void deleteRemovesOnlyThatKey();
    void deleteAbsentKeyChangesNothing();
    void lineBreaksInValueCannotAddLines();
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void longValueIsCut();
    void unwritableFileReportsFailure();
    void rewriteKeepsEveryOtherLine_data();
    void rewriteKeepsEveryOtherLine();
    void firstCopyIsReadAndWritten();
    void snapshotLooksUpAsReadKey_data();
    void snapshotLooksUpAsReadKey();
};

void TestIniFile::absentGivesEmptyAndCreatesNothing()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray());
    // Deleting from a missing file counts as success, and the assertion after it shows that no
    // file gets created.
    QVERIFY(IniDeleteKey(ini, kItem0, kDrawn));
    QVERIFY(!QFile::exists(ini));

    QVERIFY(WriteWholeFile(ini, handWritten()));
    // A missing section and a missing key both read as empty, the same as a missing file.
    QCOMPARE(IniReadKey(ini, kItem1, kQuota), QByteArray());
    QCOMPARE(IniReadKey(ini, kItem0, kPrize), QByteArray());
}

void TestIniFile::readsLfAndCrLf_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CRLF") << QByteArray("\r\n");
}

void TestIniFile::readsLfAndCrLf()
{
    QFETCH(QByteArray, lineEnd);
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, QByteArray(handWritten()).replace("\n", lineEnd)));
    QCOMPARE(IniReadKey(ini, kItem0, kName), gbk(u"一等奖"));
    // In the CRLF run, reading "3" shows that the CR is stripped from the value.
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray("3"));
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"抽奖方式")), QByteArray("2"));
}

void TestIniFile::writeCreatesFileAndSection()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(IniWriteKey(ini, kItem0, kQuota, "5"));
    // A newly created file starts straight at its section header and uses CRLF.
    QCOMPARE(ReadWholeFile(ini), "[" + kItem0 + "]\r\n" + kQuota + "=5\r\n");
    QVERIFY(IniWriteKey(ini, kDraw, gbk(u"活动语句"), gbk(u"恭喜发财")));
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray("5"));
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"活动语句")), gbk(u"恭喜发财"));
}

void TestIniFile::writeKeepsOtherKeysAndOrder()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, handWritten()));
    QVERIFY(IniWriteKey(ini, kItem0, kQuota, "10"));
    // The replaced key keeps its place in the section, while an absent key is added to its
    // section.
    QVERIFY(IniWriteKey(ini, kItem0, kPrize, gbk(u"电视机")));

    const QByteArray after = ReadWholeFile(ini);
    QCOMPARE(IniReadKey(ini, kItem0, kName), gbk(u"一等奖"));
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray("10"));
    QCOMPARE(IniReadKey(ini, kItem0, kDrawn), QByteArray("1"));
    QCOMPARE(IniReadKey(ini, kItem0, kPrize), gbk(u"电视机"));
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"抽奖方式")), QByteArray("2"));

    // The replaced key keeps its place, the new one goes last in its section with the file's own
    // line end, and every other line stays byte for byte.
    QCOMPARE(after, "; kept\n[" + kItem0 + "]\n" + kName + " = " + gbk(u"一等奖") + "\n" + kQuota + "=10\n" +
                        kDrawn + "=1\n" + kPrize + "=" + gbk(u"电视机") + "\n[" + kDraw + "]\n" +
                        gbk(u"抽奖方式") + "=2\n");
}

void TestIniFile::writeManyIsAllOrNothing()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, handWritten()));
    // A single call writes to an existing section, a new section and an empty value. Line breaks
    // in the values are flattened rather than refused, and an empty value writes a bare "key="
    // line.
    QVERIFY(IniWriteKeys(ini, {{kItem1, kName, gbk(u"二等奖")},
                               {kItem0, kQuota, "10"},
                               {kItem1, kQuota, "2\r\n[x]"},
                               {kDraw, kPrize, {}}}));
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray("10"));
    QCOMPARE(IniReadKey(ini, kItem0, kDrawn), QByteArray("1"));
    // CR and LF each become one blank, so "\r\n" turns into two blanks.
    QCOMPARE(IniReadKey(ini, kItem1, kQuota), QByteArray("2  [x]"));
    const QByteArray after = ReadWholeFile(ini);
    // A new section goes last, its keys in the order given, with the file's own line end.
    QVERIFY(after.indexOf("[" + kDraw + "]") < after.indexOf("[" + kItem1 + "]"));
    // The new section is written with LF because the existing file uses LF, and its first key is
    // the first one in the batch.
    QVERIFY(after.indexOf(kItem1 + "]\n" + kName) > 0);
    QVERIFY(after.contains("\n" + kPrize + "=\n"));

    // One unsafe name refuses the whole batch; the file stays as it was.
    QVERIFY(!IniWriteKeys(ini, {{kItem0, kQuota, "11"}, {kItem0, "a=b", "1"}}));
    // The first entry in the batch is valid, yet the file still does not change, so every name is
    // checked before anything is written.
    QCOMPARE(ReadWholeFile(ini), after);
}

void TestIniFile::emptyValueStaysAsKey()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(IniWriteKey(ini, kItem0, kPrize, gbk(u"冰箱")));
    // An empty value keeps the key line instead of removing it, although a read cannot tell it
    // apart from an absent key.
    QVERIFY(IniWriteKey(ini, kItem0, kPrize, ""));
    QCOMPARE(ReadWholeFile(ini), "[" + kItem0 + "]\r\n" + kPrize + "=\r\n");
    QCOMPARE(IniReadKey(ini, kItem0, kPrize), QByteArray());
}

void TestIniFile::namesIgnoreAsciiCaseOnly()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(IniWriteKey(ini, "Options", "Speed", "100"));
    QCOMPARE(IniReadKey(ini, "OPTIONS", "speed"), QByteArray("100"));

    // Two different GBK characters whose trail bytes are 'A' and 'a' stay two keys.
    QVERIFY(IniWriteKey(ini, kItem0, "\x81\x41", "upper"));
    QVERIFY(IniWriteKey(ini, kItem0, "\x81\x61", "lower"));
    QCOMPARE(IniReadKey(ini, kItem0, "\x81\x41"), QByteArray("upper"));
    QCOMPARE(IniReadKey(ini, kItem0, "\x81\x61"), QByteArray("lower"));
}

void TestIniFile::deleteRemovesOnlyThatKey()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, handWritten()));
    QVERIFY(IniDeleteKey(ini, kItem0, kDrawn));
    QCOMPARE(IniReadKey(ini, kItem0, kDrawn), QByteArray());
    // A deleted count reads as zero through ToInt.
    QCOMPARE(ToInt(IniReadKey(ini, kItem0, kDrawn)), 0);
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray("3"));
    QCOMPARE(IniReadKey(ini, kItem0, kName), gbk(u"一等奖"));
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"抽奖方式")), QByteArray("2"));
    // The whole line goes, name included.
    QVERIFY(!ReadWholeFile(ini).contains(kDrawn));

    // The section stays when its last key goes, and later writes land in it.
    QVERIFY(IniDeleteKey(ini, kDraw, gbk(u"抽奖方式")));
    QVERIFY(ReadWholeFile(ini).contains("[" + kDraw + "]"));
    QVERIFY(IniWriteKey(ini, kDraw, gbk(u"抽奖形式"), "1"));
    // A later write goes under the header that stayed, so the section is not duplicated.
    QCOMPARE(ReadWholeFile(ini).count("[" + kDraw + "]"), 1);
}

void TestIniFile::deleteAbsentKeyChangesNothing()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, handWritten()));
    QVERIFY(IniDeleteKey(ini, kItem0, kPrize));
    QVERIFY(IniDeleteKey(ini, kItem1, kDrawn));
    // Deletes that match nothing leave even the LF line ends untouched, so no rewrite into CRLF
    // takes place.
    QCOMPARE(ReadWholeFile(ini), handWritten());
}

void TestIniFile::lineBreaksInValueCannotAddLines()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(IniWriteKey(ini, kDraw, gbk(u"活动语句"), "hello\r\n[evil]\r\nx=1\nlast\rline"));
    // Each CR or LF becomes a blank, so no injected "[evil]" section or "x" key can be read back.
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"活动语句")), QByteArray("hello  [evil]  x=1 last line"));
    QCOMPARE(IniReadKey(ini, "evil", "x"), QByteArray());
    QCOMPARE(IniReadKey(ini, kDraw, "x"), QByteArray());
    // The two CRLFs belong to the header line and the single key line.
    QCOMPARE(ReadWholeFile(ini).count("\r\n"), 2);
}

void TestIniFile::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("section-LF") << QByteArray("a\nb") << QByteArray("k");
    QTest::newRow("section-CR") << QByteArray("a\rb") << QByteArray("k");
    QTest::newRow("section-bracket") << QByteArray("a]x=1") << QByteArray("k");
    QTest::newRow("section-equals") << QByteArray("a=b") << QByteArray("k");
    // A section name made only of blanks counts as empty.
    QTest::newRow("section-empty") << QByteArray("  ") << QByteArray("k");
    QTest::newRow("key-LF") << QByteArray("s") << QByteArray("k\n[evil]");
    QTest::newRow("key-equals") << QByteArray("s") << QByteArray("k=v");
    QTest::newRow("key-bracket") << QByteArray("s") << QByteArray("k]");
    // A key that begins with '[' or ';' would be read back as a section header or a comment.
    QTest::newRow("key-section-line") << QByteArray("s") << QByteArray("[evil");
    QTest::newRow("key-comment") << QByteArray("s") << QByteArray(";k");
    QTest::newRow("key-empty") << QByteArray("s") << QByteArray();
}

void TestIniFile::unsafeNamesAreRefused()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, handWritten()));
    QVERIFY(!IniWriteKey(ini, section, key, "1"));
    QVERIFY(!IniDeleteKey(ini, section, key));
    QCOMPARE(IniReadKey(ini, section, key), QByteArray());
    // Refused writes and deletes both report failure, and the file stays byte for byte.
    QCOMPARE(ReadWholeFile(ini), handWritten());
}

void TestIniFile::longValueIsCut()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QByteArray value(20000, 'x');
    for (int i = 0; i < value.size(); ++i)
        value[i] = char('a' + i % 26);
    QVERIFY(IniWriteKey(ini, kDraw, gbk(u"活动语句"), value));
    // The file keeps the whole value, while reads return only the first 10239 bytes.
    QCOMPARE(IniReadKey(ini, kDraw, gbk(u"活动语句")), value.left(10239));
    // The whole value stays in the file.
    QVERIFY(ReadWholeFile(ini).contains(value));

    // A character straddling the limit is left out whole rather than split.
    const QByteArray chinese = QByteArray(10238, 'y') + gbk(u"中文");
    QVERIFY(IniWriteKey(ini, kItem0, kPrize, chinese));
    QCOMPARE(IniReadKey(ini, kItem0, kPrize), QByteArray(10238, 'y'));
}

void TestIniFile::unwritableFileReportsFailure()
{
    TestDir d;
    // A folder where the file should be: nothing can be read or written there.
    const QString ini = d.dir.settingsFile();
    // The settings path is a directory, so the write fails, the read gives empty and the directory
    // is left as it is.
    QVERIFY(QDir().mkdir(ini));
    QVERIFY(!IniWriteKey(ini, kItem0, kQuota, "1"));
    QCOMPARE(IniReadKey(ini, kItem0, kQuota), QByteArray());
    QVERIFY(QFileInfo(ini).isDir());

    // A file that exists but cannot be read must not be rewritten from nothing.
    if (::geteuid() == 0)
        QSKIP("root reads files whatever their permissions");
    const QString locked = d.tmp.filePath(QStringLiteral("locked.ini"));
    QVERIFY(WriteWholeFile(locked, handWritten()));
    // With write-only permission the read fails. The write must fail too, instead of creating a
    // file that holds only the new key.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    QVERIFY(!IniWriteKey(locked, kItem0, kQuota, "9"));
    // Read permission is restored so the unchanged content can be checked.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadWholeFile(locked), handWritten());
}

void TestIniFile::rewriteKeepsEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // once s/k is written as "9"
    // The explicit length of 7 keeps the zero byte, because the const char* constructor would stop
    // at it.
    const QByteArray zero("b=x\0y\r\n", 7);
    QTest::newRow("zero byte") << "[s]\r\n" + zero + "k=1\r\nc=3\r\n"
                               << "[s]\r\n" + zero + "k=9\r\nc=3\r\n";
    QTest::newRow("lines without =") << QByteArray("[s]\r\njust text\r\n\r\nk=1\r\nmore text\r\n")
                                     << QByteArray("[s]\r\njust text\r\n\r\nk=9\r\nmore text\r\n");
    QTest::newRow("comment after the last key")
        << QByteArray("[s]\r\nk=1\r\n; the end") << QByteArray("[s]\r\nk=9\r\n; the end");
    // The new key goes after [s]'s last key and before the blank line, and the missing final line
    // end stays missing.
    QTest::newRow("new key, no line end at the end")
        << QByteArray("[s]\r\na=1\r\n\r\n[t]\r\nb=2") << QByteArray("[s]\r\na=1\r\nk=9\r\n\r\n[t]\r\nb=2");
    // The file gets a line end and a blank line before the new section, which uses LF as the rest
    // of the file does.
    QTest::newRow("new section") << QByteArray("[t]\nb=2") << QByteArray("[t]\nb=2\n\n[s]\nk=9\n");
    QTest::newRow("blanks kept around")
        << QByteArray("  [s]  \r\n\tk = 1 \r\n") << QByteArray("  [s]  \r\nk=9\r\n");
}

void TestIniFile::rewriteKeepsEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(WriteWholeFile(ini, before));
    QVERIFY(IniWriteKey(ini, "s", "k", "9"));
    QCOMPARE(ReadWholeFile(ini), after);
    QCOMPARE(IniReadKey(ini, "s", "k"), QByteArray("9"));
    // What follows a zero byte is read as usual; the line holding it ends there.
    if (before.contains('\0')) {
        QCOMPARE(IniReadKey(ini, "s", "c"), QByteArray("3"));
        QCOMPARE(IniReadKey(ini, "s", "b"), QByteArray("x"));
    }
    // Deleting still works on the rewritten file.
    QVERIFY(IniDeleteKey(ini, "s", "k"));
    QCOMPARE(IniReadKey(ini, "s", "k"), QByteArray());
}

void TestIniFile::firstCopyIsReadAndWritten()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    const QByteArray tail = "[t]\r\nx=1\r\n[S]\r\nk=third\r\nonly=here\r\n";
    QVERIFY(WriteWholeFile(ini, "[s]\r\nk=first\r\nK=second\r\n" + tail));
    QCOMPARE(IniReadKey(ini, "s", "k"), QByteArray("first"));
    // The second copy of a section is never read, so a key that exists only there reads as empty.
    QCOMPARE(IniReadKey(ini, "s", "only"), QByteArray()); // in the second copy of the section
    // "S" matches the first section [s] regardless of ASCII case, and there only the first "k"
    // changes.
    QVERIFY(IniWriteKey(ini, "S", "k", "new"));
    QCOMPARE(ReadWholeFile(ini), "[s]\r\nk=new\r\nK=second\r\n" + tail);
    QCOMPARE(IniReadKey(ini, "s", "k"), QByteArray("new"));
    QVERIFY(IniWriteKey(ini, "s", "only", "1"));
    QCOMPARE(ReadWholeFile(ini), "[s]\r\nk=new\r\nK=second\r\nonly=1\r\n" + tail);
    QVERIFY(IniDeleteKey(ini, "s", "k"));
    // The delete removes both "k" and "K" from the first section, but the "k" in [S] stays.
    QCOMPARE(ReadWholeFile(ini), "[s]\r\nonly=1\r\n" + tail);
    QCOMPARE(IniReadKey(ini, "s", "k"), QByteArray());
}

void TestIniFile::snapshotLooksUpAsReadKey_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("first copy of a key") << QByteArray("s") << QByteArray("k") << QByteArray("first");
    QTest::newRow("ASCII case") << QByteArray("S") << QByteArray("K") << QByteArray("first");
    // "\x81\x61" does not match the "\x81\x41" line in the file.
    QTest::newRow("GBK trail byte is no letter") << QByteArray("s") << QByteArray("\x81\x61") << QByteArray();
    QTest::newRow("in the section's second copy") << QByteArray("s") << QByteArray("only") << QByteArray();
    QTest::newRow("after a zero byte") << QByteArray("s") << QByteArray("c") << QByteArray("3");
    QTest::newRow("line cut at a zero byte") << QByteArray("s") << QByteArray("b") << QByteArray("x");
    QTest::newRow("value cut") << QByteArray("t") << QByteArray("long") << QByteArray(10239, 'v');
    // Even though the file holds a line "k=first", the name "k=first" is refused and does not
    // match that line.
    QTest::newRow("refused name") << QByteArray("s") << QByteArray("k=first") << QByteArray();
    QTest::newRow("absent section") << QByteArray("u") << QByteArray("k") << QByteArray();
}

void TestIniFile::snapshotLooksUpAsReadKey()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    TestDir d;
    const QString ini = d.dir.settingsFile();
    const QByteArray file = "[s]\r\nk=first\r\nK=second\r\n\x81\x41=upper\r\n" + QByteArray("b=x\0y\r\n", 7) +
                            "c=3\r\n[t]\r\nlong=" + QByteArray(20000, 'v') + "\r\n[S]\r\nonly=here\r\n";
    QVERIFY(WriteWholeFile(ini, file));
    // The snapshot reads the file once, when it is constructed, and later writes are not seen by
    // it.
    const IniSnapshot snapshot(ini);
    QCOMPARE(snapshot.value(section, key), value);
    QCOMPARE(IniReadKey(ini, section, key), value);
    // One reading: what the file becomes afterwards is not seen.
    QVERIFY(WriteWholeFile(ini, "[s]\r\nk=later\r\n"));
    QCOMPARE(snapshot.value(section, key), value);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
