/*
 * Tests RecordDb, a record file kept in SQLite with named byte fields of fixed maximum size,
 * 1-based record numbers, a cursor, deletion marks and side tables. Fixture creates and opens
 * database.edb in a TestDir with one record per name, and dump reads every record back as text,
 * starring marked ones, and then restores the cursor. Many cases go around RecordDb: rawExec and
 * raw sqlite3 calls change tables, writeBytes damages or replaces the file, and a second RecordDb
 * or a LockHolder competes for it. The checks then confirm that the file was refused, recovered or
 * read again, that failures report through errorString, and that refused files keep their bytes.
 */
#include "platform/RecordDb.h"

#include "common/GbkText.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestDir.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Three 20-byte fields in the order name, note, photo; field positions 1 to 3 and Fixture's values
// follow this order.
QList<RecordField> participantFields()
{
    return {{gbk(u"姓名"), 20}, {gbk(u"备注"), 20}, {gbk(u"照片"), 20}};
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, which then fail any comparison with real
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing QVERIFY or QCOMPARE here returns from this helper only; the test has already been
    // marked failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Opens the file with SQLite alone, without RecordDb's checks, to make the changes another program
// could make; a missing file is created.
bool rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Runs even when opening failed, since sqlite3_open_v2 can still hand back a handle, and
    // sqlite3_close accepts null.
    sqlite3_close(db);
    return ok;
}

// Every record as "name" or "name*" when marked; the cursor is put back.
QStringList dump(RecordDb& db)
{
    // dump moves the cursor to read each record, so it saves the cursor first and puts it back at
    // the end.
    const int saved = db.cursor();
    QStringList out;
    for (int i = 1; i <= db.RecordDbCount(); ++i) {
        db.RecordDbGoTo(i);
        out << gbkToText(db.RecordDbReadField(1)) + (db.RecordDbIsDeleted() ? u"*"_s : u""_s);
    }
    db.RecordDbGoTo(saved);
    return out;
}

// A temporary directory with "database.edb" created and open, holding one record per name;
// a name ending in "*" is marked.
struct Fixture {
    TestDir dir;
    QString base = dir.tmp.path() + u"/database"_s;
    QString file = base + u".edb"_s;
    RecordDb db;

    // qFatal rather than QVERIFY, since a constructor cannot report a test failure; a broken
    // fixture stops the run.
    explicit Fixture(const QStringList& names = {})
    {
        if (!db.RecordDbCreate(base, participantFields()) || !db.RecordDbOpen(base))
            qFatal("fixture: %s", qPrintable(db.errorString()));
        for (QString name : names) {
            // A trailing star marks the record just added: RecordDbAdd leaves the cursor on the
            // new record, so RecordDbMarkDeleted reaches it.
            const bool marked = name.endsWith(u'*');
            if (marked)
                name.chop(1);
            // Note and photo are made from the name, so later checks can tell which record's
            // fields ended up where.
            if (!db.RecordDbAdd(
                    {textToGbk(name), textToGbk(name + u"备注"_s), textToGbk(name + u".jpg"_s)}) ||
                (marked && !db.RecordDbMarkDeleted()))
                qFatal("fixture: %s", qPrintable(db.errorString()));
        }
    }
};

const QStringList fiveNames{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s};

} // namespace

class TestRecordDb : public QObject {
    Q_OBJECT

private slots:
    void createWritesEmptyFileNotOpened();
    void createRefuses_data();
    void createRefuses();
    void createReplacesExistingFile();
    void extensionAdded_data();
    void extensionAdded();
    void openWhatIsOpenChangesNothing_data();
    void openWhatIsOpenChangesNothing();
    void openMissingFileCreatesNothing();
    void closeByPath_data();
    void closeByPath();
    void countIncludesMarked();
    void goToClamps_data();
    void goToClamps();
    void readFieldByPositionAndName();
    void noRecordUnderCursor();
    void writeFieldCutsToSize_data();
    void writeFieldCutsToSize();
    void addAppendsAndMovesCursor();
    void addWithNoneCurrent();
    void addAllIsOneTransaction();
    void findFromCursor();
    void markAndUndelete();
    void removeRenumbers_data();
    void removeRenumbers();
    void removeUnknownNumberChangesNothing();
    void clearRemovesAll();
    void refusesDamagedFile_data();
    void refusesDamagedFile();
    void recoversCutOffTransaction();
    void closedFileChangedBehindItsBack_data();
    void closedFileChangedBehindItsBack();
    void changesAreSeenByAnotherConnection();
    void shortLockIsWaitedOut();
    void failedReadIsNoAnswer();
    void markRefusedWhenMarkedMeanwhile();
    void createOverOpenFile_data();
    void createOverOpenFile();
    void findEqualAnswersAsFind();
    void removeKeepsNumberingAcrossBlocks();
    void upgradesVersion1File();
    void checkedFileIsCheckedAgainOnlyWhenChanged_data();
    void checkedFileIsCheckedAgainOnlyWhenChanged();
    void sideTableKeptWithTheMarks();
    void sideTableRefusesWhatIsNotOne_data();
    void sideTableRefusesWhatIsNotOne();
};

void TestRecordDb::createWritesEmptyFileNotOpened()
{
    TestDir dir;
    RecordDb db;
    // The name has no extension, so .edb is added on disk.
    QVERIFY(db.RecordDbCreate(dir.tmp.path() + u"/database"_s, participantFields()));
    QVERIFY(QFile::exists(dir.tmp.path() + u"/database.edb"_s));
    QVERIFY(!db.isOpen());
    QCOMPARE(db.RecordDbCount(), 0);

    QVERIFY(db.RecordDbOpen(dir.tmp.path() + u"/database.edb"_s));
    QCOMPARE(db.currentPath(), dir.tmp.path() + u"/database.edb"_s);
    QCOMPARE(db.RecordDbCount(), 0);
    // An open, empty table still reports cursor 1.
    QCOMPARE(db.cursor(), 1);
    const QList<RecordField> fields = db.fields();
    QCOMPARE(fields.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fields[i].name, participantFields()[i].name);
        QCOMPARE(fields[i].size, 20);
    }
    db.RecordDbClose();
    QVERIFY(!db.isOpen());
    QCOMPARE(db.currentPath(), QString());
    // A clean close leaves no rollback journal behind.
    QVERIFY(!QFile::exists(dir.tmp.path() + u"/database.edb-journal"_s));
}

void TestRecordDb::createRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<RecordField>>("fields");
    QTest::newRow("no fields") << u"database"_s << QList<RecordField>{};
    QTest::newRow("zero size") << u"database"_s << QList<RecordField>{{gbk(u"姓名"), 0}};
    QTest::newRow("empty name") << u"database"_s << QList<RecordField>{{QByteArray(), 20}};
    // A missing parent folder is refused without creating anything.
    QTest::newRow("missing folder") << u"no/such/database"_s << participantFields();
}

