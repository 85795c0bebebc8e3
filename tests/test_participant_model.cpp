// The register grid's table model over the shared record database.
#include "register/ParticipantModel.h"
#include "tests/support/RegisterFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// Builds a Participant from display text, converting name, remark and photo to the GBK bytes the
// register stores; omitted fields stay empty.
Participant participant(const QString& name, const QString& remark = {}, const QString& photo = {})
{
    return {textToGbk(name), textToGbk(remark), textToGbk(photo)};
}
} // namespace

// Drives ParticipantModel over real register files from RegisterFixture. Most tests attach
// QAbstractItemModelTester, which checks indexes, counts and signals on every model change and
// fails through QtTest.
class ParticipantModelTest : public QObject {
    Q_OBJECT
private slots:
    void showsFileInOrderMarkedIncluded();
    void readsLargeRegisterOnDemand();
    void editWritesCutTextAndSignalsEarlier_data();
    void editWritesCutTextAndSignalsEarlier();
    void unchangedEditSignalsNothing();
    void writeFailureIsSignalled();
    void reloadFollowsTheFile();
    void reloadSignalsOnlyWhatIsShownAndChanged();
    void leavesSharedDatabaseAsFound();
};

void ParticipantModelTest::showsFileInOrderMarkedIncluded()
{
    RegisterFixture f;
    // Rows are record numbers minus one, so row 1 shows record 2, the record named in the second
    // argument here.
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s), participant(u"阿柏"_s),
                   participant(u"朵朵"_s, u"合唱团长"_s)},
                  {2});
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Rows 0 to 20 count as on view; the model reads the file here and takes its record count.
    model.reload(0, 20);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"姓名"_s);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"照片"_s);
    QCOMPARE(model.index(0, 2).data().toString(), u"阿松.jpg"_s);
    QCOMPARE(model.index(1, 0).data().toString(), u"阿柏"_s); // a winner is shown like the others
    QCOMPARE(model.index(2, 1).data(Qt::EditRole).toString(), u"合唱团长"_s);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // The shared database was closed before the model read it and must be closed again afterwards.
    QVERIFY(!f.db.isOpen());

    // No file: an empty grid, nothing created.
    RegisterFixture none;
    ParticipantModel empty(ParticipantRegister(none.db, none.t.dir));
    empty.reload(0, 20);
    QCOMPARE(empty.rowCount(), 0);
    // With no register file the grid is empty, and reading must not create the file.
    QVERIFY(!QFileInfo::exists(none.t.dir.databaseFile()));
}

void ParticipantModelTest::readsLargeRegisterOnDemand()
{
    RegisterFixture f;
    // Three hundred records; for record N the name, remark and photo derive from the same text, as
    // the checks on records 300, 201 and 1 show.
    f.makeRegister(300);
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(0, 20);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.index(299, 0).data().toString(), u"参选人300"_s);
    QCOMPARE(model.index(200, 2).data().toString(), u"参选人201.jpg"_s);
    QCOMPARE(model.index(0, 1).data().toString(), u"备注参选人1"_s);
    // record() and cellText() take 1-based record numbers, unlike the 0-based rows of index().
    // Record 301 does not exist and reads as empty bytes.
    QCOMPARE(model.record(300).姓名, gbk(u"参选人300"));
    QCOMPARE(model.cellText(301, ParticipantField::姓名), QByteArray());
}

// column is a 1-based field number (name, remark, photo), used as column − 1 for the index and as
// is for cellText. Fields hold 20 bytes, so twelve two-byte characters (24 bytes) keep only ten.
void ParticipantModelTest::editWritesCutTextAndSignalsEarlier_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("name") << 1 << u"石小川"_s << u"石小川"_s;
    QTest::newRow("cut at 20 bytes") << 2 << u"一二三四五六七八九十甲乙"_s << u"一二三四五六七八九十"_s;
    // Three letters plus nine two-byte characters make 21 bytes. Cutting at 20 would split the
    // ninth character, so it is dropped whole, leaving 19 bytes.
    QTest::newRow("cut never splits a character")
        << 1 << u"abc一二三四五六七八九"_s << u"abc一二三四五六七八"_s;
    // Four-byte GB18030 characters: emoji and a rare name character outside GBK.
    QTest::newRow("emoji kept") << 1 << u"小明😀"_s << u"小明😀"_s;
    // Four bytes for the rare character, two for the next, four for ".jpg": 10 bytes, well within
    // 20.
    QTest::newRow("rare character kept") << 3 << u"𠮷田.jpg"_s << u"𠮷田.jpg"_s;
    // Sixteen letters and two four-byte characters make 24 bytes; only one of those characters
    // fits, giving exactly 20.
    QTest::newRow("four-byte character not split") << 1 << u"abcdefghijklmnop😀😀"_s << u"abcdefghijklmnop😀"_s;
}

