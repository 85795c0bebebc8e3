/*
 * Qt tests for the register window's participant delete and batch photo upload. Each test builds a
 * Fixture that writes register rows and their photos into a temporary directory, then opens the
 * window offscreen. The Fixture queues answers and chosen file lists for scripted dialogs and
 * records, through an event filter, each distinct state the progress panel painted. Tests then
 * compare the stored rows, photo files, dialog texts and styles, and panel snapshots against
 * expected values.
 */
#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/EditboxEx.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "register/PhotoImport.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/RegisterFile.h"
#include "tests/support/RegisterFixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the progress panel showed at one moment.
struct PanelView {
    // Text of the imported-file count label; fastFilesAreShownOnceStored and the event filter read
    // it back as a number.
    QString count;
    QString percent;
    int bar = 0;
    QString caption;
    // Whole-window enabled state: the batch disables the window while it runs, and the pause hook
    // sees it enabled again.
    bool windowEnabled = true;
    // Defaulted equality lets the event filter drop repeated paints and lets QCOMPARE compare
    // whole snapshots.
    bool operator==(const PanelView&) const = default;
};

// Printed form of a PanelView for QCOMPARE failure messages, joining the five fields with " | ".
char* toString(const PanelView& v)
{
    return QTest::toString(u"%1 | %2 | %3 | %4 | %5"_s.arg(v.count, v.percent)
                               .arg(v.bar)
                               .arg(v.caption)
                               .arg(v.windowEnabled ? u"enabled"_s : u"disabled"_s));
}

// Panel caption expected while a fresh batch runs and at the pause; kDone is the caption once the
// pause has returned.
const QString kWorking = u"正在上传，请稍后"_s;
const QString kDone = u"照片上传完毕"_s;

// The register window shown offscreen, with a folder of pictures to choose. Records what the
// panel showed whenever it was painted while the window was disabled, and at the pause.
struct Fixture : QObject, RegisterFixture {
    // Pictures offered through the file dialog: file() gives paths that import, while
    // batchListsWhatFailed uses path() for entries that end up counted as failures.
    PictureFolder source;
    // Distinct panel states painted while the window was disabled, in order; cleared by load().
    QList<PanelView> paints;
    // One entry per call of the batch pause hook: the requested milliseconds and the panel as it
    // was then. load() does not clear it.
    QList<std::pair<int, PanelView>> pauses;
    // Every file stored and shown on its own, as files that each take longer than a group's span are.
    std::chrono::milliseconds groupSpan{0};

    // Counts painted before the register held that many new participants.
    QStringList aheadOfRegister;
    // Paints of the grid while the batch ran, once its panel had been painted first.
    int gridPaintsUnderProgress = 0;
    // Rows written at construction; the event filter subtracts it from the stored row count to get
    // how many participants the batch has added so far.
    qsizetype registered = 0;

    // Writes the register file only when withRegister is true, but always writes the photos, so a
    // "no register" test still has picture files on disk.
    explicit Fixture(const QList<StoredRow>& rows, bool withRegister = true) : registered(rows.size())
    {
        if (withRegister)
            QVERIFY(writeRegister(t.dir, rows));
        QVERIFY(writePhotos(t.dir, rows));
        load();
    }
    // Can be called again to get a fresh window: the old one is deleted first, and the current
    // groupSpan is applied, so changing groupSpan needs a following load().
    void load()
    {
        delete window;
        paints.clear();
        loadRegister();
        // Replaces the real wait with a recorder, so the batch never sleeps and each test sees
        // exactly what was on the panel at the pause.
        window->setBatchPause([this](int ms) { pauses.append({ms, view()}); });
        window->setBatchGroupSpan(groupSpan);
        window->uploadCount()->installEventFilter(this);
        window->grid()->viewport()->installEventFilter(this);
        window->show();
        // Waiting for exposure makes sure later updates produce real Paint events for the filter.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // Records only paints that happen while the window is disabled, i.e. during a batch. It always
    // returns false so painting goes ahead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || window->isEnabled())
            return false;
        if (watched == window->grid()->viewport()) {
            // Grid paints count only after the panel has painted once, so the initial grid paint
            // before the batch is ignored.
            gridPaintsUnderProgress += !paints.isEmpty();
            return false;
        }
        // One entry per state painted; a state may take more than one paint.
        if (paints.isEmpty() || paints.last() != view()) {
            paints.append(view());
            // Catches a count painted before its rows were stored: with registered = 1 and two
            // rows on disk, a count of "2" gives 2 > 1 and is recorded.
            if (view().count.toInt() > readRegister(t.dir).size() - registered)
                aheadOfRegister << view().count;
        }
        return false;
    }
    PanelView view() const
    {
        return {window->uploadCount()->text(), window->uploadPercent()->text(), window->uploadBar()->value(),
                window->uploadPanel()->title(), window->isEnabled()};
    }