void TestRecordDb::createRefuses()
{
    QFETCH(QString, name);
    QFETCH(QList<RecordField>, fields);
    TestDir dir;
    RecordDb db;
    QVERIFY(!db.RecordDbCreate(dir.tmp.path() + u'/' + name, fields));
    QVERIFY(!db.errorString().isEmpty());
    // A refused create leaves the temporary folder empty.
    QVERIFY(QDir(dir.tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestRecordDb::createReplacesExistingFile()
{
    Fixture f(fiveNames);
    RecordDb other;
    // A second handle recreates the file f.db has open; reopened, it holds no records.
    QVERIFY(other.RecordDbCreate(f.base, participantFields()));
    QVERIFY(other.RecordDbOpen(f.base));
    QCOMPARE(other.RecordDbCount(), 0);
    other.RecordDbClose();

    // Creating the file this object has open closes it first.
    QVERIFY(f.db.RecordDbCreate(f.file, {{gbk(u"姓名"), 8}}));
    QVERIFY(!f.db.isOpen());
    QVERIFY(f.db.RecordDbOpen(f.file));
    QCOMPARE(f.db.fields().size(), 1);
    QCOMPARE(f.db.fields()[0].size, 8);
    // Only database.edb remains: the replacement left no journal or temp file.
    QCOMPARE(QDir(f.dir.tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"database.edb"_s});
}

void TestRecordDb::extensionAdded_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("onDisk");
    QTest::newRow("none") << u"database"_s << u"database.edb"_s;
    QTest::newRow("edb") << u"database.edb"_s << u"database.edb"_s;
    // A name with some other extension keeps it; .edb is added only when there is none.
    QTest::newRow("other") << u"names.dat"_s << u"names.dat"_s;
    // Non-ASCII names get the extension too.
    QTest::newRow("chinese") << u"参选人"_s << u"参选人.edb"_s;
}

void TestRecordDb::extensionAdded()
{
    QFETCH(QString, given);
    QFETCH(QString, onDisk);
    TestDir dir;
    RecordDb db;
    QVERIFY(db.RecordDbCreate(dir.tmp.path() + u'/' + given, participantFields()));
    QVERIFY(QFile::exists(dir.tmp.path() + u'/' + onDisk));
    QVERIFY(db.RecordDbOpen(dir.tmp.path() + u'/' + given));
    QCOMPARE(db.currentPath(), dir.tmp.path() + u'/' + onDisk);
}

void TestRecordDb::openWhatIsOpenChangesNothing_data()
{
    QTest::addColumn<QString>("suffix"); // appended to the directory
    QTest::newRow("same path") << u"/database.edb"_s;
    QTest::newRow("without extension") << u"/database"_s;
    QTest::newRow("extension in capitals") << u"/database.EDB"_s;
    QTest::newRow("name in capitals") << u"/DATABASE"_s;
    QTest::newRow("dot segment") << u"/./database.edb"_s;
}

void TestRecordDb::openWhatIsOpenChangesNothing()
{
    QFETCH(QString, suffix);
    Fixture f(fiveNames);
    f.db.RecordDbGoTo(3);
    // Opening the file already open is refused, and the cursor and the record under it stay as
    // they were.
    QVERIFY(!f.db.RecordDbOpen(f.dir.tmp.path() + suffix));
    QVERIFY(f.db.isOpen());
    QCOMPARE(f.db.cursor(), 3);
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"丙"));

    // The whole path compared ignoring case, whether or not such a file exists on this system.
    QVERIFY(!f.db.RecordDbOpen((f.dir.tmp.path() + suffix).toUpper()));
    QCOMPARE(f.db.cursor(), 3);
    QCOMPARE(f.db.currentPath(), f.file);
}

void TestRecordDb::openMissingFileCreatesNothing()
{
    Fixture f(fiveNames);
    const QString missing = f.dir.tmp.path() + u"/missing"_s;
    QVERIFY(!f.db.RecordDbOpen(missing));
    // A failed open must create the file under neither name.
    QVERIFY(!QFile::exists(missing + u".edb"_s));
    QVERIFY(!QFile::exists(missing));
    QVERIFY(f.db.errorString().contains(u"missing.edb"_s));
    // A failed open leaves no database current.
    QVERIFY(!f.db.isOpen());
    QCOMPARE(f.db.RecordDbCount(), 0);

    // A FIFO under the name is refused at once instead of waiting for a writer.
    const QString fifo = f.dir.tmp.path() + u"/fifo.edb"_s;
    // mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QVERIFY(!f.db.RecordDbOpen(fifo));
    QVERIFY(f.db.errorString().contains(u"fifo.edb"_s));
}

void TestRecordDb::closeByPath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("closes");
    QTest::newRow("same") << u"/database.edb"_s << true;
    QTest::newRow("without extension") << u"/database"_s << true;
    // Closing by path matches the open file as opening does: case ignored and the extension
    // optional.
    QTest::newRow("capitals") << u"/DataBase.EDB"_s << true;
    QTest::newRow("another file") << u"/other.edb"_s << false;
}

void TestRecordDb::closeByPath()
{
    QFETCH(QString, suffix);
    QFETCH(bool, closes);
    Fixture f(fiveNames);
    f.db.RecordDbClose(f.dir.tmp.path() + suffix);
    QCOMPARE(f.db.isOpen(), !closes);
    QCOMPARE(f.db.RecordDbCount(), closes ? 0 : 5);
    f.db.RecordDbClose(f.file); // closing what is not open does nothing
    f.db.RecordDbClose();
    QVERIFY(!f.db.isOpen());
}

void TestRecordDb::countIncludesMarked()
{
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s, u"丁*"_s});
    QCOMPARE(f.db.RecordDbCount(), 4);
    f.db.RecordDbClose();
    // Closed, the count is 0 rather than an error value.
    QCOMPARE(f.db.RecordDbCount(), 0);
    QVERIFY(f.db.RecordDbOpen(f.base));
    QCOMPARE(f.db.RecordDbCount(), 4);
}

void TestRecordDb::goToClamps_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 5 << 3 << 3;
    QTest::newRow("last") << 5 << 5 << 5;
    // GoTo clamps to 1..count, and to 1 on an empty table.
    QTest::newRow("zero") << 5 << 0 << 1;
    QTest::newRow("negative") << 5 << -5 << 1;
    QTest::newRow("above count") << 5 << 15 << 5;
    QTest::newRow("int max") << 5 << INT_MAX << 5;
    QTest::newRow("empty table") << 0 << 3 << 1;
}

void TestRecordDb::goToClamps()
{
    QFETCH(int, records);
    QFETCH(int, target);
    QFETCH(int, expected);
    Fixture f(fiveNames.mid(0, records));
    // Starting from 2 shows the clamp sets the cursor instead of ignoring an out-of-range target.
    f.db.RecordDbGoTo(2);
    f.db.RecordDbGoTo(target);
    QCOMPARE(f.db.cursor(), expected);
    // Fixture adds names in order, so record expected holds fiveNames[expected - 1].
    if (records > 0)
        QCOMPARE(f.db.RecordDbReadField(1), textToGbk(fiveNames[expected - 1]));
    f.db.RecordDbGoFirst();
    QCOMPARE(f.db.cursor(), 1);
}

void TestRecordDb::readFieldByPositionAndName()
{
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s});
    f.db.RecordDbGoTo(2);
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"乙"));
    QCOMPARE(f.db.RecordDbReadField(2), gbk(u"乙备注"));
    QCOMPARE(f.db.RecordDbReadField(3), gbk(u"乙.jpg"));
    QCOMPARE(f.db.RecordDbReadField(gbk(u"姓名")), gbk(u"乙"));
    QCOMPARE(f.db.RecordDbReadField(gbk(u"备注")), gbk(u"乙备注"));
    QCOMPARE(f.db.RecordDbReadField(gbk(u"照片")), gbk(u"乙.jpg"));
    QVERIFY(f.db.RecordDbIsDeleted()); // a marked record reads like any other
    // Positions outside 1..3 and unknown field names read as empty bytes and leave the cursor
    // alone.
    QCOMPARE(f.db.RecordDbReadField(0), QByteArray());
    QCOMPARE(f.db.RecordDbReadField(4), QByteArray());
    QCOMPARE(f.db.RecordDbReadField(gbk(u"电话")), QByteArray());
    QCOMPARE(f.db.cursor(), 2);
}