void ParticipantModelTest::editWritesCutTextAndSignalsEarlier()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s),
                   participant(u"阿柏"_s, u"园艺师"_s, u"阿柏.jpg"_s)});
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(0, 20);
    QSignalSpy changed(&model, &ParticipantModel::dataChanged);
    QSignalSpy edited(&model, &ParticipantModel::cellEdited);
    // Row 1 is record 2. Record 1 is checked at the end to show the write reached no other record.
    const QModelIndex cell = model.index(1, column - 1);
    const QString before = cell.data().toString();

    // setData returns true only when the stored bytes change, as unchangedEditSignalsNothing
    // relies on.
    QVERIFY(model.setData(cell, typed));
    QCOMPARE(cell.data().toString(), stored);
    QCOMPARE(model.cellText(2, ParticipantField(column)), textToGbk(stored));
    QCOMPARE(gbkToText(textToGbk(stored)), stored); // shown back the same, never as "?"
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), cell);
    QCOMPARE(edited.size(), 1);
    // cellEdited carries the record number, the 1-based field and the bytes held before the edit.
    QCOMPARE(edited.first().at(0).toInt(), 2);
    QCOMPARE(edited.first().at(1).toInt(), column);
    QCOMPARE(gbkToText(edited.first().at(2).toByteArray()), before);
    QCOMPARE(f.records().first(), u"阿松|园艺师|阿松.jpg"_s);
}

void ParticipantModelTest::unchangedEditSignalsNothing()
{
    RegisterFixture f;
    // Ten two-byte characters fill the 20-byte name exactly, so an eleventh is cut away on write.
    f.makeRecords({participant(u"一二三四五六七八九十"_s)});
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    model.reload(0, 20);
    QSignalSpy changed(&model, &ParticipantModel::dataChanged);
    QSignalSpy edited(&model, &ParticipantModel::cellEdited);
    QVERIFY(!model.setData(model.index(0, 0), u"一二三四五六七八九十"_s));
    // Longer, but stored the same once cut.
    QVERIFY(!model.setData(model.index(0, 0), u"一二三四五六七八九十零"_s));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(edited.size(), 0);
}

// A failed write returns false and emits writeFailed, never cellEdited, and must not land on a
// different record.
void ParticipantModelTest::writeFailureIsSignalled()
{
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s), participant(u"阿柏"_s)});
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    model.reload(0, 20);
    // Another writer removes the second record behind the grid's back.
    {
        // A second handle in its own scope, so it is closed again before the model writes.
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        QVERIFY(other.RecordDbRemove(2));
    }
    QSignalSpy failed(&model, &ParticipantModel::writeFailed);
    QSignalSpy edited(&model, &ParticipantModel::cellEdited);
    // Row 1 still points at record 2, which is gone, so the write is refused rather than applied
    // to record 1.
    QVERIFY(!model.setData(model.index(1, 0), u"乐乐"_s));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(edited.size(), 0);
    QCOMPARE(f.records(), QStringList{u"阿松||"_s}); // the first record was not written instead

    // With the file itself gone the write fails again, and writeFailed's first argument is a
    // non-empty message.
    QFile::remove(f.t.dir.databaseFile());
    QVERIFY(!model.setData(model.index(0, 0), u"乐乐"_s));
    QCOMPARE(failed.size(), 2);
    QVERIFY(!failed.last().at(0).toString().isEmpty());
}

