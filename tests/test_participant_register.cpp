// The participants as every window reaches them, and the draw log kept in their file.
#include "draw/DrawLog.h"
#include "draw/ParticipantRegister.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/TestDir.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using FaultInjection::DatabaseFault;

namespace {

// A register of the given names (remark "备注<name>", photo "<name>.jpg"), not left open.
void makeRegister(const ProgramDir& dir, const QList<QByteArray>& names)
{
    // A handle of its own, closed at the end, so the test's handle opens a finished file. Name n
    // gets remark "r" + n and photo n + ".jpg", so b gives rb and b.jpg.
    RecordDb maker;
    ParticipantRegister participants(maker, dir);
    QVERIFY(participants.create());
    QVERIFY(participants.openRegister());
    for (const QByteArray& n : names)
        QVERIFY(participants.add({n, "r" + n, n + ".jpg"}));
    participants.closeRegister();
}

// b sits at records 2 and 4, so its name, remark and photo each occur twice.
const QList<QByteArray> kNames{"a", "b", "c", "b", "d"};

// Names of the marked participants, read through a database object of its own.
QList<QByteArray> markedNames(const ProgramDir& dir)
{
    // A separate handle keeps the test's handle and cursor untouched. If the register will not
    // open the list is empty, the same as when nothing is marked.
    RecordDb reader;
    ParticipantRegister participants(reader, dir);
    QList<QByteArray> marked;
    if (participants.openRegister())
        participants.scan(1, [&marked](int, const Participant& p, bool won) {
            if (won)
                marked << p.姓名;
            return true;
        });
    return marked;
}

// The draw log's table as the file holds it: its statement in the schema and its rows.
struct RawLog {
    // The CREATE TABLE text SQLite keeps for draw_log, empty when there is no such table.
    QByteArray schema;
    QList<QByteArray> rows; // "item drawn hex"
};

// Reads through the SQLite C library, read-only and bypassing the record layer. hex() yields
// uppercase digits and an empty string for an empty blob, so a row without board lines reads "-2 1
// ".
RawLog rawLog(const QString& file)
{
    RawLog log;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'draw_log'", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        log.schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    // Cleared so a failed second prepare leaves nothing for the second finalize; finalizing a null
    // statement does nothing.
    st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT item, drawn, hex(board_lines) FROM draw_log ORDER BY seq", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            log.rows << QByteArray::number(sqlite3_column_int(st, 0)) + ' ' +
                            QByteArray::number(sqlite3_column_int(st, 1)) + ' ' +
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return log;
}

// Runs one or more semicolon-separated statements on an existing file, outside the record layer.
// Without SQLITE_OPEN_CREATE a missing file fails, and the result is true only if the open and
// every statement succeed.
bool rawExec(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// Tests ParticipantRegister and DrawLog on real files, each in a fresh TestDir, with database
// faults switchable per test.
class ParticipantRegisterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void openTellsTheTruth();
    void openAndCount_data();
    void openAndCount();
    void findAndCountHolding_data();
    void findAndCountHolding();
    void writeReachesOnlyParticipantsThereAre();
    void scanVisitsFromTheFirstAsked();
    void drawLogInTheDatabase();
    void drawLogKeepsItsTableInTheFile();
};

// Installs the fault hooks once for the run; each test switches a fault on only around the call
// meant to fail.
void ParticipantRegisterTest::initTestCase() { FaultInjection::installDatabaseFaults(); }

// Turns faults off after every test function, so one that fails midway cannot leave a fault active
// for the next.
void ParticipantRegisterTest::cleanup() { FaultInjection::setDatabaseFault(DatabaseFault::None); }

// openRegister must report the state as it is. With no file it fails and creates none; when
// already open it succeeds; on a file that is no register it fails with an error.
void ParticipantRegisterTest::openTellsTheTruth()
{
    TestDir t;
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    QVERIFY(!participants.openRegister());
    QVERIFY(!participants.fileExists());
    QVERIFY(!QFile::exists(t.dir.databaseFile())); // nothing made

    makeRegister(t.dir, kNames);
    QVERIFY(participants.openRegister());
    // Record 3 holds c, so the name check inside the loop shows the cursor stayed on it.
    participants.goTo(3);
    // Open already: that is no failure, and nothing changes, the cursor included.
    for (int again = 0; again < 3; ++again) {
        QVERIFY(participants.openRegister());
        QVERIFY(participants.errorString().isEmpty());
        QCOMPARE(participants.cursor(), 3);
        QCOMPARE(participants.field(ParticipantField::姓名), QByteArray("c"));
    }

    // Another handle makes the file anew: the new one is opened.
    makeRegister(t.dir, {"x"});
    QVERIFY(participants.openRegister());
    QCOMPARE(participants.count(), 1);
    participants.closeRegister();
    QVERIFY(!participants.isOpen());

    // A file that is there but no register is not a missing one.
    QVERIFY(WriteWholeFile(t.dir.databaseFile(), "not a register"));
    QVERIFY(!participants.openRegister());
    QVERIFY(participants.fileExists());
    QVERIFY(!participants.errorString().isEmpty());
}

// file encodes the setup: empty for none, "foreign" for those bytes written raw, "-" for a
// register with no participants, otherwise comma-separated names. A missing file counts 0, while
// an unreadable one gives no count.
void ParticipantRegisterTest::openAndCount_data()
{
    QTest::addColumn<QByteArray>("file"); // "" none, "foreign" bytes that are no register, or names
    QTest::addColumn<int>("count");       // -1 for no answer
    QTest::newRow("no file") << QByteArray() << 0;
    QTest::newRow("no register") << QByteArray("foreign") << -1;
    QTest::newRow("empty") << QByteArray("-") << 0;
    QTest::newRow("five") << QByteArray("a,b,c,b,d") << 5;
}

void ParticipantRegisterTest::openAndCount()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    TestDir t;
    if (file == "foreign")
        QVERIFY(WriteWholeFile(t.dir.databaseFile(), file));
    else if (file == "-")
        makeRegister(t.dir, {});
    else if (!file.isEmpty())
        makeRegister(t.dir, file.split(','));
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    const std::optional<int> counted = participants.openAndCount();
    QCOMPARE(counted.value_or(-1), count);
    // No count must always come with an error string.
    QVERIFY(counted.has_value() || !participants.errorString().isEmpty());
}