void TestRecordDb::noRecordUnderCursor()
{
    Fixture f;
    QCOMPARE(f.db.cursor(), 1);
    // With no records, cursor 1 points at nothing, and every call that needs a record fails.
    QCOMPARE(f.db.RecordDbReadField(1), QByteArray());
    QCOMPARE(f.db.RecordDbReadField(gbk(u"姓名")), QByteArray());
    QVERIFY(!f.db.RecordDbIsDeleted());
    QVERIFY(!f.db.RecordDbMarkDeleted());
    QVERIFY(!f.db.RecordDbWriteField(1, "x"));
    QVERIFY(!f.db.RecordDbUndelete());
    // With true the undelete covers all records, so it succeeds even with nothing under the
    // cursor.
    QVERIFY(f.db.RecordDbUndelete(true));
    QVERIFY(!f.db.RecordDbFind([](const RecordView&) { return true; }));
    QCOMPARE(f.db.RecordDbCount(), 0);
    QCOMPARE(f.db.cursor(), 1);
}

void TestRecordDb::writeFieldCutsToSize_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored");
    const QByteArray ascii = "abcdefghijklmnopqrstuvwxyz";
    const QByteArray eleven = gbk(u"张张张张张张张张张张张"); // 22 bytes
    const QByteArray ten = gbk(u"张张张张张张张张张张");
    for (bool byName : {false, true}) {
        const char* how = byName ? "by name" : "by position";
        QTest::addRow("short, %s", how) << byName << gbk(u"李四") << gbk(u"李四");
        QTest::addRow("20 bytes, %s", how) << byName << ascii.left(20) << ascii.left(20);
        QTest::addRow("ascii cut, %s", how) << byName << ascii << ascii.left(20);
        // Eleven two-byte characters, 22 bytes, keep ten, 20 bytes.
        QTest::addRow("two-byte cut, %s", how) << byName << eleven << ten;
        // One letter and ten characters make 21 bytes. A cut at 20 would split the tenth
        // character, so 19 bytes stay: the letter and nine characters.
        QTest::addRow("never mid-character, %s", how) << byName << "a" + ten << "a" + ten.left(18);
        QTest::addRow("empty, %s", how) << byName << QByteArray() << QByteArray();
    }
}

void TestRecordDb::writeFieldCutsToSize()
{
    QFETCH(bool, byName);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    Fixture f(fiveNames);
    f.db.RecordDbGoTo(4);
    // Writes go to the record under the cursor, 4, and only to field 2, whether it is named or
    // given by position.
    QVERIFY(byName ? f.db.RecordDbWriteField(gbk(u"备注"), text) : f.db.RecordDbWriteField(2, text));
    QCOMPARE(f.db.RecordDbReadField(2), stored);
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"丁"));
    f.db.RecordDbGoTo(3);
    // The neighbouring record 3 keeps its note.
    QCOMPARE(f.db.RecordDbReadField(2), gbk(u"丙备注"));

    // Add cuts the same way.
    QVERIFY(f.db.RecordDbAdd({text, text}));
    QCOMPARE(f.db.RecordDbReadField(1), stored);
    QCOMPARE(f.db.RecordDbReadField(2), stored);
}

void TestRecordDb::addAppendsAndMovesCursor()
{
    Fixture f(fiveNames);
    f.db.RecordDbGoTo(2);
    // A shorter value list leaves the remaining fields empty.
    QVERIFY(f.db.RecordDbAdd({gbk(u"己")}));
    QCOMPARE(f.db.RecordDbCount(), 6);
    QCOMPARE(f.db.cursor(), 6);
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"己"));
    QCOMPARE(f.db.RecordDbReadField(2), QByteArray());
    QCOMPARE(f.db.RecordDbReadField(3), QByteArray());
    QVERIFY(!f.db.RecordDbIsDeleted());

    // An add with no values gives a record whose fields are all empty.
    QVERIFY(f.db.RecordDbAdd());
    QCOMPARE(f.db.cursor(), 7);
    QCOMPARE(f.db.RecordDbReadField(1), QByteArray());
    // Values beyond the field list are ignored.
    QVERIFY(f.db.RecordDbAdd({"a", "b", "c", "d"}));
    QCOMPARE(f.db.RecordDbReadField(3), QByteArray("c"));
    // The valueless record shows as an empty name in dump.
    QCOMPARE(dump(f.db), (fiveNames + QStringList{u"己"_s, QString(), u"a"_s}));
}

void TestRecordDb::addWithNoneCurrent()
{
    Fixture f(fiveNames);
    f.db.RecordDbClose();
    QVERIFY(!f.db.RecordDbAdd({gbk(u"己")}));
    QVERIFY(!f.db.errorString().isEmpty());
    QVERIFY(f.db.RecordDbOpen(f.base));
    // The add refused while closed wrote nothing.
    QCOMPARE(f.db.RecordDbCount(), 5);
}

void TestRecordDb::addAllIsOneTransaction()
{
    Fixture f(fiveNames);
    // The header's change counter moves once per committed transaction.
    const auto changes = [&f] { return readBytes(f.file).mid(24, 4); };
    const QByteArray before = changes();
    // One full record, one whose name is cut to 20 bytes, one empty.
    QVERIFY(f.db.RecordDbAddAll({{gbk(u"己"), "r", "p.jpg"}, {"abcdefghijklmnopqrstuvwxyz"}, {}}));
    QCOMPARE(qFromBigEndian<quint32>(changes().constData()), qFromBigEndian<quint32>(before.constData()) + 1);
    // The cursor ends on the last record added, 8.
    QCOMPARE(f.db.cursor(), 8);
    QCOMPARE(dump(f.db), (fiveNames + QStringList{u"己"_s, u"abcdefghijklmnopqrst"_s, QString()}));
    f.db.RecordDbGoTo(6);
    QCOMPARE(f.db.RecordDbReadField(3), QByteArray("p.jpg"));

    // Another program holding the file: none of them is added, and the caller is told.
    f.db.setBusyTimeout(50);
    LockHolder lock(f.file);
    QVERIFY(!f.db.RecordDbAddAll({{"x"}, {"y"}}));
    QVERIFY(!f.db.errorString().isEmpty());
    lock.release();
    // After the lock is released the count is still 8: the refused batch added none of its
    // records.
    QCOMPARE(f.db.RecordDbCount(), 8);
}

