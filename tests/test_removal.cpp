/*
 * Checks that ParticipantRemoval finds the first register record whose name matches exactly, then
 * removes that record together with its photo file while every other record keeps its marks. Each
 * case builds a Register: a temporary directory, a RecordDb, a ParticipantRegister over both and
 * the removal object, seeded with rows written to the register file and photos written to the
 * photos folder. removeFirstNamed runs find and then removeNoted in that order, and drops the same
 * row from its own expected list so each step can be compared with what is read back from disk.
 * Other cases use a second RecordDb to move, mark, shorten, rewrite or close the register between
 * find and removeNoted. They check that removeNoted then either still removes the noted record, or
 * fails with an error string and changes nothing.
 */
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "register/ParticipantRemoval.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RegisterFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A register whose every 照片 but the empty one has its file in photos/.
struct Register {
    TestDir t;
    RecordDb db;
    // Members are built in declaration order, so t and db exist before this register takes them,
    // and removal below gets a participants that is already built.
    ParticipantRegister participants{db, t.dir};
    ParticipantRemoval removal{t.dir, participants};
    // The rows the register should hold; removeFirstNamed drops each removed record from it.
    QList<StoredRow> rows;

    explicit Register(const QList<StoredRow>& initial) : rows(initial)
    {
        QVERIFY(writeRegister(t.dir, rows));
        QVERIFY(writePhotos(t.dir, rows));
    }
    // Finds and removes; the rows expected afterwards lose that record.
    void removeFirstNamed(const QByteArray& name)
    {
        const auto target = removal.find(name);
        QVERIFY(target);
        QVERIFY2(removal.removeNoted(*target), qPrintable(removal.errorString()));
        // find's record number is 1-based, so record n is index n - 1 of rows. With kSample, the
        // second 张三 is found as record 2 once the first is gone, and index 1 is dropped.
        rows.removeAt(target->number - 1);
        QCOMPARE(readRegister(t.dir), rows);
    }
};

// Two rows share the name 张三 with different photos, 李四 and 王五 carry the won mark, and 王五 has
// neither remark nor photo. This leaves three photo files on disk.
const QList<StoredRow> kSample{
    {gbk(u"张三"), gbk(u"销售"), gbk(u"张三.jpg")},
    {gbk(u"李四"), gbk(u"研发"), gbk(u"李四.jpg"), true},
    {gbk(u"张三"), gbk(u"行政"), gbk(u"张三.png")},
    {gbk(u"王五"), {}, {}, true},
};

} // namespace

class TestRemoval : public QObject {
    Q_OBJECT

private slots:
    void removesFirstOfTheNameAndItsPhoto();
    void winnerAndOthersKeepTheirMarks();
    void participantWithoutPhoto();
    void onlyParticipantLeavesEmptyRegister();
    void nameMustMatchExactly_data();
    void nameMustMatchExactly();
    void sharedPhotoStays();
    void registerClosedDuringQuestion();
    void changedOrLostRegisterChangesNothing();
    void photoNameCannotReachOutside();
};

void TestRemoval::removesFirstOfTheNameAndItsPhoto()
{
    Register r(kSample);
    r.removeFirstNamed(gbk(u"张三"));
    // Only the first 张三 went, so its .jpg is deleted while the other 张三's .png stays.
    QCOMPARE(photoFiles(r.t.dir), (QStringList{u"张三.png"_s, u"李四.jpg"_s}));
    r.removeFirstNamed(gbk(u"张三"));
    QCOMPARE(photoFiles(r.t.dir), QStringList{u"李四.jpg"_s});
    // With both 张三 records removed, find has nothing left to return.
    QVERIFY(!r.removal.find(gbk(u"张三")));
}

void TestRemoval::winnerAndOthersKeepTheirMarks()
{
    Register r(kSample);
    r.removeFirstNamed(gbk(u"李四"));
    // Removing record 2 moves 王五 from record 4 to record 3 (index 2), and its won mark moves with
    // it.
    QCOMPARE(readRegister(r.t.dir).at(2).won, true); // 王五, now record 3
    QCOMPARE(photoFiles(r.t.dir), (QStringList{u"张三.jpg"_s, u"张三.png"_s}));
}

void TestRemoval::participantWithoutPhoto()
{
    Register r(kSample);
    r.removeFirstNamed(gbk(u"王五"));
    // 王五 names no photo, so all three photo files stay.
    QCOMPARE(photoFiles(r.t.dir).size(), 3);
}

void TestRemoval::onlyParticipantLeavesEmptyRegister()
{
    Register r({{"a", {}, "a.jpg"}});
    r.removeFirstNamed("a");
    QCOMPARE(readRegister(r.t.dir), QList<StoredRow>());
    QCOMPARE(photoFiles(r.t.dir), QStringList());
    QVERIFY(!r.removal.find("a"));
}

void TestRemoval::nameMustMatchExactly_data()
{
    QTest::addColumn<QByteArray>("name");
    // Each row differs from "anna" only by letter case or a trailing blank, is empty, or is the
    // photo's name; none of them may be found.
    QTest::newRow("letter case") << QByteArray("ANNA");
    QTest::newRow("trailing blank") << QByteArray("anna ");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("photo name") << QByteArray("anna.jpg");
}