// Matches are whole-field and byte for byte, so a is no photo match for a.jpg and A does not match
// a.
void ParticipantRegisterTest::findAndCountHolding_data()
{
    QTest::addColumn<ParticipantField>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("first"); // 0 for none
    QTest::addColumn<int>("holding");
    QTest::newRow("a name once") << ParticipantField::姓名 << QByteArray("c") << 3 << 1;
    QTest::newRow("a name twice") << ParticipantField::姓名 << QByteArray("b") << 2 << 2;
    QTest::newRow("a photo") << ParticipantField::照片 << QByteArray("d.jpg") << 5 << 1;
    QTest::newRow("a remark") << ParticipantField::备注 << QByteArray("rb") << 2 << 2;
    QTest::newRow("a name is no photo") << ParticipantField::照片 << QByteArray("a") << 0 << 0;
    QTest::newRow("byte for byte") << ParticipantField::姓名 << QByteArray("A") << 0 << 0;
}

void ParticipantRegisterTest::findAndCountHolding()
{
    QFETCH(ParticipantField, field);
    QFETCH(QByteArray, text);
    QFETCH(int, first);
    QFETCH(int, holding);
    TestDir t;
    makeRegister(t.dir, kNames);
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    QVERIFY(participants.openRegister());
    participants.goTo(5); // a find starts from the first participant, wherever the cursor is
    bool ok = false;
    // find reports whether a match exists and leaves the cursor on the first one; ok separately
    // reports that reading succeeded.
    QCOMPARE(participants.find(field, text, &ok), first > 0);
    QVERIFY(ok);
    if (first > 0)
        QCOMPARE(participants.cursor(), first);
    // The third argument caps the count: for b, which occurs twice, a cap of 2 gives 2 and a cap
    // of 1 gives 1.
    QCOMPARE(participants.countHolding(field, text, 2), holding);
    QCOMPARE(participants.countHolding(field, text, 1), std::min(holding, 1));
}