void TestRecordDb::findFromCursor()
{
    Fixture f({u"甲"_s, u"乙"_s, u"甲*"_s, u"丙"_s, u"甲"_s});
    const auto named = [](const char16_t* name) {
        // Matches on field 1, which is index 0 of fields.
        return [gbk = gbk(name)](const RecordView& r) { return r.fields.value(0) == gbk; };
    };
    f.db.RecordDbGoTo(2);
    QVERIFY(f.db.RecordDbFind(named(u"甲"))); // record 1 lies before the cursor
    QCOMPARE(f.db.cursor(), 3);               // marked records are found too
    QVERIFY(f.db.RecordDbFind(named(u"甲"))); // the cursor's own record is tested
    QCOMPARE(f.db.cursor(), 3);

    QList<RecordView> seen;
    // A scan that matches nothing visits records from the cursor to the end, here 3, 4 and 5, and
    // leaves the cursor where it was.
    QVERIFY(!f.db.RecordDbFind([&](const RecordView& r) {
        seen.append(r);
        return false;
    }));
    QCOMPARE(f.db.cursor(), 3);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].number, 3);
    QVERIFY(seen[0].deleted);
    QCOMPARE(seen[0].fields, (QList<QByteArray>{gbk(u"甲"), gbk(u"甲备注"), gbk(u"甲.jpg")}));
    QCOMPARE(seen[1].number, 4);
    QVERIFY(!seen[1].deleted);
    QCOMPARE(seen[2].number, 5);

    f.db.RecordDbGoTo(4);
    // 乙 is record 2, behind cursor 4; the search does not wrap around.
    QVERIFY(!f.db.RecordDbFind(named(u"乙")));
    QCOMPARE(f.db.cursor(), 4);
    f.db.RecordDbGoFirst();
    QVERIFY(f.db.RecordDbFind(named(u"乙")));
    QCOMPARE(f.db.cursor(), 2);

    f.db.RecordDbClose();
    // With no file open, a search finds nothing.
    QVERIFY(!f.db.RecordDbFind([](const RecordView&) { return true; }));
}

void TestRecordDb::markAndUndelete()
{
    Fixture f(fiveNames);
    for (int n : {2, 4, 5}) {
        f.db.RecordDbGoTo(n);
        QVERIFY(!f.db.RecordDbIsDeleted());
        QVERIFY(f.db.RecordDbMarkDeleted());
        QVERIFY(f.db.RecordDbIsDeleted());
        QVERIFY(f.db.errorString().isEmpty());
        QVERIFY(!f.db.RecordDbMarkDeleted()); // a winner is never marked twice
        QVERIFY(!f.db.errorString().isEmpty());
        QVERIFY(f.db.RecordDbIsDeleted());
        QVERIFY(f.db.errorString().isEmpty()); // cleared by the next success
    }
    QCOMPARE(dump(f.db), (QStringList{u"甲"_s, u"乙*"_s, u"丙"_s, u"丁*"_s, u"戊*"_s}));

    f.db.RecordDbGoTo(4);
    // Without an argument, undelete clears only the record under the cursor.
    QVERIFY(f.db.RecordDbUndelete());
    QCOMPARE(f.db.cursor(), 4);
    QCOMPARE(dump(f.db), (QStringList{u"甲"_s, u"乙*"_s, u"丙"_s, u"丁"_s, u"戊*"_s}));

    f.db.RecordDbGoTo(3);
    // With true every mark is cleared, even though record 3 itself was not marked.
    QVERIFY(f.db.RecordDbUndelete(true));
    QCOMPARE(f.db.cursor(), 3);
    QCOMPARE(dump(f.db), fiveNames);

    f.db.RecordDbClose();
    // Closed, each of these calls answers no.
    QVERIFY(!f.db.RecordDbMarkDeleted());
    QVERIFY(!f.db.RecordDbIsDeleted());
    QVERIFY(!f.db.RecordDbUndelete(true));
}

void TestRecordDb::removeRenumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first") << 1 << QStringList{u"乙*"_s, u"丙"_s, u"丁*"_s, u"戊"_s};
    QTest::newRow("middle") << 3 << QStringList{u"甲"_s, u"乙*"_s, u"丁*"_s, u"戊"_s};
    QTest::newRow("marked") << 4 << QStringList{u"甲"_s, u"乙*"_s, u"丙"_s, u"戊"_s};
    QTest::newRow("last") << 5 << QStringList{u"甲"_s, u"乙*"_s, u"丙"_s, u"丁*"_s};
}

void TestRecordDb::removeRenumbers()
{
    QFETCH(int, number);
    QFETCH(QStringList, left);
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s, u"丁*"_s, u"戊"_s});
    f.db.RecordDbGoTo(5);
    QVERIFY(f.db.RecordDbRemove(number));
    // Any removal sends the cursor back to 1, even when the cursor was on another record.
    QCOMPARE(f.db.cursor(), 1);
    QCOMPARE(f.db.RecordDbCount(), 4);
    QCOMPARE(dump(f.db), left);
    for (int i = 1; i <= 4; ++i) { // the other fields move with their record
        f.db.RecordDbGoTo(i);
        // left is a copy, so removing its star here only builds the expected photo field, name
        // plus .jpg.
        QCOMPARE(f.db.RecordDbReadField(3), textToGbk(left[i - 1].remove(u'*') + u".jpg"_s));
    }
    // Numbering stays dense: the next record appended is number 5.
    QVERIFY(f.db.RecordDbAdd({gbk(u"己")}));
    QCOMPARE(f.db.cursor(), 5);
    f.db.RecordDbClose();
    QVERIFY(f.db.RecordDbOpen(f.base)); // and the file still passes the checks on open
    QCOMPARE(f.db.RecordDbCount(), 5);
}

void TestRecordDb::removeUnknownNumberChangesNothing()
{
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s});
    f.db.RecordDbGoTo(3);
    // 0, a negative number and count + 1 are all refused without moving the cursor or changing
    // records.
    for (int n : {0, -1, 4}) {
        QVERIFY(!f.db.RecordDbRemove(n));
        QCOMPARE(f.db.cursor(), 3);
        QCOMPARE(dump(f.db), (QStringList{u"甲"_s, u"乙*"_s, u"丙"_s}));
    }
}

void TestRecordDb::clearRemovesAll()
{
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s});
    f.db.RecordDbGoTo(3);
    QVERIFY(f.db.RecordDbClear());
    QCOMPARE(f.db.RecordDbCount(), 0);
    QCOMPARE(f.db.cursor(), 1);
    QCOMPARE(f.db.RecordDbReadField(1), QByteArray());
    QVERIFY(f.db.RecordDbAdd({gbk(u"丁")}));
    // After clear, numbering starts again: the first record added is 1.
    QCOMPARE(f.db.cursor(), 1);
    f.db.RecordDbClose();
    QVERIFY(!f.db.RecordDbClear());
}

namespace {
// Ways of damaging a valid file before it is opened; each one must be refused.
enum class Damage {
    TextFile,
    EmptyFile,
    ForeignSqlite,
    Truncated,
    BrokenRecordsPage,
    BrokenSchemaPage,
    MetaDropped,
    BlockCountsWrong
};
}
Q_DECLARE_METATYPE(Damage)

void TestRecordDb::refusesDamagedFile_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("text file named .edb") << Damage::TextFile;
    QTest::newRow("empty file") << Damage::EmptyFile;
    QTest::newRow("another program's SQLite file") << Damage::ForeignSqlite;
    QTest::newRow("cut in half") << Damage::Truncated;
    QTest::newRow("records page overwritten") << Damage::BrokenRecordsPage;
    QTest::newRow("schema page overwritten") << Damage::BrokenSchemaPage;
    QTest::newRow("field list dropped") << Damage::MetaDropped;
    QTest::newRow("numbering table wrong") << Damage::BlockCountsWrong;
}