// A reload that finds the same record count updates cells with dataChanged; a changed count resets
// the model.
void ParticipantModelTest::reloadFollowsTheFile()
{
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s), participant(u"阿柏"_s)});
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(0, 20);
    QCOMPARE(model.index(1, 0).data().toString(), u"阿柏"_s);
    QSignalSpy reset(&model, &ParticipantModel::modelReset);
    QSignalSpy changed(&model, &ParticipantModel::dataChanged);
    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        // Field 1 of record 2 is the name shown in row 1, column 0.
        other.RecordDbGoTo(2);
        QVERIFY(other.RecordDbWriteField(1, gbk(u"糖糖")));
    }
    // The same number of rows: their texts change in place, the view keeps its place.
    model.reload(0, 20);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.index(1, 0).data().toString(), u"糖糖"_s);
    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        QVERIFY(other.RecordDbAdd({gbk(u"圆圆")}));
    }
    model.reload(0, 20);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), u"圆圆"_s);
}

// Record 6's fields 1 and 3 change, and so does record 251's field 1. Only record 6 is among rows
// 0 to 20, so just row 5, columns 0 and 2, are reported.
void ParticipantModelTest::reloadSignalsOnlyWhatIsShownAndChanged()
{
    RegisterFixture f;
    f.makeRegister(300);
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(0, 20);
    // Every row on view shows its record's original name before anything changes.
    for (int row = 0; row <= 20; ++row)
        QCOMPARE(model.index(row, 0).data().toString(), u"参选人%1"_s.arg(row + 1));
    QSignalSpy reset(&model, &ParticipantModel::modelReset);
    QSignalSpy changed(&model, &ParticipantModel::dataChanged);
    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        for (const auto& [record, column] : {std::pair{6, 1}, std::pair{6, 3}, std::pair{251, 1}}) {
            other.RecordDbGoTo(record);
            QVERIFY(other.RecordDbWriteField(column, gbk(u"改")));
        }
    }
    // Rows 0 to 20 are on view: only their two changed cells, each on its own.
    const QModelIndexList shown{model.index(5, 0), model.index(5, 2)};
    // reload returns the on-view cells it signalled, in emission order, each signal spanning one
    // cell.
    QCOMPARE(model.reload(0, 20), shown);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(changed[i].at(0).value<QModelIndex>(), shown[i]);
        QCOMPARE(changed[i].at(1).value<QModelIndex>(), shown[i]);
    }
    // A row off view shows the file as it is once it is shown.
    QCOMPARE(model.index(250, 0).data().toString(), u"改"_s);
    QCOMPARE(model.index(5, 2).data().toString(), u"改"_s);

    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        // Removing a record changes the count, so the next reload resets the model and returns no
        // cells.
        QVERIFY(other.RecordDbRemove(1));
    }
    QCOMPARE(model.reload(0, 20), QModelIndexList());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 299);
}

// When the database is already open the model must neither close it nor move its cursor; when it
// is closed, the model must leave it closed.
void ParticipantModelTest::leavesSharedDatabaseAsFound()
{
    RegisterFixture f;
    f.makeRegister(300);
    ParticipantModel model(ParticipantRegister(f.db, f.t.dir));
    model.reload(0, 20);
    QVERIFY(!f.db.isOpen());
    QCOMPARE(model.index(250, 0).data().toString(), u"参选人251"_s);
    QVERIFY(!f.db.isOpen());

    // Open, as the stage leaves it while rolling: the cursor stays where the stage put it.
    QVERIFY(f.db.RecordDbOpen(f.t.dir.databaseBase()));
    // Reading row 299 and editing record 11 both move away from record 42, so the cursor checks
    // below show it was put back.
    f.db.RecordDbGoTo(42);
    QCOMPARE(model.index(299, 0).data().toString(), u"参选人300"_s);
    QVERIFY(model.setData(model.index(10, 1), u"新备注"_s));
    QCOMPARE(model.record(11).备注, gbk(u"新备注"));
    QVERIFY(f.db.isOpen());
    QCOMPARE(f.db.cursor(), 42);
    // Field 1 at the cursor still gives record 42's name, so the position is right and not only
    // the number.
    QCOMPARE(f.db.RecordDbReadField(1), gbk(u"参选人42"));
}

QTEST_MAIN(ParticipantModelTest)
#include "test_participant_model.moc"