    // Queues the list the multi-file dialog will return, then runs the batch; an empty list acts
    // as a cancelled dialog.
    void batch(const QStringList& paths)
    {
        dialogs.chosenFileLists.append(paths);
        window->BatchUploadPhotos();
    }
    // Queues the answer to the confirmation question before DeleteParticipant asks it.
    void deleteNamed(const QByteArray& name, int answer)
    {
        window->nameBox()->setText(name);
        dialogs.answers.append(answer);
        window->DeleteParticipant();
    }
};

// Two rows share the first name with different picture files, so deletes can show that only the
// first match goes. The trailing true marks the row the delete test calls the winner.
const QList<StoredRow> kSample{
    {gbk(u"张三"), gbk(u"销售"), gbk(u"张三.jpg")},
    {gbk(u"李四"), gbk(u"研发"), gbk(u"李四.jpg"), true},
    {gbk(u"张三"), gbk(u"行政"), gbk(u"张三.png")},
};

} // namespace

class TestRegisterBatch : public QObject {
    Q_OBJECT

private slots:
    void deleteAsksAndRemovesTheFirstOfTheName();
    void deleteAnsweredNoChangesNothingButTheFields();
    void deleteOfUnknownNameStops_data();
    void deleteOfUnknownNameStops();
    void deleteAfterRegisterClosedDuringQuestion();
    void batchShowsEachImportedFile_data();
    void batchShowsEachImportedFile();
    void fastFilesAreShownOnceStored_data();
    void fastFilesAreShownOnceStored();
    void panelKeepsValuesUntilNewLoad();
    void cancelledBatchOnlyRefreshes();
    void batchWithoutRegisterCopiesNothing();
    void batchListsWhatFailed();
    void registerLostDuringFileDialog();
    void controlsAnswerRealClicks();
};

void TestRegisterBatch::deleteAsksAndRemovesTheFirstOfTheName()
{
    Fixture f(kSample);
    // Settings content is written so the test can check that a delete leaves it byte for byte
    // unchanged.
    QVERIFY(WriteWholeFile(f.t.dir.settingsFile(), "[item]\r\ndrawn=3\r\n"));
    f.window->remarkBox()->setText("x");
    f.window->preview()->setPicture(ReadWholeFile(f.t.dir.photosDir() + u"/张三.jpg"_s));
    // Hidden here so the delete can be seen to show it again.
    f.window->choosePhotoButton()->hide();

    f.deleteNamed(gbk(u"张三"), MsgAnswer::Yes);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, gbk(u"确定删除“张三”?"));
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Question | MsgStyle::YesNo);
    // Only the first row named 张三 is removed; the later row with the same name stays.
    QCOMPARE(readRegister(f.t.dir), (QList<StoredRow>{kSample[1], kSample[2]}));
    QCOMPARE(photoFiles(f.t.dir), (QStringList{u"张三.png"_s, u"李四.jpg"_s}));
    QCOMPARE(f.window->nameBox()->text(), QByteArray());
    QCOMPARE(f.window->remarkBox()->text(), QByteArray());
    QCOMPARE(f.window->preview()->picture(), QByteArray());
    QVERIFY(!f.window->choosePhotoButton()->isHidden());
    QCOMPARE(f.window->model()->rowCount(), 2);
    // The register is closed again once the delete finishes.
    QVERIFY(!f.db.isOpen());
    QCOMPARE(ReadWholeFile(f.t.dir.settingsFile()), QByteArray("[item]\r\ndrawn=3\r\n"));

    // The winner, then the last one: an empty register and grid.
    f.deleteNamed(gbk(u"李四"), MsgAnswer::Yes);
    f.deleteNamed(gbk(u"张三"), MsgAnswer::Yes);
    QCOMPARE(readRegister(f.t.dir), QList<StoredRow>());
    QCOMPARE(photoFiles(f.t.dir), QStringList());
    QCOMPARE(f.window->model()->rowCount(), 0);
}

// Answering No keeps every row and photo but still empties the name and remark fields.
void TestRegisterBatch::deleteAnsweredNoChangesNothingButTheFields()
{
    Fixture f(kSample);
    f.window->remarkBox()->setText("x");
    f.deleteNamed(gbk(u"李四"), MsgAnswer::No);
    QCOMPARE(readRegister(f.t.dir), kSample);
    QCOMPARE(photoFiles(f.t.dir).size(), 3);
    QCOMPARE(f.window->nameBox()->text(), QByteArray());
    QCOMPARE(f.window->remarkBox()->text(), QByteArray());
}