void TestRecordDb::refusesDamagedFile()
{
    QFETCH(Damage, damage);
    TestDir dir;
    const QString file = dir.tmp.path() + u"/database.edb"_s;
    {
        // Large fields put each record on a page of its own.
        RecordDb db;
        QVERIFY(db.RecordDbCreate(file, {{gbk(u"姓名"), 20}, {gbk(u"备注"), 3000}}));
        QVERIFY(db.RecordDbOpen(file));
        for (int i = 0; i < 8; ++i)
            QVERIFY(db.RecordDbAdd({QByteArray::number(i), QByteArray(3000, char('a' + i))}));
    }
    const QByteArray good = readBytes(file);
    // At least 8 pages of 4096 bytes, so the last 4096 bytes can be overwritten without reaching
    // page 1.
    QVERIFY(good.size() >= 8 * 4096);
    switch (damage) {
    case Damage::TextFile:
        writeBytes(file, gbk(u"姓名,备注,照片\r\n张三,,\r\n"));
        break;
    case Damage::EmptyFile:
        writeBytes(file, {});
        break;
    case Damage::ForeignSqlite:
        QFile::remove(file);
        QVERIFY(rawExec(file, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
        break;
    case Damage::Truncated:
        writeBytes(file, good.left(good.size() / 2));
        break;
    case Damage::BrokenRecordsPage: {
        QByteArray bytes = good;
        // Fills the last 4096 bytes with a repeating byte pattern.
        for (qsizetype i = bytes.size() - 4096; i < bytes.size(); ++i)
            bytes[i] = char(i * 37);
        writeBytes(file, bytes);
        break;
    }
    case Damage::BrokenSchemaPage: {
        QByteArray bytes = good;
        // Bytes 100 to 4095, the rest of page 1 after SQLite's 100-byte header, where the schema
        // is kept.
        for (qsizetype i = 100; i < 4096; ++i)
            bytes[i] = char(0xA5);
        writeBytes(file, bytes);
        break;
    }
    case Damage::MetaDropped:
        QVERIFY(rawExec(file, "DROP TABLE meta"));
        break;
    case Damage::BlockCountsWrong:
        // Lowers every row's live count by one, so the numbering table no longer agrees with the
        // records.
        QVERIFY(rawExec(file, "UPDATE blocks SET live = live - 1"));
        break;
    }
    // Read after the damage, so the open can be shown to write nothing, not even a repair.
    const QByteArray before = readBytes(file);

    RecordDb db;
    QVERIFY(!db.RecordDbOpen(file));
    QVERIFY(!db.isOpen());
    QVERIFY2(db.errorString().contains(u"database.edb"_s), qPrintable(db.errorString()));
    QVERIFY(!db.RecordDbOpen(file)); // refused again, not taken as already open
    QCOMPARE(readBytes(file), before);
    // Nor does the open leave a journal or other file beside it.
    QCOMPARE(QDir(dir.tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"database.edb"_s});
}

void TestRecordDb::recoversCutOffTransaction()
{
    // The file and journal as a power cut would leave them in the middle of a transaction: the
    // journal is hot and some changed pages are already in the file.
    TestDir dir;
    const QString live = dir.tmp.path() + u"/live.edb"_s;
    const QString image = dir.tmp.path() + u"/database.edb"_s;
    RecordDb db;
    QVERIFY(db.RecordDbCreate(live, {{gbk(u"姓名"), 20}, {gbk(u"备注"), 3000}}));
    QVERIFY(db.RecordDbOpen(live));
    for (int i = 0; i < 8; ++i)
        QVERIFY(db.RecordDbAdd({QByteArray::number(i), QByteArray(3000, 'x')}));
    db.RecordDbClose();
    const QByteArray committed = readBytes(live);

    sqlite3* raw = nullptr;
    // cache_size = 2 makes SQLite write changed pages into the file before commit, so the file
    // differs from the committed bytes while the journal holds the originals.
    QCOMPARE(sqlite3_open(QFile::encodeName(live).constData(), &raw), SQLITE_OK);
    QCOMPARE(sqlite3_exec(raw,
                          "PRAGMA cache_size = 2; BEGIN; UPDATE records SET deleted = 1, f1 = 'changed', "
                          "f2 = zeroblob(3000);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY(QFile::exists(live + u"-journal"_s));
    QVERIFY(readBytes(live) != committed);
    // The file and its hot journal are copied mid-transaction, making the pair a crash would
    // leave.
    QVERIFY(QFile::copy(live, image));
    QVERIFY(QFile::copy(live + u"-journal"_s, image + u"-journal"_s));
    // Rolling back the original leaves the copies as they were.
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);

    // The open rolls the hot journal back: all eight records read as committed, unmarked, and the
    // journal is gone.
    QVERIFY2(db.RecordDbOpen(image), qPrintable(db.errorString()));
    QCOMPARE(db.RecordDbCount(), 8);
    for (int i = 1; i <= 8; ++i) {
        db.RecordDbGoTo(i);
        QCOMPARE(db.RecordDbReadField(1), QByteArray::number(i - 1));
        QCOMPARE(db.RecordDbReadField(2), QByteArray(3000, 'x'));
        QVERIFY(!db.RecordDbIsDeleted());
    }
    QVERIFY(!QFile::exists(image + u"-journal"_s));
}

namespace {
// What happens to the file between its close and the next open by the same object.
enum class Change {
    None,
    WrittenByAnother,
    BrokenByAnother,
    Replaced,
    Removed,
    TextInItsPlace,
    CutShort,
    CutOffTransaction
};
}
Q_DECLARE_METATYPE(Change)

void TestRecordDb::closedFileChangedBehindItsBack_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("unchanged") << Change::None << true << fiveNames;
    QTest::newRow("written by another program")
        << Change::WrittenByAnother << true << QStringList{u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s, u"己"_s};
    // A change by another program is checked in full, as on any opening after one.
    QTest::newRow("numbering broken by another program") << Change::BrokenByAnother << false << QStringList();
    QTest::newRow("replaced by a new register") << Change::Replaced << true << QStringList();
    QTest::newRow("removed") << Change::Removed << false << QStringList();
    QTest::newRow("overwritten with text") << Change::TextInItsPlace << false << QStringList();
    QTest::newRow("cut short") << Change::CutShort << false << QStringList();
    QTest::newRow("transaction cut off by a crash") << Change::CutOffTransaction << true << fiveNames;
}

void TestRecordDb::closedFileChangedBehindItsBack()
{
    QFETCH(Change, change);
    QFETCH(bool, opens);
    QFETCH(QStringList, records);
    Fixture f(fiveNames);
    // The cursor is moved to 3 so that reopening can be seen to put it back to 1.
    f.db.RecordDbGoTo(3);
    f.db.RecordDbClose();
    switch (change) {
    case Change::None:
        break;
    case Change::WrittenByAnother: {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.file));
        QVERIFY(other.RecordDbRemove(1));
        QVERIFY(other.RecordDbAdd({gbk(u"己")}));
        break;
    }
    case Change::BrokenByAnother:
        QVERIFY(rawExec(f.file, "UPDATE blocks SET live = live - 1"));
        break;
    case Change::Replaced: {
        RecordDb other;
        QVERIFY(other.RecordDbCreate(f.file, participantFields()));
        break;
    }
    case Change::Removed:
        QVERIFY(QFile::remove(f.file));
        break;
    case Change::TextInItsPlace:
        writeBytes(f.file, gbk(u"姓名,备注,照片\r\n"));
        break;
    case Change::CutShort: {
        const QByteArray whole = readBytes(f.file);
        writeBytes(f.file, whole.left(whole.size() / 2));
        break;
    }
    case Change::CutOffTransaction: {
        // A writer killed in the middle of a transaction: the journal is hot and a changed page
        // is already in the file.
        const QString copy = f.dir.tmp.path() + u"/copy.edb"_s;
        QVERIFY(QFile::copy(f.file, copy));
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &raw), SQLITE_OK);
        // cache_size = 1 pushes changed pages into the copy before commit, so the copy's file
        // differs from the original while its journal is hot.
        QCOMPARE(sqlite3_exec(raw, "PRAGMA cache_size = 1; BEGIN; UPDATE records SET f1 = zeroblob(3000);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(readBytes(copy) != readBytes(f.file));
        // The mid-transaction copy and its journal are written over the original's names, so
        // f.file now looks like a crashed writer's.
        writeBytes(f.file, readBytes(copy));
        writeBytes(f.file + u"-journal"_s, readBytes(copy + u"-journal"_s));
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        break;
    }
    }
    QCOMPARE(f.db.RecordDbOpen(f.base), opens);
    QCOMPARE(f.db.isOpen(), opens);
    if (!opens) {
        QVERIFY(!f.db.errorString().isEmpty());
        return;
    }
    QCOMPARE(f.db.cursor(), 1);
    QCOMPARE(f.db.fields().size(), 3);
    QCOMPARE(dump(f.db), records);
    // Whatever journal was there has been dealt with by the open.
    QVERIFY(!QFile::exists(f.file + u"-journal"_s));
}