void ParticipantRegisterTest::writeReachesOnlyParticipantsThereAre()
{
    TestDir t;
    makeRegister(t.dir, kNames);
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    QVERIFY(participants.openRegister());
    // Records run from 1 to 5, so 0 and 6 are refused.
    QVERIFY(!participants.writeField(0, ParticipantField::姓名, "z"));
    QVERIFY(!participants.writeField(6, ParticipantField::姓名, "z"));
    // Eleven two-byte characters are 22 bytes; the write is cut to 20 and still succeeds.
    QVERIFY(participants.writeField(5, ParticipantField::备注, gbk(u"一二三四五六七八九十一")));
    participants.goTo(5);
    bool ok = false;
    const Participant p = participants.current(&ok);
    QVERIFY(ok);
    QCOMPARE(p.姓名, QByteArray("d"));
    QCOMPARE(p.备注, gbk(u"一二三四五六七八九十")); // cut to the field's 20 bytes
    QCOMPARE(p.照片, QByteArray("d.jpg"));
    // Writing a field never adds a record.
    QCOMPARE(participants.count(), 5);
}

void ParticipantRegisterTest::scanVisitsFromTheFirstAsked()
{
    TestDir t;
    makeRegister(t.dir, kNames);
    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    DrawLog log(db);
    QVERIFY(participants.openRegister());
    // markWinner marks the record under the cursor, here record 4.
    participants.goTo(4);
    QVERIFY(log.markWinner({1, 1, "w"}));

    QStringList seen;
    // Records number, name plus photo, and * when marked. It asks to go on only while the number
    // is below 4, so a scan from 2 stops after record 4.
    const auto visit = [&seen](int number, const Participant& p, bool marked) {
        seen << u"%1 %2%3"_s.arg(number).arg(QString::fromLatin1(p.姓名 + p.照片), marked ? u"*"_s : u""_s);
        return number < 4;
    };
    QVERIFY(participants.scan(2, visit));
    QCOMPARE(seen, (QStringList{u"2 bb.jpg"_s, u"3 cc.jpg"_s, u"4 bb.jpg*"_s}));
    seen.clear();
    // Starting past the last record visits nothing and still returns true.
    QVERIFY(participants.scan(6, visit));
    QVERIFY(seen.isEmpty());
}

void ParticipantRegisterTest::drawLogInTheDatabase()
{
    TestDir t;
    makeRegister(t.dir, {"a", "b", "c"});
    RecordDb db;
    QVERIFY(db.RecordDbOpen(t.dir.databaseFile()));
    DrawLog drawLog(db);
    // Filled first so the check proves readEntries replaces the list rather than adding to it.
    QList<DrawLogEntry> log{DrawLogEntry{9, 9, "x"}};
    QVERIFY(drawLog.readEntries(log)); // a file that never had a log
    QVERIFY(log.isEmpty());

    // Board lines are raw bytes, line breaks and GBK bytes included, and are read back unchanged.
    const DrawLogEntry entry{2, 1,
                             "\r\n\r\n1\xa1\xa2"
                             "a"};
    db.RecordDbGoTo(2);
    QVERIFY(drawLog.markWinner(entry));
    // A marked record shows as deleted at the record layer.
    QVERIFY(db.RecordDbIsDeleted());
    // A marked record is refused, and nothing is logged for it.
    QVERIFY(!drawLog.markWinner(DrawLogEntry{3, 1, "b"}));
    QVERIFY(!drawLog.errorString().isEmpty());
    QVERIFY(drawLog.readEntries(log));
    QCOMPARE(log, QList<DrawLogEntry>{entry});

    // restart clears every mark and leaves the log holding one default entry; forgetEntries then
    // empties it.
    QVERIFY(drawLog.restart());
    QVERIFY(markedNames(t.dir).isEmpty());
    QVERIFY(drawLog.readEntries(log));
    QCOMPARE(log, QList<DrawLogEntry>{DrawLogEntry{}});
    QVERIFY(drawLog.forgetEntries());
    QVERIFY(drawLog.readEntries(log));
    QVERIFY(log.isEmpty());

    // The two ways a mark can fail: not written at all, or written and reported failed.
    db.RecordDbGoTo(1);
    FaultInjection::setDatabaseFault(DatabaseFault::JournalWrite);
    // A fault while writing the journal stops the commit: false is returned and no mark reaches
    // the file.
    QVERIFY(!drawLog.markWinner(entry));
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    QVERIFY(markedNames(t.dir).isEmpty());
    FaultInjection::setDatabaseFault(DatabaseFault::SyncAfterCommit);
    // A fault after commit: false is returned though the mark is on file, and the log holds just
    // this one entry.
    QVERIFY(!drawLog.markWinner(entry));
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    QCOMPARE(markedNames(t.dir).size(), 1);
    QVERIFY(drawLog.readEntries(log));
    QCOMPARE(log, QList<DrawLogEntry>{entry});
}