void TestRegisterBatch::deleteOfUnknownNameStops_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("withRegister");
    // The name is not trimmed, so a trailing blank makes it unknown; without a register file every
    // name is unknown.
    QTest::newRow("trailing blank") << gbk(u"张三 ") << true;
    QTest::newRow("no register file") << gbk(u"张三") << false;
}

void TestRegisterBatch::deleteOfUnknownNameStops()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, withRegister);
    Fixture f(kSample, withRegister);
    f.window->remarkBox()->setText("x");
    f.window->nameBox()->setText(name);
    f.window->DeleteParticipant();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, gbk(u"“") + name + gbk(u"”不存在或者已经被删除！"));
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Stop);
    // The Stop path leaves both fields as the operator typed them.
    QCOMPARE(f.window->nameBox()->text(), name);
    QCOMPARE(f.window->remarkBox()->text(), QByteArray("x"));
    QCOMPARE(readRegister(f.t.dir), withRegister ? kSample : QList<StoredRow>());
}

void TestRegisterBatch::deleteAfterRegisterClosedDuringQuestion()
{
    // whileOpen runs while the question dialog is up, imitating a close of the register from
    // elsewhere.
    Fixture f(kSample);
    // The stage's stop closes the register while the question is open.
    f.dialogs.whileOpen = [&f] { f.db.RecordDbClose(); };
    f.deleteNamed(gbk(u"李四"), MsgAnswer::Yes);
    QCOMPARE(readRegister(f.t.dir), (QList<StoredRow>{kSample[0], kSample[2]}));
    // The delete reopens the closed register and removes the row without any further message.
    QCOMPARE(f.dialogs.shown.size(), 1);

    // Or the file is gone by then: nothing changes, and the operator is told.
    f.dialogs.whileOpen = [&f] {
        f.db.RecordDbClose();
        QFile::rename(f.t.dir.databaseFile(), f.t.tmp.filePath(u"away.edb"_s));
    };
    f.deleteNamed(gbk(u"张三"), MsgAnswer::Yes);
    // shown[1] is the second delete's question; shown[2] is the Stop reporting the missing file.
    QCOMPARE(f.dialogs.shown.size(), 3);
    QCOMPARE(f.dialogs.shown[2].style, MsgStyle::Stop);
    // Three photos minus the one deleted first: the failed delete removes none.
    QCOMPARE(photoFiles(f.t.dir).size(), 2);
}

void TestRegisterBatch::batchShowsEachImportedFile_data()
{
    QTest::addColumn<QList<StoredRow>>("registered");
    QTest::addColumn<QList<PanelView>>("paints");
    QTest::addColumn<PanelView>("atPause");
    const PanelView atStart{u"0"_s, u"0%"_s, 0, kWorking, false};
    // Percent is count * 100 / total, truncated: with three files, 1 gives 33 and 2 gives 66.
    QTest::newRow("three new") << QList<StoredRow>{}
                               << QList<PanelView>{atStart,
                                                   {u"1"_s, u"33%"_s, 33, kWorking, false},
                                                   {u"2"_s, u"66%"_s, 66, kWorking, false},
                                                   {u"3"_s, u"100%"_s, 100, kWorking, false}}
                               << PanelView{u"3"_s, u"100%"_s, 100, kWorking, true};
    // b.jpg already belongs to a winner, so it is skipped: only a and c import, ending at 2 of 3,
    // i.e. 66%.
    QTest::newRow("second is a winner's") << QList<StoredRow>{{"b", {}, "b.jpg", true}}
                                          << QList<PanelView>{atStart,
                                                              {u"1"_s, u"33%"_s, 33, kWorking, false},
                                                              {u"2"_s, u"66%"_s, 66, kWorking, false}}
                                          << PanelView{u"2"_s, u"66%"_s, 66, kWorking, true};
    // Every file is already registered, so only the starting state is painted and the count stays
    // 0.
    QTest::newRow("all registered") << QList<StoredRow>{{"a", {}, "a.jpg"},
                                                        {"b", {}, "b.jpg"},
                                                        {"c", {}, "c.jpg"}}
                                    << QList<PanelView>{atStart}
                                    << PanelView{u"0"_s, u"0%"_s, 0, kWorking, true};
}