void TestRecordDb::changesAreSeenByAnotherConnection()
{
    Fixture f(fiveNames);
    f.db.RecordDbGoTo(3);
    QVERIFY(f.db.RecordDbMarkDeleted());

    // What a call reported done is in the file: a second connection, opened while the first still
    // holds the file open, sees it.
    RecordDb other;
    QVERIFY(other.RecordDbOpen(f.file));
    // other sees f.db's mark at once, without f.db closing.
    QCOMPARE(dump(other), (QStringList{u"甲"_s, u"乙"_s, u"丙*"_s, u"丁"_s, u"戊"_s}));

    // A record read before another connection changes it is read again afterwards.
    f.db.RecordDbGoTo(5);
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"戊"));
    QCOMPARE(f.db.RecordDbCount(), 5);
    other.RecordDbGoTo(5);
    QVERIFY(other.RecordDbWriteField(1, gbk(u"庚")));
    // f.db reads record 5 again instead of keeping the name it read before.
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"庚"));
    QVERIFY(other.RecordDbMarkDeleted());
    QVERIFY(f.db.RecordDbIsDeleted());
    QVERIFY(other.RecordDbUndelete());
    QVERIFY(other.RecordDbRemove(1));
    // other removed record 1, so f.db now sees four records, renumbered.
    QCOMPARE(dump(f.db), (QStringList{u"乙"_s, u"丙*"_s, u"丁"_s, u"庚"_s}));
    // f.db clears every mark; other, on record 2, now 丙, sees it unmarked.
    QVERIFY(f.db.RecordDbUndelete(true));
    other.RecordDbGoTo(2);
    QVERIFY(!other.RecordDbIsDeleted());
}

void TestRecordDb::shortLockIsWaitedOut()
{
    Fixture f({u"甲"_s, u"乙*"_s});
    RecordDb reader;
    QVERIFY(reader.RecordDbOpen(f.file));
    LockHolder lock(f.file);
    // The lock is held for about a second and the reader uses its default busy wait, so the read
    // waits and then succeeds.
    std::thread releaser([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        lock.release();
    });
    reader.RecordDbGoTo(2);
    bool ok = false;
    const bool marked = reader.RecordDbIsDeleted(&ok);
    releaser.join();
    QVERIFY2(ok, qPrintable(reader.errorString()));
    QVERIFY(marked);
    QCOMPARE(reader.RecordDbCount(), 2);
}

void TestRecordDb::failedReadIsNoAnswer()
{
    Fixture f({u"甲"_s, u"乙*"_s, u"丙"_s});
    RecordDb reader;
    reader.setBusyTimeout(50);
    QVERIFY(reader.RecordDbOpen(f.file));
    LockHolder lock(f.file);

    // -1 tells a failed count apart from an empty table.
    QCOMPARE(reader.RecordDbCount(), -1);
    // The cause in the operator's words, not SQLite's "database is locked".
    QVERIFY2(reader.errorString().contains(u"正被其他程序使用"_s), qPrintable(reader.errorString()));
    // GoTo still moves the cursor without reading the file.
    reader.RecordDbGoTo(3);
    QCOMPARE(reader.cursor(), 3);
    bool ok = true;
    QVERIFY(reader.RecordDbIsDeleted(&ok)); // never "not marked" for a record not read
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(reader.RecordDbReadField(1, &ok), QByteArray());
    QVERIFY(!ok);
    ok = true;
    QVERIFY(!reader.RecordDbFind([](const RecordView&) { return true; }, &ok));
    QVERIFY(!ok);
    ok = true;
    QVERIFY(!reader.RecordDbFindEqual(1, gbk(u"丙"), &ok));
    QVERIFY(!ok);
    // A mark is refused while the lock is held.
    QVERIFY(!reader.RecordDbMarkDeleted());
    QVERIFY(!reader.errorString().isEmpty());
    QCOMPARE(reader.cursor(), 3);

    lock.release();
    // Once the lock is gone every call works again and errorString is cleared.
    QVERIFY(!reader.RecordDbIsDeleted(&ok));
    QVERIFY(ok);
    QVERIFY(reader.errorString().isEmpty());
    QCOMPARE(reader.RecordDbCount(), 3);
    QVERIFY(reader.RecordDbFindEqual(1, gbk(u"丙"), &ok));
    QVERIFY(ok);
    QVERIFY(reader.RecordDbMarkDeleted());
    QCOMPARE(dump(f.db), (QStringList{u"甲"_s, u"乙*"_s, u"丙*"_s}));
}

void TestRecordDb::markRefusedWhenMarkedMeanwhile()
{
    Fixture f({u"甲"_s, u"乙"_s});
    f.db.RecordDbGoTo(2);
    QVERIFY(!f.db.RecordDbIsDeleted());
    RecordDb other;
    QVERIFY(other.RecordDbOpen(f.file));
    other.RecordDbGoTo(2);
    QVERIFY(other.RecordDbMarkDeleted());
    // f.db saw record 2 unmarked, but marking checks the record again, so the second mark is
    // refused and the message names record 2.
    QVERIFY(!f.db.RecordDbMarkDeleted());
    QVERIFY(f.db.errorString().contains(u"2"_s));
    QVERIFY(f.db.RecordDbIsDeleted());
}

void TestRecordDb::createOverOpenFile_data()
{
    QTest::addColumn<bool>("sameHandle");
    QTest::newRow("by the handle that holds it") << true;
    QTest::newRow("by another handle") << false;
}

void TestRecordDb::createOverOpenFile()
{
    QFETCH(bool, sameHandle);
    Fixture f(fiveNames);
    f.db.RecordDbGoTo(3);
    RecordDb other;
    RecordDb& creator = sameHandle ? f.db : other;
    QVERIFY(creator.RecordDbCreate(f.base, participantFields()));
    // Even when another handle recreated it, open succeeds: f.db takes the new file as a different
    // file from the one it held, and starts on it at cursor 1.
    QVERIFY2(f.db.RecordDbOpen(f.base), qPrintable(f.db.errorString()));
    QCOMPARE(f.db.RecordDbCount(), 0);
    QCOMPARE(f.db.cursor(), 1);
    QVERIFY(f.db.RecordDbAdd({gbk(u"己")}));
    QVERIFY(!f.db.RecordDbOpen(f.base)); // now it is the file held
    QCOMPARE(f.db.RecordDbCount(), 1);

    QFile::remove(f.file); // gone: nothing is left open on it
    QVERIFY(!f.db.RecordDbOpen(f.base));
    QVERIFY(!f.db.isOpen());
}