// Files written before the log left the record layer keep working both ways: the table is the
// same, statement and columns, and what either wrote the other reads.
void ParticipantRegisterTest::drawLogKeepsItsTableInTheFile()
{
    TestDir t;
    makeRegister(t.dir, kNames);
    // The exact statement expected for draw_log. It is compared byte for byte with sqlite_master
    // at the end, so its text must not change.
    const QByteArray schema = "CREATE TABLE draw_log(seq INTEGER PRIMARY KEY, item INTEGER NOT NULL, "
                              "drawn INTEGER NOT NULL, board_lines BLOB NOT NULL)";
    // Builds the table and two rows outside the record layer: item 2 with board lines CR LF A, and
    // item −2 with empty board lines.
    QVERIFY(rawExec(t.dir.databaseFile(), (schema + "; INSERT INTO draw_log(item, drawn, board_lines) "
                                                    "VALUES(2, 1, x'0d0a41'), (-2, 1, x'')")
                                              .constData()));

    RecordDb db;
    ParticipantRegister participants(db, t.dir);
    DrawLog log(db);
    QVERIFY(participants.openRegister());
    QList<DrawLogEntry> entries;
    QVERIFY(log.readEntries(entries));
    QCOMPARE(entries, (QList<DrawLogEntry>{{2, 1, "\r\nA"}, {-2, 1, {}}}));

    participants.goTo(3);
    // Marks record 3 and logs the entry; the rows after it show the board lines stored byte for
    // byte.
    QVERIFY(log.markWinner({5, 7,
                            "\r\n7\xa1\xa2"
                            "c"}));
    QVERIFY(log.appendEntry({-5, 7, {}}));
    QCOMPARE(rawLog(t.dir.databaseFile()).rows,
             (QList<QByteArray>{"2 1 0D0A41", "-2 1 ", "5 7 0D0A37A1A263", "-5 7 "}));
    QVERIFY(log.restart());
    // restart leaves one row of zeros with empty board lines, the default entry readEntries
    // reports.
    QCOMPARE(rawLog(t.dir.databaseFile()).rows, QList<QByteArray>{"0 0 "});

    // Made by the log in a file that never had one: the same statement.
    TestDir fresh;
    makeRegister(fresh.dir, kNames);
    RecordDb other;
    ParticipantRegister freshParticipants(other, fresh.dir);
    QVERIFY(freshParticipants.openRegister());
    // forgetEntries on a file with no log must create the table, which gives the schema something
    // to compare.
    QVERIFY(DrawLog(other).forgetEntries());
    QCOMPARE(rawLog(fresh.dir.databaseFile()).schema, schema);
}

QTEST_GUILESS_MAIN(ParticipantRegisterTest)
#include "test_participant_register.moc"