void TestRegisterBatch::batchShowsEachImportedFile()
{
    QFETCH(QList<StoredRow>, registered);
    QFETCH(QList<PanelView>, paints);
    QFETCH(PanelView, atPause);
    Fixture f(registered);
    // The panel is hidden until the first batch.
    QVERIFY(f.window->uploadPanel()->isHidden());

    f.batch({f.source.file(u"a.jpg"_s), f.source.file(u"b.jpg"_s), f.source.file(u"c.jpg"_s)});
    QCOMPARE(f.dialogs.multiFileDialogTitles, QList<QByteArray>{gbk(u"批量添加参选人")});
    QCOMPARE(f.paints, paints);
    QCOMPARE(f.aheadOfRegister, QStringList());
    // Nothing beneath the panel changes, so only the panel is painted again.
    QCOMPARE(f.gridPaintsUnderProgress, 0);
    // Exactly one 2000 ms pause, taken after the window is enabled again but before the caption
    // changes.
    QCOMPARE(f.pauses, (QList<std::pair<int, PanelView>>{{2000, atPause}}));
    QCOMPARE(f.view(), (PanelView{atPause.count, atPause.percent, atPause.bar, kDone, true}));
    QVERIFY(f.window->uploadPanel()->isVisible());
    // Three rows in every case: the ones registered beforehand plus those imported.
    QCOMPARE(f.window->model()->rowCount(), 3);
    QCOMPARE(f.dialogs.shown.size(), 0);
    QVERIFY(!f.db.isOpen());
}

void TestRegisterBatch::fastFilesAreShownOnceStored_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<PanelView>("shown");
    // Four files with one skipped: 3 imported of 4 gives 75%, painted once at the end because one
    // group never fills.
    QTest::newRow("one group") << 4 << PanelView{u"3"_s, u"75%"_s, 75, kWorking, false};
    // Groups full before the span is over follow each other faster: only the last is painted.
    QTest::newRow("full groups") << PhotoImport::kGroupFiles * 2 + 10
                                 << PanelView{QString::number(PhotoImport::kGroupFiles * 2 + 9), u"99%"_s, 99,
                                              kWorking, false};
}

void TestRegisterBatch::fastFilesAreShownOnceStored()
{
    QFETCH(int, files);
    QFETCH(PanelView, shown);
    Fixture f({{"b", {}, "b.jpg", true}});
    // An hour-long span means no group closes on time, so the count moves only when a group is
    // full or the batch ends.
    f.groupSpan = std::chrono::hours(1);
    f.load();
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << f.source.file(i == 1 ? u"b.jpg"_s : u"%1.jpg"_s.arg(i));

    f.batch(paths);
    // The count moves once a group is stored, not file by file, and never ahead of the register.
    QCOMPARE(f.paints, (QList<PanelView>{{u"0"_s, u"0%"_s, 0, kWorking, false}, shown}));
    QCOMPARE(f.aheadOfRegister, QStringList());
    QCOMPARE(f.gridPaintsUnderProgress, 0);
    QCOMPARE(f.pauses.size(), 1);
    QCOMPARE(f.view(), (PanelView{shown.count, shown.percent, shown.bar, kDone, true}));
    // One earlier row plus files - 1 imported equals files.
    QCOMPARE(f.window->model()->rowCount(), files);
    QCOMPARE(photoFiles(f.t.dir).size(), files);
}

void TestRegisterBatch::panelKeepsValuesUntilNewLoad()
{
    Fixture f({});
    f.batch({f.source.file(u"a.jpg"_s), f.source.file(u"b.jpg"_s), f.source.file(u"c.jpg"_s)});
    // Only the second batch's paints are kept.
    f.paints.clear();
    // A second batch starts from what the first left; only an imported file changes it.
    f.batch({f.source.file(u"a.jpg"_s), f.source.file(u"d.jpg"_s)});
    // The second batch first shows what the first left, caption included; then a.jpg is skipped
    // and d.jpg makes 1 of 2, 50%.
    QCOMPARE(f.paints, (QList<PanelView>{{u"3"_s, u"100%"_s, 100, kDone, false},
                                         {u"1"_s, u"50%"_s, 50, kDone, false}}));
    QCOMPARE(f.pauses.last().second, (PanelView{u"1"_s, u"50%"_s, 50, kDone, true}));
    // A batch that imports nothing leaves the panel values unchanged.
    f.batch({f.source.file(u"a.jpg"_s)});
    QCOMPARE(f.view(), (PanelView{u"1"_s, u"50%"_s, 50, kDone, true}));

    f.window->HideUploadPanel();
    QVERIFY(f.window->uploadPanel()->isHidden());
    // A new window starts from zero with the working caption and a hidden panel.
    f.load();
    QCOMPARE(f.view(), (PanelView{u"0"_s, u"0%"_s, 0, kWorking, true}));
    QVERIFY(f.window->uploadPanel()->isHidden());
}