void TestRecordDb::findEqualAnswersAsFind()
{
    // Equal names across blocks of the numbering, marked ones, texts cut to the field size.
    QStringList names;
    for (int i = 1; i <= 700; ++i)
        names << (i % 97 == 0 ? u"同名"_s : u"人%1"_s.arg(i % 250)) + (i % 3 == 0 ? u"*"_s : u""_s);
    Fixture f(names);
    // Removing 5 and 300 renumbers the records after each of them before any search runs.
    QVERIFY(f.db.RecordDbRemove(5));
    QVERIFY(f.db.RecordDbRemove(300));
    // Probes include a note value, empty bytes, a prefix of a name, and a text far longer than a
    // 20-byte field can hold.
    const QList<QByteArray> probes{
        gbk(u"同名"), gbk(u"人7"),    gbk(u"人249"), gbk(u"人7备注"),
        QByteArray(), gbk(u"不存在"), gbk(u"同"),    textToGbk(u"同名"_s + QString(30, u'长'))};
    const int count = f.db.RecordDbCount();
    // Positions 0 and 4 lie outside the three fields; the scan never matches there, and FindEqual
    // must agree.
    for (int position = 0; position <= 4; ++position) {
        for (const QByteArray& probe : probes) {
            for (int from = 1; from <= count; from += 37) {
                f.db.RecordDbGoTo(from);
                const bool scanned = f.db.RecordDbFind([&](const RecordView& r) {
                    return position >= 1 && position <= r.fields.size() && r.fields[position - 1] == probe;
                });
                const int scanCursor = f.db.cursor();
                f.db.RecordDbGoTo(from);
                bool ok = false;
                // FindEqual must give the same answer and the same cursor as the plain scan from
                // the same start, for every probe and start.
                QCOMPARE(f.db.RecordDbFindEqual(position, probe, &ok), scanned);
                QVERIFY(ok);
                QCOMPARE(f.db.cursor(), scanCursor);
            }
        }
    }
}

void TestRecordDb::removeKeepsNumberingAcrossBlocks()
{
    QStringList names;
    for (int i = 1; i <= 600; ++i)
        names << u"人%1"_s.arg(i) + (i % 7 == 0 ? u"*"_s : u""_s);
    Fixture f(names);
    // Removals at both ends and at several places in between, each renumbering the records after
    // it; the cursor returns to 1 every time.
    for (int n : {600, 1, 256, 257, 300, 511, 2}) {
        QVERIFY(f.db.RecordDbRemove(n));
        // names mirrors each removal so dump can be compared at the end.
        names.removeAt(n - 1);
        QCOMPARE(f.db.cursor(), 1);
    }
    QCOMPARE(dump(f.db), names);
    // The next record added follows the last one: number names.size() + 1.
    QVERIFY(f.db.RecordDbAdd({gbk(u"新")}));
    QCOMPARE(f.db.cursor(), names.size() + 1);
    f.db.RecordDbClose();
    QVERIFY2(f.db.RecordDbOpen(f.base), qPrintable(f.db.errorString()));
    names << u"新"_s;
    QCOMPARE(dump(f.db), names);
}

void TestRecordDb::upgradesVersion1File()
{
    // The first format: the record number itself as a dense key.
    TestDir dir;
    const QString file = dir.tmp.path() + u"/database.edb"_s;
    // Builds a file in the first layout directly: user_version 1 and a records table keyed by num,
    // with three records, the second one marked.
    QVERIFY(rawExec(
        file, "PRAGMA application_id = 1247101516; PRAGMA user_version = 1; "
              "CREATE TABLE meta(pos INTEGER PRIMARY KEY, name BLOB NOT NULL, size INTEGER NOT NULL); "
              "INSERT INTO meta VALUES(1, x'61', 20), (2, x'62', 20); "
              "CREATE TABLE records(num INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0, "
              "f1 BLOB NOT NULL DEFAULT x'', f2 BLOB NOT NULL DEFAULT x''); "
              "INSERT INTO records VALUES(1, 0, x'78', x'70'), (2, 1, x'79', x'71'), (3, 0, x'78', x'72');"));
    RecordDb db;
    // The old layout is accepted on open.
    QVERIFY2(db.RecordDbOpen(file), qPrintable(db.errorString()));
    QCOMPARE(db.RecordDbCount(), 3);
    db.RecordDbGoTo(2);
    QVERIFY(db.RecordDbIsDeleted());
    // The search starts at the cursor, 2, and stops on record 3.
    QVERIFY(db.RecordDbFindEqual(1, "x"));
    QCOMPARE(db.cursor(), 3);
    QCOMPARE(db.RecordDbReadField(2), QByteArray("r"));
    QVERIFY(db.RecordDbRemove(1));
    db.RecordDbClose();
    // After a removal and a close, the file still passes the checks on open.
    QVERIFY2(db.RecordDbOpen(file), qPrintable(db.errorString()));
    QCOMPARE(db.RecordDbCount(), 2);
    // Record 1 was removed, so the old record 2 is now first.
    QCOMPARE(db.RecordDbReadField(1), QByteArray("y"));
}

// What happens to the file, or to its check record, between the first run's close and the next
// run's open.
enum class SinceClose {
    Nothing,
    OtherProgramCommitted,
    BytesOverwritten,
    ReplacedByCopy,
    NoRecordKept,
    OtherProgramCommittedWhileOpen
};

void TestRecordDb::checkedFileIsCheckedAgainOnlyWhenChanged_data()
{
    QTest::addColumn<SinceClose>("since");
    QTest::addColumn<bool>("fullCheck");
    QTest::addColumn<bool>("opens");
    QTest::newRow("unchanged") << SinceClose::Nothing << false << true;
    QTest::newRow("another program's commit") << SinceClose::OtherProgramCommitted << true << false;
    QTest::newRow("bytes overwritten") << SinceClose::BytesOverwritten << true << false;
    QTest::newRow("replaced by a copy") << SinceClose::ReplacedByCopy << true << true;
    QTest::newRow("no record kept") << SinceClose::NoRecordKept << true << true;
    QTest::newRow("another program's commit while open")
        << SinceClose::OtherProgramCommittedWhileOpen << true << true;
}