void TestRemoval::nameMustMatchExactly()
{
    QFETCH(QByteArray, name);
    Register r({{"anna", {}, "anna.jpg"}});
    QVERIFY(!r.removal.find(name));
    // A find that fails leaves the register untouched.
    QCOMPARE(readRegister(r.t.dir), r.rows);
}

void TestRemoval::sharedPhotoStays()
{
    Register r({{"a", {}, "same.jpg"}, {"b", {}, "same.jpg"}});
    r.removeFirstNamed("a");
    // The file stays while record b still names it, and goes with the last record that does.
    QCOMPARE(photoFiles(r.t.dir), QStringList{u"same.jpg"_s});
    r.removeFirstNamed("b");
    QCOMPARE(photoFiles(r.t.dir), QStringList());
}

void TestRemoval::registerClosedDuringQuestion()
{
    Register r(kSample);
    const auto target = r.removal.find(gbk(u"张三"));
    QVERIFY(target);
    // While the question is open the stage draws on: it moves the cursor, marks a winner and
    // closes the register at its stop.
    r.db.RecordDbGoTo(4);
    RecordDb stage;
    QVERIFY(stage.RecordDbOpen(r.t.dir.databaseFile()));
    stage.RecordDbGoTo(3);
    QVERIFY(stage.RecordDbMarkDeleted());
    r.db.RecordDbClose();

    // The fixture's handle was moved to record 4 and closed, and another handle marked record 3.
    // Removal still succeeds: record 1 is removed and the old record 3 keeps that mark as the new
    // second row.
    QVERIFY2(r.removal.removeNoted(*target), qPrintable(r.removal.errorString()));
    QCOMPARE(readRegister(r.t.dir),
             (QList<StoredRow>{
                 kSample[1], {kSample[2].姓名, kSample[2].备注, kSample[2].照片, true}, kSample[3]}));
}

void TestRemoval::changedOrLostRegisterChangesNothing()
{
    {
        Register r(kSample);
        const auto target = r.removal.find(gbk(u"王五"));
        QVERIFY(target);
        // The noted record is gone: another program shortened the register meanwhile.
        RecordDb other;
        QVERIFY(other.RecordDbOpen(r.t.dir.databaseFile()));
        // Record 1 is removed behind the removal's back, so 王五, noted as record 4, no longer sits
        // at that number.
        QVERIFY(other.RecordDbRemove(1));
        const QList<StoredRow> now = readRegister(r.t.dir);
        QVERIFY(!r.removal.removeNoted(*target));
        QVERIFY(!r.removal.errorString().isEmpty());
        // The failed removal leaves the register exactly as the other program left it.
        QCOMPARE(readRegister(r.t.dir), now);
    }
    {
        Register r(kSample);
        const auto target = r.removal.find(gbk(u"李四"));
        QVERIFY(target);
        RecordDb other;
        QVERIFY(other.RecordDbOpen(r.t.dir.databaseFile()));
        other.RecordDbGoTo(2);
        // Record 2 is rewritten by another handle, so it no longer matches what find noted. All 4
        // rows and 3 photos must stay.
        QVERIFY(other.RecordDbWriteField(1, "someone else"));
        QVERIFY(!r.removal.removeNoted(*target));
        QVERIFY(!r.removal.errorString().isEmpty());
        QCOMPARE(readRegister(r.t.dir).size(), 4);
        QCOMPARE(photoFiles(r.t.dir).size(), 3);
    }
    {
        Register r(kSample);
        const auto target = r.removal.find(gbk(u"李四"));
        QVERIFY(target);
        r.db.RecordDbClose();
        // The fixture's handle is closed first, then the register file is moved away, so
        // removeNoted has nothing to open.
        QVERIFY(QFile::rename(r.t.dir.databaseFile(), r.t.tmp.filePath(u"moved.edb"_s)));
        QVERIFY(!r.removal.removeNoted(*target));
        QVERIFY(!r.removal.errorString().isEmpty());
        QCOMPARE(photoFiles(r.t.dir).size(), 3);
    }
}

void TestRemoval::photoNameCannotReachOutside()
{
    // These photo names point at the parent folder with either separator, or at the photos folder
    // itself. Removing their records must delete neither setting.ini nor photos/.
    Register r({{"a", {}, "../setting.ini"}, {"b", {}, "..\\setting.ini"}, {"c", {}, "."}});
    // Known content, so a deletion or an overwrite of setting.ini would show in the comparison
    // below.
    QVERIFY(WriteWholeFile(r.t.dir.settingsFile(), "keep"));
    r.removeFirstNamed("a");
    r.removeFirstNamed("b");
    r.removeFirstNamed("c");
    QCOMPARE(ReadWholeFile(r.t.dir.settingsFile()), QByteArray("keep"));
    QVERIFY(QFileInfo(r.t.dir.photosDir()).isDir());
}

QTEST_GUILESS_MAIN(TestRemoval)
#include "test_removal.moc"