void TestRegisterBatch::cancelledBatchOnlyRefreshes()
{
    Fixture f(kSample);
    // Empty choice: the dialog opened once, but no panel, pause, message or open register follows.
    f.batch({});
    QCOMPARE(f.dialogs.multiFileDialogTitles.size(), 1);
    QVERIFY(f.window->uploadPanel()->isHidden());
    QVERIFY(f.pauses.isEmpty());
    QCOMPARE(f.dialogs.shown.size(), 0);
    QVERIFY(!f.db.isOpen());
}

void TestRegisterBatch::batchWithoutRegisterCopiesNothing()
{
    Fixture f({}, false);
    f.batch({f.source.file(u"a.jpg"_s)});
    // With no register file the batch stops before opening the file dialog and copies no photo.
    QCOMPARE(f.dialogs.multiFileDialogTitles.size(), 0);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Stop);
    QVERIFY(f.window->uploadPanel()->isHidden());
    QCOMPARE(photoFiles(f.t.dir), QStringList());
}

void TestRegisterBatch::batchListsWhatFailed()
{
    Fixture f({});
    QStringList paths{f.source.file(u"a.jpg"_s)};
    for (int i = 0; i < 25; ++i)
        paths << f.source.path(u"gone%1.jpg"_s.arg(i));
    paths << f.source.file(u"b.jpg"_s);

    f.batch(paths);
    // 2 imported of 27 chosen: 200 / 27 truncates to 7%.
    QCOMPARE(f.view(), (PanelView{u"2"_s, u"7%"_s, 7, kDone, true}));
    QCOMPARE(readRegister(f.t.dir).size(), 2);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Warning);
    const QString text = gbkToText(f.dialogs.shown[0].text);
    // The warning gives the failure count, 25, but names only the first twenty failed files.
    QVERIFY2(text.contains(u"25"_s) && text.contains(u"gone0.jpg"_s) && text.contains(u"gone19.jpg"_s) &&
                 !text.contains(u"gone20.jpg"_s),
             qPrintable(text));
}

void TestRegisterBatch::registerLostDuringFileDialog()
{
    {
        Fixture f({});
        f.dialogs.whileOpen = [&f] { f.db.RecordDbClose(); };
        f.batch({f.source.file(u"a.jpg"_s)});
        QCOMPARE(readRegister(f.t.dir).size(), 1);
        QCOMPARE(f.dialogs.shown.size(), 0);
    }
    {
        // The register file removed during the dialog ends in a Stop message, no copied photo and
        // a hidden panel.
        Fixture f({});
        f.dialogs.whileOpen = [&f] {
            f.db.RecordDbClose();
            QFile::remove(f.t.dir.databaseFile());
        };
        f.batch({f.source.file(u"a.jpg"_s)});
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Stop);
        QCOMPARE(photoFiles(f.t.dir), QStringList());
        QVERIFY(f.window->uploadPanel()->isHidden());
    }
}

void TestRegisterBatch::controlsAnswerRealClicks()
{
    Fixture f(kSample);
    // Looks up a form control by its object name so the test can click it with the mouse.
    auto button = [&f](const char16_t* name) {
        return f.window->form().get<QWidget>(QString::fromUtf16(name));
    };

    f.window->nameBox()->setText(gbk(u"李四"));
    f.dialogs.answers.append(MsgAnswer::Yes);
    QTest::mouseClick(button(u"按钮EX_删除"), Qt::LeftButton);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(readRegister(f.t.dir).size(), 2);

    f.dialogs.chosenFileLists.append({f.source.file(u"新人.jpg"_s)});
    QTest::mouseClick(button(u"按钮EX_批量上传"), Qt::LeftButton);
    QCOMPARE(readRegister(f.t.dir).size(), 3);
    QVERIFY(f.window->uploadPanel()->isVisible());

    // A right click on the close control leaves the panel open; only a left click hides it.
    QTest::mouseClick(f.window->uploadClose(), Qt::RightButton);
    QVERIFY(f.window->uploadPanel()->isVisible());
    QTest::mouseClick(f.window->uploadClose(), Qt::LeftButton);
    QVERIFY(f.window->uploadPanel()->isHidden());
}

QTEST_MAIN(TestRegisterBatch)
#include "test_register_batch.moc"