// A file is read whole at every open unless it is as it was when last closed after a check,
// remembered in the record file across runs; any change by another program, through SQLite or
// not, brings the full check back, so a damaged file is still refused.
void TestRecordDb::checkedFileIsCheckedAgainOnlyWhenChanged()
{
    QFETCH(SinceClose, since);
    QFETCH(bool, fullCheck);
    QFETCH(bool, opens);
    TestDir dir;
    const QString file = dir.tmp.path() + u"/database.edb"_s;
    const QString record = dir.tmp.path() + u"/.database.edb.checked"_s;
    {
        RecordDb db;
        // The check record is set before create and open, so the first open can leave its mark
        // there.
        db.setCheckRecordFile(record);
        QVERIFY(db.RecordDbCreate(file, {{gbk(u"姓名"), 20}, {gbk(u"备注"), 3000}}));
        QVERIFY(db.RecordDbOpen(file));
        // The first open has no record of an earlier check, so every page is read.
        QVERIFY(db.lastOpenCheckedEveryPage());
        for (int i = 0; i < 8; ++i)
            QVERIFY(db.RecordDbAdd({QByteArray::number(i), QByteArray(3000, char('a' + i))}));
        // A raw commit lands while db still holds the file, before its close.
        if (since == SinceClose::OtherProgramCommittedWhileOpen)
            QVERIFY(rawExec(file, "UPDATE records SET f1 = x'41' WHERE ord = 1"));
    }
    switch (since) {
    case SinceClose::Nothing:
    case SinceClose::OtherProgramCommittedWhileOpen:
        break;
    case SinceClose::OtherProgramCommitted:
        QVERIFY(rawExec(file, "UPDATE blocks SET live = live - 1"));
        break;
    case SinceClose::BytesOverwritten: {
        QByteArray bytes = readBytes(file);
        for (qsizetype i = bytes.size() - 4096; i < bytes.size(); ++i)
            bytes[i] = char(i * 37);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite)); // in place: same file, same size
        QCOMPARE(f.write(bytes), bytes.size());
        break;
    }
    // Same content in a new file: the full check runs again and passes.
    case SinceClose::ReplacedByCopy:
        QVERIFY(QFile::copy(file, file + u".copy"_s));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(file + u".copy"_s, file));
        break;
    case SinceClose::NoRecordKept:
        QVERIFY(QFile::remove(record));
        break;
    }

    RecordDb next; // the next run
    next.setCheckRecordFile(record);
    QCOMPARE(next.RecordDbOpen(file), opens);
    if (opens) {
        QCOMPARE(next.lastOpenCheckedEveryPage(), fullCheck);
        QCOMPARE(next.RecordDbCount(), 8);
        next.RecordDbClose();
        QVERIFY(next.RecordDbOpen(file));
        QVERIFY(!next.lastOpenCheckedEveryPage()); // checked now, until the next change
    } else {
        // A refused file reports damage (已损坏) rather than a lock or a missing file.
        QVERIFY2(next.errorString().contains(u"已损坏"_s), qPrintable(next.errorString()));
    }
}

namespace {
// A side table events with the columns n and what.
const SideTable kEvents{"events", {{"n", false}, {"what", true}}};

QList<QVariantList> sideRows(const RecordDb& db, const SideTable& table = kEvents)
{
    // Starts with the sentinel row {-1}, which a successful read must replace; a failed read gives
    // {-2}, so either outcome shows in a comparison.
    QList<QVariantList> rows{{-1}};
    if (!db.RecordDbReadSide(table, rows))
        return {{-2}};
    return rows;
}
} // namespace

void TestRecordDb::sideTableKeptWithTheMarks()
{
    Fixture f(fiveNames);
    // A side table never written reads as no rows, not as a failure.
    QCOMPARE(sideRows(f.db), QList<QVariantList>()); // never written
    f.db.RecordDbGoTo(2);
    // The row is written together with the mark.
    QVERIFY(f.db.RecordDbMarkDeleted({kEvents, {7, gbk(u"乙")}}));
    // A marked record is refused, and its row is not written either.
    QVERIFY(!f.db.RecordDbMarkDeleted({kEvents, {8, QByteArray("again")}}));
    QVERIFY(!f.db.errorString().isEmpty());
    f.db.RecordDbGoTo(4);
    QVERIFY(f.db.RecordDbMarkDeleted({kEvents, {9, QByteArray()}}));
    // A row can also be written without marking.
    QVERIFY(f.db.RecordDbWriteSide({kEvents, {10, QByteArray("x")}}));
    QCOMPARE(dump(f.db), (QStringList{u"甲"_s, u"乙*"_s, u"丙"_s, u"丁*"_s, u"戊"_s}));
    // Integers come back as qint64; the rows are in the order written.
    QCOMPARE(sideRows(f.db),
             (QList<QVariantList>{
                 {qint64(7), gbk(u"乙")}, {qint64(9), QByteArray()}, {qint64(10), QByteArray("x")}}));

    // With true the existing rows are replaced: afterwards only the given row remains.
    QVERIFY(f.db.RecordDbUndeleteAll({kEvents, {0, QByteArray()}, true}));
    QCOMPARE(dump(f.db), fiveNames);
    QCOMPARE(sideRows(f.db), (QList<QVariantList>{{qint64(0), QByteArray()}}));
    // A replace with no values empties the table.
    QVERIFY(f.db.RecordDbWriteSide({kEvents, {}, true}));
    QCOMPARE(sideRows(f.db), QList<QVariantList>());

    // A row the table cannot take undoes the mark made with it.
    QVERIFY(rawExec(f.file, "DROP TABLE events; CREATE TABLE events(seq INTEGER PRIMARY KEY, n INTEGER)"));
    f.db.RecordDbGoTo(3);
    QVERIFY(!f.db.RecordDbMarkDeleted({kEvents, {1, QByteArray("丙")}}));
    QVERIFY(!f.db.errorString().isEmpty());
    // The mark on record 3 was undone together with the failed row.
    QCOMPARE(dump(f.db), fiveNames);

    // The side table is no part of the records: the file opens and checks as before.
    f.db.RecordDbClose();
    RecordDb other;
    // A fresh handle opens the file despite the extra table.
    QVERIFY2(other.RecordDbOpen(f.file), qPrintable(other.errorString()));
    QCOMPARE(dump(other), fiveNames);
}

void TestRecordDb::sideTableRefusesWhatIsNotOne_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<int>("values");
    QTest::newRow("the records") << QByteArray("records") << QByteArray("n") << 1;
    // META in capitals still names the field list: the name is compared ignoring case.
    QTest::newRow("the field list") << QByteArray("META") << QByteArray("n") << 1;
    QTest::newRow("the numbering") << QByteArray("blocks") << QByteArray("n") << 1;
    QTest::newRow("SQLite's own") << QByteArray("sqlite_x") << QByteArray("n") << 1;
    QTest::newRow("SQL in the name") << QByteArray("x; DROP TABLE records") << QByteArray("n") << 1;
    QTest::newRow("no name") << QByteArray() << QByteArray("n") << 1;
    // seq is the side table's row key, as the recreated table above shows, and cannot be written
    // as a column.
    QTest::newRow("the row number") << QByteArray("events") << QByteArray("seq") << 1;
    QTest::newRow("SQL in a column") << QByteArray("events") << QByteArray("n) --") << 1;
    // Two values for a single column.
    QTest::newRow("a value too many") << QByteArray("events") << QByteArray("n") << 2;
}

void TestRecordDb::sideTableRefusesWhatIsNotOne()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, column);
    QFETCH(int, values);
    Fixture f(fiveNames);
    const SideTable side{table, {{column, false}}};
    QVariantList row;
    for (int i = 0; i < values; ++i)
        row << i;
    // Each bad table, column or row is refused by every call that takes a side row, and no mark is
    // made with it.
    QVERIFY(!f.db.RecordDbWriteSide({side, row}));
    QVERIFY(!f.db.errorString().isEmpty());
    f.db.RecordDbGoTo(1);
    QVERIFY(!f.db.RecordDbMarkDeleted({side, row}));
    QVERIFY(!f.db.RecordDbUndeleteAll({side, row, true}));
    QCOMPARE(dump(f.db), fiveNames);
}

QTEST_GUILESS_MAIN(TestRecordDb)
#include "test_recorddb.moc"
