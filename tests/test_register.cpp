// The participant register window: its handlers, the shared database with the stage, and
// one wiring test through real mouse and key events.
#include "kit/GbkLineEdit.h"
#include "kit/WindowLoader.h"
#include "platform/PhotoCache.h"
#include "tests/support/LockHolder.h"
#include "tests/support/RegisterFixture.h"

#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>

namespace {
// Builds a Participant from readable text by turning each field into GBK bytes with textToGbk. The
// fields are stored in the order name, remark, photo, the same order as the "name|remark|photo"
// strings that the fixture's records() returns. Remark and photo default to empty, so a
// participant without a photo has an empty third field.
Participant participant(const QString& name, const QString& remark = {}, const QString& photo = {})
{
    return {textToGbk(name), textToGbk(remark), textToGbk(photo)};
}

// The success text is expected after a name or photo cell edit. cellEdits also treats its presence
// as the sign that an edit went through.
const QString kSaved = u"姓名与照片名同步修改成功！"_s;
// The refusal text is expected when a name or photo cell is emptied.
const QString kEmpty = u"姓名和照片名不能为空！"_s;
// The refusal for a clash quotes the value exactly as typed. For example, exists(u"阿柏.jpg"_s) is
// the text for a photo name that another participant already holds.
QString exists(const QString& v) { return u"“"_s + v + u"”已经存在，请另取名！"_s; }

// There are fifteen sample names, in the order InitialiseSampleData is expected to store them.
// sampleRecords pairs each name with a remark and with the photo name + ".jpg", and
// writeSampleImages puts one image per name into the images folder.
const QStringList kSampleNames{u"石小川"_s, u"阿松"_s, u"阿柏"_s, u"程大勇"_s, u"朵朵"_s,
                               u"乐乐"_s,   u"豆豆"_s, u"青禾"_s, u"糖糖"_s,   u"圆圆"_s,
                               u"石榴籽"_s, u"笑笑"_s, u"邮差"_s, u"何先生"_s, u"Unknow"_s};
} // namespace

// Qt Test slots for the register window. Each slot that has a _data twin runs once per row of that
// table, fetching the columns by name with QFETCH.
class RegisterTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsForm();
    void longFieldsReadWhole();
    void uploadNumbersStandInTheirGaps_data();
    void uploadNumbersStandInTheirGaps();
    void refreshEndsWithNoDatabaseOpen();
    void cursorMoveShowsRowAndForgetsChosenPhoto();
    void panelChangesOnlyWhenTheOperatorMoves();
    void previewFollowsTheNameBox();
    void cellEdits_data();
    void cellEdits();
    void longNamePhotoFollowsStoredName();
    void editRepaintsOnlyItsRow();
    void helpText();
    void backToSettings();
    void clear_data();
    void clear();
    void clearLeavesLinkedPhotosFolder();
    void registerThatCannotBeWrittenKeepsPhotosAndBoard_data();
    void registerThatCannotBeWrittenKeepsPhotosAndBoard();
    void initialiseWithFile();
    void initialiseWithoutFile_data();
    void initialiseWithoutFile();
    void addRefusals_data();
    void addRefusals();
    void addWithPhoto_data();
    void addWithPhoto();
    void chosenPhotoUsedOnce();
    void photoThatCannotBeCopied();
    void photoDialogsOfferPictures();
    void newPhotosAreCachedAtOnce_data();
    void newPhotosAreCachedAtOnce();
    void stageRollsWhileRegisterRefreshes();
    void wiring();
};

// Checks the window as it comes from its form: size, GBK title, only the minimise and close
// caption buttons, every named control visible, the upload panel hidden with its starting texts,
// and an empty panel for name, preview and chosen photo.
void RegisterTest::opensWithItsForm()
{
    RegisterFixture f;
    f.makeRegister(3);
    RegisterWindow* w = f.loadRegister();
    QCOMPARE(w->size(), QSize(680, 520));
    QCOMPARE(w->title(), gbk(u"添加设置参选人名单"));
    QCOMPARE(w->captionButtons(), (QList<WindowEx::CaptionButton>{WindowEx::CaptionButton::Minimise,
                                                                  WindowEx::CaptionButton::Close}));
    // The control's own name is the failure message, so a hidden control is named in the test
    // output.
    for (const char16_t* name :
         {u"表格1", u"分组框EX1", u"标签EX1", u"编辑框EX_姓名", u"标签EX4", u"编辑框EX_备注", u"图片框EX1",
          u"按钮EX_上传照片", u"按钮EX_确认添加", u"按钮EX_删除", u"按钮EX_批量上传", u"按钮EX_初始化",
          u"按钮EX_清空数据", u"按钮EX_帮助说明", u"按钮EX_保存退出"})
        QVERIFY2(!w->form().get<QWidget>(QString::fromUtf16(name))->isHidden(),
                 qPrintable(QString::fromUtf16(name)));
    QVERIFY(w->uploadPanel()->isHidden());
    QCOMPARE(w->uploadPanel()->title(), u"正在上传，请稍后"_s);
    QCOMPARE(w->uploadSentence()->text(), u"正在上传第      张照片，已完成      。"_s);
    QCOMPARE(w->uploadCount()->text(), u"0"_s);
    QCOMPARE(w->uploadPercent()->text(), u"0%"_s);
    QCOMPARE(w->uploadClose()->text(), u"X"_s);
    QCOMPARE(w->uploadBar()->value(), 0);
    // The caption holds \r\n, so the button shows its text on two lines.
    QCOMPARE(w->form().get<ButtonEx>(u"按钮EX_初始化"_s)->caption(), gbk(u"初始化\r\n测试设置"));
    QCOMPARE(w->grid()->model()->rowCount(), 3);
    QVERIFY(w->nameBox()->text().isEmpty());
    QVERIFY(w->preview()->picture().isEmpty());
    QVERIFY(w->chosenPhotoFile().isEmpty());
    // Every control inside the window, clear of the title bar and its buttons.
    for (QObject* o : w->form().inOrder())
        if (auto* c = qobject_cast<QWidget*>(o)) {
            // mapTo gives each control's rectangle in window coordinates, so controls nested in
            // the group box are checked against the window's edges and title bar as well.
            const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
            QVERIFY2(w->rect().contains(r), qPrintable(c->objectName()));
            QVERIFY2(r.top() >= w->titleBarHeight(), qPrintable(c->objectName()));
        }
}

// Column widths must cover what the visible cells need. 203 filler rows push the row header to
// three-digit numbers, and the last two rows carry the longest fields: a ten-character name and an
// eighteen-character remark, each read whole.
void RegisterTest::longFieldsReadWhole()
{
    RegisterFixture f;
    QList<Participant> rows;
    for (int i = 0; i < 203; ++i) // three-digit row numbers take their room
        rows << participant(u"参选人"_s + QString::number(i));
    // Ten CJK characters are 20 GBK bytes. The photo name is 16 bytes plus ".jpg", so it is also
    // 20 bytes, the longest a stored field holds.
    rows << participant(u"一二三四五六七八九十"_s, u"11010519491231002X"_s, u"一二三四五六七八.jpg"_s)
         << participant(u"张三"_s, u"一二三四五六七八九十"_s, u"abcdefghijklmnop.jpg"_s);
    f.makeRecords(rows);
    RegisterWindow* w = f.loadRegister();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTableView* grid = w->grid();
    // The long rows in sight: what the shown cells need, margins included, as the grid measures it.
    grid->scrollToBottom();
    // QTableView declares its sizeHintForColumn override protected. Calling it through the
    // base-class pointer is allowed, and the virtual call still reaches the table's own measure.
    const QAbstractItemView* view = grid;
    for (int column = 0; column < 3; ++column)
        QVERIFY2(grid->columnWidth(column) >= view->sizeHintForColumn(column),
                 qPrintable(QString::number(grid->columnWidth(column)) + u" < "_s +
                            QString::number(view->sizeHintForColumn(column))));
}

// The largest numbers the upload panel is expected to show: a four-digit count, and a percent with
// three digits.
void RegisterTest::uploadNumbersStandInTheirGaps_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("percent");
    QTest::newRow("200 at 88 %") << u"200"_s << u"88%"_s;
    QTest::newRow("9999 at 100 %") << u"9999"_s << u"100%"_s;
}

// The sentence label leaves two runs of six spaces. The count and percent labels must sit inside
// those gaps, and each number, centred in its label, must fit within the label.
void RegisterTest::uploadNumbersStandInTheirGaps()
{
    QFETCH(QString, count);
    QFETCH(QString, percent);
    RegisterFixture f;
    RegisterWindow* w = f.loadRegister();
    const QLabel* sentence = w->uploadSentence();
    QCOMPARE(sentence->text(), u"正在上传第      张照片，已完成      。"_s);
    const QFontMetricsF text(sentence->font());
    const qreal x = sentence->x();
    // Where the characters either side of each gap are painted.
    const qreal afterDi = x + text.horizontalAdvance(u"正在上传第"_s);
    const qreal beforeZhang = x + text.horizontalAdvance(u"正在上传第      "_s);
    const qreal afterCheng = x + text.horizontalAdvance(u"正在上传第      张照片，已完成"_s);
    const qreal beforeStop = x + text.horizontalAdvance(u"正在上传第      张照片，已完成      "_s);
    // QRect::right() is x + width - 1, hence the -1. The check holds when the label is wide enough
    // to paint the whole sentence.
    QVERIFY(sentence->geometry().right() >= x + text.horizontalAdvance(sentence->text()) - 1);

    const auto fits = [](const QLabel* label, const QString& number, qreal from, qreal to) {
        const qreal width = QFontMetricsF(label->font()).horizontalAdvance(number);
        const QRect r = label->geometry();
        // The left edge of a number centred in its label. A number wider than the label gives a
        // left edge before the label's own, and the check fails.
        const qreal left = r.x() + (r.width() - width) / 2; // centred in its label
        return r.x() >= from && r.x() + r.width() <= to && left >= r.x() && left + width <= r.x() + r.width();
    };
    QVERIFY2(fits(w->uploadCount(), count, afterDi, beforeZhang), qPrintable(count));
    QVERIFY2(fits(w->uploadPercent(), percent, afterCheng, beforeStop), qPrintable(percent));
}

// A refresh closes the shared database even when it was opened by hand beforehand. Once the
// database file is gone, a refresh empties the grid and does not create the file again.
void RegisterTest::refreshEndsWithNoDatabaseOpen()
{
    RegisterFixture f;
    f.makeRegister(2);
    RegisterWindow* w = f.loadRegister();
    QVERIFY(f.db.RecordDbOpen(f.t.dir.databaseBase()));
    w->RefreshRegisterGrid();
    QVERIFY(!f.db.isOpen());
    QCOMPARE(w->model()->rowCount(), 2);
    QFile::remove(f.t.dir.databaseFile());
    w->RefreshRegisterGrid();
    QCOMPARE(w->model()->rowCount(), 0);
    QVERIFY(!QFileInfo::exists(f.t.dir.databaseFile()));
}

// Choosing a photo hides the choose button, so a hidden button means a photo is held. Moving to a
// row shows that row's stored name, remark and photo and drops the chosen photo. A row with an
// empty photo field leaves the preview empty.
void RegisterTest::cursorMoveShowsRowAndForgetsChosenPhoto()
{
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s), participant(u"阿柏"_s, u"园艺师"_s)});
    f.writePhoto(u"阿松.jpg"_s, Media::defaultPhoto());
    f.writeFile(f.t.tmp.filePath(u"chosen.png"_s), Media::muteIcon());
    RegisterWindow* w = f.loadRegister();
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"chosen.png"_s);
    w->ChoosePhoto();
    QVERIFY(w->choosePhotoButton()->isHidden());
    QCOMPARE(w->preview()->picture(), Media::muteIcon());

    w->grid()->setCurrentIndex(w->model()->index(0, 1));
    QCOMPARE(w->nameBox()->text(), gbk(u"阿松"));
    QCOMPARE(w->remarkBox()->text(), gbk(u"园艺师"));
    QCOMPARE(w->preview()->picture(), Media::defaultPhoto());
    QVERIFY(!w->choosePhotoButton()->isHidden());

    w->grid()->setCurrentIndex(w->model()->index(1, 0));
    QCOMPARE(w->nameBox()->text(), gbk(u"阿柏"));
    QVERIFY(w->preview()->picture().isEmpty());
    QVERIFY(!f.db.isOpen());
}

// The panel is filled only by the operator's own row clicks, not by focus returning to the grid
// after an add, a delete or a clear. The forty rows hold 人1 to 人40, so row index 1 is 人2.
void RegisterTest::panelChangesOnlyWhenTheOperatorMoves()
{
    RegisterFixture f;
    QList<Participant> rows;
    for (int i = 1; i <= 40; ++i)
        rows << participant(u"人"_s + QString::number(i), u"备注"_s + QString::number(i));
    f.makeRecords(rows);
    RegisterWindow* w = f.loadRegister();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTableView* grid = w->grid();
    auto clickRow = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    // Focus leaves the grid for a box and comes back, as it does around every message box.
    auto focusBack = [w, grid] {
        w->remarkBox()->editor()->setFocus(Qt::OtherFocusReason);
        // ActiveWindowFocusReason is the reason the grid gets when a closed box hands focus back
        // to the window.
        grid->setFocus(Qt::ActiveWindowFocusReason);
    };
    clickRow(1);
    QCOMPARE(w->nameBox()->text(), gbk(u"人2"));

    // An add: the new row is current and in sight; the panel keeps what was typed.
    w->nameBox()->setText(gbk(u"新人"));
    w->remarkBox()->setText(gbk(u"嘉宾"));
    w->AddParticipant();
    focusBack();
    // Forty rows before the add, so the new participant is at index 40 and must be current and
    // scrolled into view.
    QCOMPARE(grid->currentIndex().row(), 40);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    QCOMPARE(w->nameBox()->text(), gbk(u"新人"));
    QCOMPARE(w->remarkBox()->text(), gbk(u"嘉宾"));

    // A delete: the row stays where it was, and nothing fills the emptied panel.
    clickRow(1);
    f.dialogs.answers << MsgAnswer::Yes;
    w->DeleteParticipant();
    focusBack();
    // Deleting the row at index 1 (人2) leaves 40 records. Index 1 then holds 人3, which the next
    // click shows.
    QCOMPARE(f.records().size(), 40);
    QCOMPARE(grid->currentIndex().row(), 1);
    QVERIFY(w->nameBox()->text().isEmpty());
    QVERIFY(w->remarkBox()->text().isEmpty());

    // The operator picks that row again: the panel shows it.
    clickRow(1);
    QCOMPARE(w->nameBox()->text(), gbk(u"人3"));

    // No current cell at all when focus comes back: still nothing fills the panel.
    w->nameBox()->setText({});
    f.dialogs.answers << MsgAnswer::Ok;
    w->ClearAllParticipants();
    f.makeRecords(rows);
    w->RefreshRegisterGrid();
    focusBack();
    QVERIFY(w->nameBox()->text().isEmpty());
}

// The stored photo is shown only while the name box still holds the row's name. Typing a new name
// or emptying the box empties the preview, but a photo chosen from the dialog stays while the name
// is typed.
void RegisterTest::previewFollowsTheNameBox()
{
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s)});
    f.writePhoto(u"阿松.jpg"_s, Media::defaultPhoto());
    f.writeFile(f.t.tmp.filePath(u"chosen.png"_s), Media::muteIcon());
    RegisterWindow* w = f.loadRegister();
    w->show();
    QPlainTextEdit* name = w->nameBox()->editor();
    w->grid()->setCurrentIndex(w->model()->index(0, 0));
    QCOMPARE(w->preview()->picture(), Media::defaultPhoto());
    // A new person typed over the name: not shown with 阿松's face.
    name->selectAll();
    QTest::keyClicks(name, u"x"_s);
    QVERIFY(w->preview()->picture().isEmpty());

    // Emptied.
    w->grid()->setCurrentIndex({});
    w->grid()->setCurrentIndex(w->model()->index(0, 0));
    QCOMPARE(w->preview()->picture(), Media::defaultPhoto());
    w->nameBox()->setText({});
    QVERIFY(w->preview()->picture().isEmpty());

    // A chosen photo stays in the preview while the name is typed.
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"chosen.png"_s);
    w->ChoosePhoto();
    QTest::keyClicks(name, u"xin"_s);
    QCOMPARE(w->preview()->picture(), Media::muteIcon());
}

// Columns: the starting rows, the 1-based rows marked as winners, the files in the photos folder,
// the 1-based column edited (1 name, 2 remark, 3 photo), the typed text, the records and files
// expected afterwards, and the start of the one box expected. The box value "?" stands for any box
// other than the success text.
void RegisterTest::cellEdits_data()
{
    QTest::addColumn<QList<Participant>>("rows");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("recordsAfter");
    QTest::addColumn<QStringList>("filesAfter");
    QTest::addColumn<QString>("box"); // the start of the one box shown; empty: no box

    const QList<Participant> two{participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s),
                                 participant(u"阿柏"_s, u"司机"_s, u"阿柏.jpg"_s)};
    const QStringList twoFiles{u"阿松.jpg"_s, u"阿柏.jpg"_s};
    const QStringList same{u"阿松|园艺师|阿松.jpg"_s, u"阿柏|司机|阿柏.jpg"_s};
    const QString second = u"阿柏|司机|阿柏.jpg"_s;

    QTest::newRow("name renames the photo")
        << two << QList<int>{} << twoFiles << 1 << u"松松"_s << QStringList{u"松松|园艺师|松松.jpg"_s, second}
        << QStringList{u"松松.jpg"_s, u"阿柏.jpg"_s} << kSaved;
    QTest::newRow("photo renames the file and the name")
        << two << QList<int>{} << twoFiles << 3 << u"松松.jpg"_s
        << QStringList{u"松松|园艺师|松松.jpg"_s, second} << QStringList{u"松松.jpg"_s, u"阿柏.jpg"_s}
        << kSaved;
    // 阿柏 is a marked winner and still blocks the rename, so marking does not free a name.
    QTest::newRow("name of a marked winner")
        << two << QList<int>{2} << twoFiles << 1 << u"阿柏"_s << same << twoFiles << exists(u"阿柏"_s);
    QTest::newRow("photo of another")
        << two << QList<int>{} << twoFiles << 3 << u"阿柏.jpg"_s << same << twoFiles << exists(u"阿柏.jpg"_s);
    QTest::newRow("emptied name") << two << QList<int>{} << twoFiles << 1 << QString() << same << twoFiles
                                  << kEmpty;
    QTest::newRow("emptied photo") << two << QList<int>{} << twoFiles << 3 << QString() << same << twoFiles
                                   << kEmpty;
    // Names compare with letter case: renaming amy to Bob is accepted next to bob, and Bob.png and
    // bob.png sit side by side.
    QTest::newRow("letter case makes another name")
        << QList<Participant>{participant(u"amy"_s, {}, u"amy.png"_s),
                              participant(u"bob"_s, {}, u"bob.png"_s)}
        << QList<int>{} << QStringList{u"amy.png"_s, u"bob.png"_s} << 1 << u"Bob"_s
        << QStringList{u"Bob||Bob.png"_s, u"bob||bob.png"_s} << QStringList{u"Bob.png"_s, u"bob.png"_s}
        << kSaved;
    QTest::newRow("changed extension renames the file it had")
        << two << QList<int>{} << twoFiles << 3 << u"阿松.png"_s
        << QStringList{u"阿松|园艺师|阿松.png"_s, second} << QStringList{u"阿松.png"_s, u"阿柏.jpg"_s}
        << kSaved;
    QTest::newRow("participant without a photo keeps none")
        << QList<Participant>{participant(u"阿松"_s, u"园艺师"_s)} << QList<int>{} << QStringList{} << 1
        << u"松松"_s << QStringList{u"松松|园艺师|"_s} << QStringList{} << kSaved;
    QTest::newRow("restore gives back a name without a photo")
        << QList<Participant>{participant(u"阿松"_s, u"园艺师"_s), participant(u"阿柏"_s)} << QList<int>{}
        << QStringList{} << 1 << u"阿柏"_s << QStringList{u"阿松|园艺师|"_s, u"阿柏||"_s} << QStringList{}
        << exists(u"阿柏"_s);
    QTest::newRow("imported jpeg keeps its extension")
        << QList<Participant>{participant(u"张三"_s, {}, u"张三.jpeg"_s)} << QList<int>{}
        << QStringList{u"张三.jpeg"_s} << 1 << u"李四"_s << QStringList{u"李四||李四.jpeg"_s}
        << QStringList{u"李四.jpeg"_s} << kSaved;
    // The photo's stem, a.b, differed from the name, a. So only the file and the photo field
    // change, unlike the 阿松 row, where the stem matched the name and the name followed.
    QTest::newRow("imported photo name: the name stays")
        << QList<Participant>{participant(u"a"_s, {}, u"a.b.jpg"_s)} << QList<int>{}
        << QStringList{u"a.b.jpg"_s} << 3 << u"c.b.jpg"_s << QStringList{u"a||c.b.jpg"_s}
        << QStringList{u"c.b.jpg"_s} << kSaved;
    // 松松.jpg is already in the folder without a record holding it. The rename is refused with a
    // box and neither the records nor the files change.
    QTest::newRow("rename never replaces a file")
        << two << QList<int>{} << QStringList{u"阿松.jpg"_s, u"阿柏.jpg"_s, u"松松.jpg"_s} << 1 << u"松松"_s
        << same << QStringList{u"松松.jpg"_s, u"阿松.jpg"_s, u"阿柏.jpg"_s} << u"照片改名失败"_s;
    QTest::newRow("name that would reach outside photos")
        << two << QList<int>{} << twoFiles << 1 << u"../松松"_s << same << twoFiles << u"?"_s;
    QTest::newRow("photo name that would reach outside photos")
        << two << QList<int>{} << twoFiles << 3 << u"../x.jpg"_s << same << twoFiles << u"?"_s;
    // The record is renamed with its photo name even though the file it names is not in the
    // folder.
    QTest::newRow("photo file missing: the record follows")
        << two << QList<int>{} << QStringList{u"阿柏.jpg"_s} << 1 << u"松松"_s
        << QStringList{u"松松|园艺师|松松.jpg"_s, second} << QStringList{u"阿柏.jpg"_s} << kSaved;
    // Remark edits touch neither names nor files and show no box. An empty remark or one another
    // row shares is accepted.
    QTest::newRow("remark may be empty") << two << QList<int>{} << twoFiles << 2 << QString()
                                         << QStringList{u"阿松||阿松.jpg"_s, second} << twoFiles << QString();
    QTest::newRow("remark may be shared")
        << two << QList<int>{} << twoFiles << 2 << u"司机"_s << QStringList{u"阿松|司机|阿松.jpg"_s, second}
        << twoFiles << QString();
}

// Edits one cell of the first row through the fixture, then checks the stored records, the photo
// files, the file content and the one box shown, if any. It also checks that the grid shows the
// stored value and that the database is left closed.
void RegisterTest::cellEdits()
{
    QFETCH(QList<Participant>, rows);
    QFETCH(QList<int>, marked);
    QFETCH(QStringList, files);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, recordsAfter);
    QFETCH(QStringList, filesAfter);
    QFETCH(QString, box);

    RegisterFixture f;
    f.makeRecords(rows, marked);
    for (const QString& file : files)
        f.writePhoto(file, file.toUtf8());
    RegisterWindow* w = f.loadRegister();
    QVERIFY(f.editCell(1, column, typed));
    QCOMPARE(f.records(), recordsAfter);
    QCOMPARE(f.photoFiles(), filesAfter);
    // A renamed photo is the same file.
    const QString photo = recordsAfter.first().section(u'|', 2);
    // The content is compared only when the first row had a photo whose file was written into the
    // folder at the start.
    if (!photo.isEmpty() &&
        files.contains(rows.first().照片.isEmpty() ? QString() : gbkToText(rows.first().照片)))
        QCOMPARE(ReadWholeFile(f.t.dir.photosDir() + u'/' + photo), gbkToText(rows.first().照片).toUtf8());
    if (box.isEmpty()) {
        QVERIFY(f.dialogs.shown.isEmpty());
    } else {
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY2(box == u"?"_s ? !f.boxTexts().first().contains(kSaved)
                               : f.boxTexts().first().startsWith(box),
                 qPrintable(f.boxTexts().first()));
        // The low four bits of the style are compared with MsgStyle::Ok, so the box must offer
        // just one button.
        QCOMPARE(f.dialogs.shown.first().style & 0xF, MsgStyle::Ok);
    }
    // The grid shows the file as it now is, and the database is closed.
    QCOMPARE(w->model()->index(0, column - 1).data().toString(),
             recordsAfter.first().section(u'|', column - 1, column - 1));
    QVERIFY(!f.db.isOpen());
}

// The photo field holds 20 GBK bytes. A nine-character name is 18 bytes, and 18 plus ".jpg" is 22,
// so the name is cut to eight characters (16 bytes) and the extension kept, giving 20 bytes.
void RegisterTest::longNamePhotoFollowsStoredName()
{
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s, {}, u"阿松.jpg"_s)});
    f.writePhoto(u"阿松.jpg"_s);
    f.loadRegister();
    // 18 bytes: name and extension no longer fit the 20-byte 照片, which keeps the extension.
    QVERIFY(f.editCell(1, 1, u"一二三四五六七八九"_s));
    QCOMPARE(f.records(), QStringList{u"一二三四五六七八九||一二三四五六七八.jpg"_s});
    QCOMPARE(f.photoFiles(), QStringList{u"一二三四五六七八.jpg"_s});
    // A later rename takes the extension, not the end of the cut name.
    QVERIFY(f.editCell(1, 1, u"李雷"_s));
    QCOMPARE(f.records(), QStringList{u"李雷||李雷.jpg"_s});
    QCOMPARE(f.photoFiles(), QStringList{u"李雷.jpg"_s});
    // Only its extension changed in the photo name: the long name stays whole.
    QVERIFY(f.editCell(1, 1, u"一二三四五六七八九十"_s));
    // The photo stem still matches the cut name, so only the extension changes, and the
    // ten-character name (20 bytes) is left whole.
    QVERIFY(f.editCell(1, 3, u"一二三四五六七八.png"_s));
    QCOMPARE(f.records(), QStringList{u"一二三四五六七八九十||一二三四五六七八.png"_s});
    QCOMPARE(f.photoFiles(), QStringList{u"一二三四五六七八.png"_s});
}

namespace {
// The regions of a widget painted while it is watched.
struct PaintedRegions : QObject {
    QRegion painted;
    // Adds each paint event's region to painted. Returning false lets the event go on, so the
    // widget still paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
} // namespace

// A name edit on one row repaints only that row. The first and last column rectangles of model row
// 2 span the row, and every painted region must lie within it.
void RegisterTest::editRepaintsOnlyItsRow()
{
    RegisterFixture f;
    f.makeRegister(40);
    f.writePhoto(u"参选人3.jpg"_s);
    RegisterWindow* w = f.loadRegister();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    PaintedRegions grid;
    // The filter is installed after the window is exposed, so the first full paint is not counted.
    w->grid()->viewport()->installEventFilter(&grid);

    // The name and, with it, the photo name change; the rest of the grid already shows the file.
    QVERIFY(f.editCell(3, 1, u"新名"_s));
    QCOMPARE(f.boxTexts(), QStringList{kSaved});
    // The name edit also renames the photo, which the third column of model row 2 shows.
    QCOMPARE(w->model()->index(2, 2).data().toString(), u"新名.jpg"_s);
    const QRect row =
        w->grid()->visualRect(w->model()->index(2, 0)) | w->grid()->visualRect(w->model()->index(2, 2));
    QVERIFY(!grid.painted.isEmpty());
    const auto shown = [](const QRect& r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(row.contains(grid.painted.boundingRect()),
             qPrintable(shown(grid.painted.boundingRect()) + u" painted, row "_s + shown(row)));
}

// The help box has no buttons (style 0). It has five lines joined by \r\n, so splitting on '\n'
// leaves \r on the first four and none on the last.
void RegisterTest::helpText()
{
    RegisterFixture f;
    f.loadRegister()->ShowRegisterHelp();
    QCOMPARE(f.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = f.dialogs.shown.first();
    QCOMPARE(box.title, gbk(u"添加注意事项："));
    QCOMPARE(box.style, 0);
    const QList<QByteArray> lines = box.text.split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(!box.text.endsWith('\n'));
    QCOMPARE(lines[0], gbk(u"  1、软件支持所有图片格式，要求大小控制在300KB以内（以200×240px为宜）。\r"));
    QCOMPARE(lines[1],
             gbk(u"  2、批量上传的照片需要亲先预处理成 *(姓名).*（如：阿松.jpg、石小川.gif 等）图片格式文件，"
                 u"则姓名栏会自动以照片名写入。\r"));
    QCOMPARE(lines[2], gbk(u"  3、双击表格可以直接进行修改，图片格式不能省略。\r"));
    QCOMPARE(lines[3], gbk(u"  4、初始化默认设置内容为软件调试内容，编辑添加前先要清空数据。\r"));
    QCOMPARE(lines[4], gbk(u"  "
                           u"5、若需要采取其他抽奖方式（如电话号码、身份证、数字等抽奖方式），可再备注一栏中"
                           u"添加相应内容。"));
}

// Going back to settings builds the settings window once and reuses it the second time. The
// register window is gone after each round.
void RegisterTest::backToSettings()
{
    RegisterFixture f;
    WindowLoader loader;
    f.ctx.windows = &loader;
    int settingsBuilt = 0;
    QPointer<QWidget> settings;
    loader.define(ProgramWindow::Settings, [&] {
        ++settingsBuilt;
        settings = new QWidget;
        return settings.data();
    });
    // Each load builds a register through the fixture, which keeps it in f.window, so f.window
    // becomes empty once that window is deleted.
    loader.define(ProgramWindow::Register, [&f] { return f.loadRegister(); });
    for (int round = 0; round < 2; ++round) { // the second time the settings window is already open
        QVERIFY(loader.LoadWindow(ProgramWindow::Register));
        f.window->BackToSettings();
        // The window goes away after the handler returns, so the check waits for it.
        QTRY_VERIFY(!f.window);
        QVERIFY(loader.window(ProgramWindow::Settings));
    }
    QCOMPARE(settingsBuilt, 1);
    // The settings widget has no parent and is deleted by the test itself.
    delete settings;
}

void RegisterTest::clear_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << true << MsgAnswer::Ok;
    QTest::newRow("Cancel") << true << MsgAnswer::Cancel;
    QTest::newRow("no file") << false << MsgAnswer::Ok;
}

// Clearing asks first with an OK/Cancel warning. Cancel keeps records, photos and panel as they
// are. OK empties the records, the whole photos folder (nested folders included), the panel and
// the grid, keeps an existing register file, and creates none when there was no file.
void RegisterTest::clear()
{
    QFETCH(bool, withFile);
    QFETCH(int, answer);
    RegisterFixture f;
    if (withFile)
        f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s), participant(u"阿柏"_s)}, {2});
    f.writePhoto(u"阿松.jpg"_s);
    // A nested folder is written so that the emptiness check also covers subfolders. photoFiles
    // lists only 阿松.jpg, so it does not include what is in the subfolder.
    f.writePhoto(u"sub/nested.jpg"_s);
    RegisterWindow* w = f.loadRegister();
    w->grid()->setCurrentIndex(w->model()->index(0, 0));
    f.dialogs.answers << answer;
    w->ClearAllParticipants();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().text, gbk(u"系统全部数据将要被清空？"));
    QCOMPARE(f.dialogs.shown.first().title, gbk(u"警告："));
    QCOMPARE(f.dialogs.shown.first().style, MsgStyle::Warning | MsgStyle::OkCancel);
    if (answer == MsgAnswer::Cancel) {
        QCOMPARE(f.records().size(), 2);
        QCOMPARE(f.photoFiles(), QStringList{u"阿松.jpg"_s});
        QCOMPARE(w->nameBox()->text(), gbk(u"阿松"));
    } else {
        QCOMPARE(f.records(), QStringList{});
        QVERIFY(QDir(f.t.dir.photosDir()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(w->nameBox()->text().isEmpty());
        QVERIFY(w->remarkBox()->text().isEmpty());
        QVERIFY(w->preview()->picture().isEmpty());
        QCOMPARE(w->model()->rowCount(), 0);
        QCOMPARE(QFileInfo::exists(f.t.dir.databaseFile()), withFile);
    }
    QVERIFY(!f.db.isOpen());
}

// The photos folder is a link to a folder elsewhere. Clearing leaves the linked folder's file in
// place and ends with a Stop box.
void RegisterTest::clearLeavesLinkedPhotosFolder()
{
    RegisterFixture f;
    QTemporaryDir elsewhere;
    f.writeFile(elsewhere.filePath(u"keep.jpg"_s));
    QVERIFY(QFile::link(elsewhere.path(), f.t.dir.photosDir()));
    f.makeRecords({participant(u"阿松"_s)});
    f.loadRegister()->ClearAllParticipants();
    QVERIFY(QFileInfo::exists(elsewhere.filePath(u"keep.jpg"_s)));
    QCOMPARE(f.dialogs.shown.size(), 2);
    QCOMPARE(f.dialogs.shown.last().style, MsgStyle::Stop);
}

namespace {
// Writes one image per name into the images folder, each holding the name's UTF-8 bytes, so a
// copied sample can be traced back to its source.
void writeSampleImages(RegisterFixture& f, const QStringList& names)
{
    for (const QString& name : names)
        f.writeFile(f.t.dir.imagesDir() + u'/' + name + u".jpg"_s, name.toUtf8());
}
// The records expected after initialising: "name|remark|name.jpg" for each sample, in kSampleNames
// order, with remarks paired by position.
QStringList sampleRecords()
{
    const QStringList remarks{u"面包师"_s, u"园艺师"_s, u"园艺师"_s, u"司机"_s, u"合唱团长"_s,
                              u"厨师"_s,   u"画家"_s,   u"医生"_s,   u"教师"_s, u"歌手"_s,
                              u"教师"_s,   u"大学生"_s, u"邮差"_s,   u"律师"_s, u"Unknow"_s};
    QStringList rows;
    for (int i = 0; i < kSampleNames.size(); ++i)
        rows << kSampleNames[i] + u'|' + remarks[i] + u'|' + kSampleNames[i] + u".jpg"_s;
    return rows;
}
} // namespace

// clear chooses ClearAllParticipants, otherwise InitialiseSampleData. held means another program
// holds the register, otherwise the register file holds bytes that are not a register.
void RegisterTest::registerThatCannotBeWrittenKeepsPhotosAndBoard_data()
{
    QTest::addColumn<bool>("clear"); // else initialise
    QTest::addColumn<bool>("held");  // another program holds the register; else it is damaged
    QTest::newRow("clear, held") << true << true;
    QTest::newRow("clear, damaged") << true << false;
    QTest::newRow("initialise, held") << false << true;
    QTest::newRow("initialise, damaged") << false << false;
}

void RegisterTest::registerThatCannotBeWrittenKeepsPhotosAndBoard()
{
    QFETCH(bool, clear);
    QFETCH(bool, held);
    RegisterFixture f;
    // A 50 ms busy timeout makes the held case fail quickly instead of waiting for the lock.
    f.db.setBusyTimeout(50);
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s), participant(u"阿柏"_s)});
    f.writePhoto(u"阿松.jpg"_s);
    writeSampleImages(f, kSampleNames);
    const QByteArray board = gbk(u" 幸运星榜单\r\n\r\n特等奖\r\n\r\n1、阿柏");
    f.writeFile(f.t.dir.boardFile(), board);
    RegisterWindow* w = f.loadRegister();
    std::optional<LockHolder> lock;
    if (held)
        lock.emplace(f.t.dir.databaseFile());
    else
        f.writeFile(f.t.dir.databaseFile(), "not a register");
    // The register's bytes before the attempt. They must be the same afterwards, along with the
    // photo and the board.
    const QByteArray registerBytes = ReadWholeFile(f.t.dir.databaseFile());

    if (clear)
        w->ClearAllParticipants();
    else
        w->InitialiseSampleData();
    QCOMPARE(f.dialogs.shown.last().style, MsgStyle::Stop);
    const QString said = f.boxTexts().last();
    QVERIFY2(!held || said.contains(u"正被其他程序使用"_s), qPrintable(said));
    QCOMPARE(f.photoFiles(), QStringList{u"阿松.jpg"_s});
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), board);
    if (lock)
        lock->release();
    QCOMPARE(ReadWholeFile(f.t.dir.databaseFile()), registerBytes);
}

// Initialising over an existing register replaces the records with the samples and clears the
// marks. It empties the name box but not the remark, overwrites a sample photo already there,
// keeps other photos, and cuts the board to its heading. Running it twice gives the same records
// and no boxes.
void RegisterTest::initialiseWithFile()
{
    RegisterFixture f;
    f.makeRecords({participant(u"旧人"_s, {}, u"旧人.jpg"_s)}, {1});
    f.writePhoto(u"旧人.jpg"_s);
    f.writePhoto(u"阿松.jpg"_s, "old");
    writeSampleImages(f, kSampleNames);
    f.writeFile(f.t.dir.boardFile(), gbk(u" 幸运星榜单\r\n\r\n特等奖\r\n\r\n1、旧人"));
    RegisterWindow* w = f.loadRegister();
    w->nameBox()->setText("x");
    w->remarkBox()->setText("y");
    for (int round = 0; round < 2; ++round) {
        w->InitialiseSampleData();
        QCOMPARE(f.dialogs.shown.size(), 0);
        QCOMPARE(f.records(), sampleRecords());
    }
    QVERIFY(f.markedNames().isEmpty());
    QCOMPARE(w->model()->rowCount(), 15);
    QVERIFY(w->nameBox()->text().isEmpty());
    QCOMPARE(w->remarkBox()->text(), QByteArray("y"));
    // Fifteen sample photos plus 旧人.jpg make sixteen.
    QCOMPARE(f.photoFiles().size(), 16); // the samples, and the old photo kept
    QCOMPARE(ReadWholeFile(f.t.dir.photosDir() + u"/阿松.jpg"_s), u"阿松"_s.toUtf8());
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
    // The heading is one space and five CJK characters: 1 + 5 × 2 = 11 GBK bytes, with no line
    // break left after it.
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()).size(), 11);
    QVERIFY(!f.db.isOpen());

    // A missing sample photo: its participant is added all the same, and the operator is told.
    QFile::remove(f.t.dir.imagesDir() + u"/乐乐.jpg"_s);
    QFile::remove(f.t.dir.photosDir() + u"/乐乐.jpg"_s);
    w->InitialiseSampleData();
    QCOMPARE(f.records(), sampleRecords());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY(f.boxTexts().first().contains(u"乐乐.jpg"_s));
}

void RegisterTest::initialiseWithoutFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << MsgAnswer::Yes;
    QTest::newRow("No") << MsgAnswer::No;
}

// Without a register file, initialising asks Yes/No first. Yes creates the samples, says so and
// keeps running. No shows a Stop box, records one exit with code 0, and creates no register,
// photos folder or board.
void RegisterTest::initialiseWithoutFile()
{
    QFETCH(int, answer);
    RegisterFixture f;
    writeSampleImages(f, kSampleNames);
    RegisterWindow* w = f.loadRegister();
    f.dialogs.answers << answer;
    w->InitialiseSampleData();
    QCOMPARE(f.dialogs.shown.first().text, gbk(u"系统文件不存在，是否创建初始化文件！"));
    QCOMPARE(f.dialogs.shown.first().style, MsgStyle::Question | MsgStyle::YesNo);
    QCOMPARE(f.dialogs.shown.size(), 2);
    if (answer == MsgAnswer::Yes) {
        QCOMPARE(f.dialogs.shown[1].text, gbk(u"恭喜你！连接数据库成功，软件已经被激活可用。"));
        QCOMPARE(f.dialogs.shown[1].style, MsgStyle::Information);
        QCOMPARE(f.records(), sampleRecords());
        QCOMPARE(f.photoFiles().size(), 15);
        QVERIFY(f.exitCodes.isEmpty());
    } else {
        QCOMPARE(f.dialogs.shown[1].text, gbk(u"系统将会退出！"));
        QCOMPARE(f.dialogs.shown[1].style, MsgStyle::Stop);
        QCOMPARE(f.exitCodes, QList<int>{0});
        QVERIFY(!QFileInfo::exists(f.t.dir.databaseFile()));
        QVERIFY(!QFileInfo::exists(f.t.dir.photosDir()));
        QVERIFY(!QFileInfo::exists(f.t.dir.boardFile()));
    }
}

// Columns: the typed name, a photo file to choose (empty: none), the expected box text (empty: the
// text is not checked), and the box style. Refusals over an existing value offer Yes/No, and the
// others a single button.
void RegisterTest::addRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("photoFile"); // empty: no photo chosen
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("style");
    QTest::newRow("empty name") << QString() << QString() << u"姓名不能为空！"_s << MsgStyle::Information;
    QTest::newRow("existing name") << u"阿松"_s << QString() << exists(u"阿松"_s)
                                   << (MsgStyle::Information | MsgStyle::YesNo);
    QTest::newRow("marked winner's name")
        << u"阿柏"_s << QString() << exists(u"阿柏"_s) << (MsgStyle::Information | MsgStyle::YesNo);
    // Stored cut to the same 20 bytes as a participant already there.
    QTest::newRow("long name stored as an existing one")
        << u"一二三四五六七八九十还有"_s << QString() << exists(u"一二三四五六七八九十还有"_s)
        << (MsgStyle::Information | MsgStyle::YesNo);
    // With a photo chosen, the photo name is built from the typed name, and 乐乐.jpg is already held
    // by 豆豆.
    QTest::newRow("photo name another participant holds")
        << u"乐乐"_s << u"x.jpg"_s << exists(u"乐乐.jpg"_s) << (MsgStyle::Information | MsgStyle::YesNo);
    // Nothing to answer: one button.
    QTest::newRow("name that reaches outside photos")
        << u"../乐"_s << u"x.jpg"_s << QString() << MsgStyle::Information;
    QTest::newRow("name with a backslash") << u"乐\\乐"_s << u"x.jpg"_s << QString() << MsgStyle::Information;
}

// Every refusal leaves the records unchanged, creates no photos folder, shows exactly one box, and
// keeps the typed name and the chosen photo. When a name was typed, the name box gets focus back
// unless no window has focus at all.
void RegisterTest::addRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, photoFile);
    QFETCH(QString, box);
    QFETCH(int, style);
    RegisterFixture f;
    const QStringList before{u"阿松|园艺师|阿松.jpg"_s, u"阿柏||阿柏.jpg"_s, u"一二三四五六七八九十||"_s,
                             u"豆豆||乐乐.jpg"_s};
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s),
                   participant(u"阿柏"_s, {}, u"阿柏.jpg"_s), participant(u"一二三四五六七八九十"_s),
                   participant(u"豆豆"_s, {}, u"乐乐.jpg"_s)},
                  {2});
    RegisterWindow* w = f.loadRegister();
    w->show();
    if (!photoFile.isEmpty()) {
        f.writeFile(f.t.tmp.filePath(photoFile));
        f.dialogs.chosenFiles << f.t.tmp.filePath(photoFile);
        w->ChoosePhoto();
    }
    w->nameBox()->setText(textToGbk(name));
    w->remarkBox()->setText("r");
    w->AddParticipant();
    QCOMPARE(f.records(), before);
    // The photos folder does not exist at the start, so its absence shows nothing was copied.
    QVERIFY(!QFileInfo::exists(f.t.dir.photosDir()));
    QCOMPARE(f.dialogs.shown.size(), 1);
    if (!box.isEmpty())
        QCOMPARE(f.boxTexts().first(), box);
    QCOMPARE(f.dialogs.shown.first().style, style);
    QCOMPARE(w->nameBox()->text(), textToGbk(name)); // the boxes keep their texts
    QCOMPARE(w->choosePhotoButton()->isHidden(), !photoFile.isEmpty());
    if (!name.isEmpty())
        QVERIFY(w->nameBox()->editor()->hasFocus() || !QGuiApplication::focusWindow());
}

// The photo name is the typed name followed by the chosen file's last four GBK bytes, moved back
// to a character boundary. "a.jpeg" gives "jpeg" with no dot, and "ab" is shorter than four bytes,
// so it is used whole. "照片a" is five bytes, and four would split 照, so all of "照片a" is kept.
void RegisterTest::addWithPhoto_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("photo");
    QTest::newRow("jpg") << u"小明"_s << u"某人.jpg"_s << u"小明.jpg"_s;
    QTest::newRow("jpeg keeps four bytes") << u"小明"_s << u"a.jpeg"_s << u"小明jpeg"_s;
    QTest::newRow("short file name") << u"小明"_s << u"ab"_s << u"小明ab"_s;
    QTest::newRow("leading and trailing blanks kept") << u" 小明 "_s << u"a.png"_s << u" 小明 .png"_s;
    QTest::newRow("emoji name") << u"小明😀"_s << u"a.gif"_s << u"小明😀.gif"_s;
    // A nine-character name is 18 bytes. Adding four bytes would pass 20, so eight characters (16
    // bytes) are kept with ".jpg".
    QTest::newRow("long name keeps the extension")
        << u"一二三四五六七八九"_s << u"a.jpg"_s << u"一二三四五六七八.jpg"_s;
    QTest::newRow("20-byte name keeps the extension")
        << u"一二三四五六七八九十"_s << u"a.png"_s << u"一二三四五六七八.png"_s;
    QTest::newRow("extension never splits a character") << u"小明"_s << u"照片a"_s << u"小明照片a"_s;
}

// Adds a participant with a chosen photo. The photo is copied under the built photo name into a
// photos folder that is created when needed, and the preview and the chosen photo are cleared. A
// second add of the same name is then refused.
void RegisterTest::addWithPhoto()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, photo);
    RegisterFixture f;
    f.makeRecords({participant(u"阿松"_s)});
    f.writeFile(f.t.tmp.filePath(u"in/"_s + file), Media::defaultPhoto());
    RegisterWindow* w = f.loadRegister();
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"in/"_s + file);
    w->ChoosePhoto();
    QCOMPARE(w->preview()->picture(), Media::defaultPhoto());
    w->nameBox()->setText(textToGbk(name));
    w->AddParticipant();
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.boxTexts().join(u'/')));
    // The name as it is stored: converted to GBK and cut by gbkCut before being read back.
    const QString stored = gbkToText(gbkCut(textToGbk(name)));
    QCOMPARE(f.records(), (QStringList{u"阿松||"_s, stored + u"||"_s + photo}));
    QCOMPARE(f.photoFiles(), QStringList{photo}); // the photos folder is made when missing
    QCOMPARE(ReadWholeFile(f.t.dir.photosDir() + u'/' + photo), Media::defaultPhoto());
    QVERIFY(w->preview()->picture().isEmpty());
    QVERIFY(!w->choosePhotoButton()->isHidden());
    QCOMPARE(w->model()->rowCount(), 2);
    QVERIFY(!f.db.isOpen());
    // The same name again is refused, however long it is.
    w->AddParticipant();
    QCOMPARE(f.records().size(), 2);
    QCOMPARE(f.boxTexts(), QStringList{exists(name)});
}

// A chosen photo is used by one add only. After the first add, a second add stores no photo and
// leaves the preview alone, although chosenPhotoFile still reports the file. Three file dialogs
// are counted, including the two that were cancelled.
void RegisterTest::chosenPhotoUsedOnce()
{
    RegisterFixture f;
    f.makeRecords({});
    f.writeFile(f.t.tmp.filePath(u"a.jpg"_s));
    RegisterWindow* w = f.loadRegister();
    // No file is queued, so the scripted dialog answers as Cancel.
    w->ChoosePhoto(); // Cancel: nothing chosen
    QVERIFY(!w->choosePhotoButton()->isHidden());
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"a.jpg"_s);
    w->ChoosePhoto();
    w->ChoosePhoto(); // Cancel keeps the photo chosen before
    QVERIFY(w->choosePhotoButton()->isHidden());
    w->nameBox()->setText(gbk(u"甲"));
    w->AddParticipant();
    w->nameBox()->setText(gbk(u"乙"));
    w->remarkBox()->setText(gbk(u"无照片"));
    w->preview()->setPicture(Media::muteIcon());
    w->AddParticipant();
    QCOMPARE(f.records(), (QStringList{u"甲||甲.jpg"_s, u"乙|无照片|"_s}));
    QCOMPARE(f.photoFiles(), QStringList{u"甲.jpg"_s});
    QCOMPARE(w->chosenPhotoFile(), f.t.tmp.filePath(u"a.jpg"_s));
    QCOMPARE(w->preview()->picture(), Media::muteIcon()); // an add without a photo leaves the preview
    QCOMPARE(f.dialogs.fileDialogsShown, 3);
}

// A chosen photo whose file has gone is refused with a Stop box and no record, and the photo stays
// chosen. A missing register is reported before any copy, so the photos folder stays empty.
void RegisterTest::photoThatCannotBeCopied()
{
    RegisterFixture f;
    f.makeRecords({});
    f.writeFile(f.t.tmp.filePath(u"gone.jpg"_s));
    RegisterWindow* w = f.loadRegister();
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"gone.jpg"_s);
    w->ChoosePhoto();
    QFile::remove(f.t.tmp.filePath(u"gone.jpg"_s));
    w->nameBox()->setText(gbk(u"甲"));
    w->AddParticipant();
    QCOMPARE(f.records(), QStringList{});
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().style, MsgStyle::Stop);
    QVERIFY(w->choosePhotoButton()->isHidden()); // still chosen, for another try

    // No register file: the add says so and copies nothing.
    QFile::remove(f.t.dir.databaseFile());
    f.writeFile(f.t.tmp.filePath(u"gone.jpg"_s));
    w->AddParticipant();
    QCOMPARE(f.dialogs.shown.size(), 2);
    QVERIFY(f.photoFiles().isEmpty());
}

// Both the single-photo and the batch dialog offer two filters separated by ";;": first exactly
// the bmp, gif, jpeg, jpg and png patterns, each a format QImageReader decodes, then any file.
void RegisterTest::photoDialogsOfferPictures()
{
    RegisterFixture f;
    f.makeRecords({});
    RegisterWindow* w = f.loadRegister();
    w->ChoosePhoto();
    w->BatchUploadPhotos();
    QCOMPARE(f.dialogs.filters.size(), 2);
    for (const QString& filter : f.dialogs.filters) {
        const QStringList entries = filter.split(u";;"_s);
        QCOMPARE(entries.size(), 2);
        // First the pictures, every one of a type the program decodes; then any file.
        const QString patterns = entries[0].section(u'(', 1).chopped(1);
        QStringList suffixes;
        for (const QString& pattern : patterns.split(u' ')) {
            QVERIFY2(pattern.startsWith(u"*."_s), qPrintable(filter));
            suffixes << pattern.mid(2);
            QVERIFY2(QImageReader::supportedImageFormats().contains(pattern.mid(2).toLatin1()),
                     qPrintable(pattern));
        }
        suffixes.sort();
        QCOMPARE(suffixes, (QStringList{u"bmp"_s, u"gif"_s, u"jpeg"_s, u"jpg"_s, u"png"_s}));
        QVERIFY2(entries[1].endsWith(u" (*)"_s), qPrintable(filter));
    }
}

void RegisterTest::newPhotosAreCachedAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("photos");
    QTest::newRow("batch import") << u"batch"_s << QStringList{u"新人.jpg"_s, u"新人2.png"_s};
    QTest::newRow("add with a photo") << u"add"_s << QStringList{u"新人.jpg"_s};
    QStringList samples;
    for (const QString& name : kSampleNames)
        samples << name + u".jpg"_s;
    QTest::newRow("samples") << u"initialise"_s << samples;
    QTest::newRow("renamed by a name edit") << u"edit"_s << QStringList{u"新人.jpg"_s};
}

// Every way a photo enters the folder (batch upload, add, samples and a rename by a name edit)
// leaves a fresh cache entry for it once the cache has finished. The old photo is cached first so
// the rename case can show that its entry moved.
void RegisterTest::newPhotosAreCachedAtOnce()
{
    QFETCH(QString, how);
    QFETCH(QStringList, photos);
    RegisterFixture f;
    f.makeRecords({participant(u"旧人"_s, {}, u"旧人.jpg"_s)});
    f.writePhoto(u"旧人.jpg"_s, Media::defaultPhoto());
    PhotoCache cache(f.t.dir.photoCacheDir(), QSize(140, 180));
    f.ctx.photoCache = &cache;
    const QString earlier = f.t.dir.photosDir() + u"/旧人.jpg"_s;
    cache.prepare({earlier});
    cache.waitForDone();
    RegisterWindow* w = f.loadRegister();

    const QString in = f.t.tmp.filePath(u"in/"_s);
    if (how == u"batch") {
        for (const QString& photo : photos)
            f.writeFile(in + photo, Media::defaultPhoto());
        f.dialogs.chosenFileLists << QStringList{in + photos[0], in + photos[1]};
        // A pause that returns at once, so the batch does not wait between photos.
        w->setBatchPause([](int) {});
        w->BatchUploadPhotos();
    } else if (how == u"add") {
        f.writeFile(in + u"chosen.jpg"_s, Media::defaultPhoto());
        f.dialogs.chosenFiles << in + u"chosen.jpg"_s;
        w->ChoosePhoto();
        w->nameBox()->setText(gbk(u"新人"));
        w->AddParticipant();
    } else if (how == u"initialise") {
        for (const QString& photo : photos)
            f.writeFile(f.t.dir.imagesDir() + u'/' + photo, Media::defaultPhoto());
        w->InitialiseSampleData();
    } else {
        QVERIFY(f.editCell(1, 1, u"新人"_s));
        // The entry moved with its photo rather than being made again.
        QVERIFY(!QFile::exists(cache.entryPath(earlier)));
    }
    // At most one box is allowed: the edit case shows its success text.
    QVERIFY2(f.dialogs.shown.size() <= 1, qPrintable(f.boxTexts().join(u'/')));
    cache.waitForDone();
    for (const QString& photo : photos)
        QVERIFY2(!cache.freshEntry(f.t.dir.photosDir() + u'/' + photo).isEmpty(), qPrintable(photo));
}

// The stage keeps rolling on the shared database while the register grid reads and refreshes. Grid
// reads never move the stage's cursor, a refresh closes the database, and after the stage closes
// it the grid can still read and edit.
void RegisterTest::stageRollsWhileRegisterRefreshes()
{
    RegisterFixture f;
    f.writeDefaultSettings("50", "1");
    f.makeRegister(300);
    f.load();
    RegisterWindow* w = f.loadRegister();
    w->show();
    f.startRound(5);
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    for (int i = 0; i < 40; ++i) {
        f.stage->OnRollTick();
        QVERIFY(f.db.isOpen());
        // The stage's current record, whose first field the display label must show.
        const int cursor = f.db.cursor();
        const QByteArray shown = f.label(u"标签EX_显示")->caption();
        QCOMPARE(f.db.RecordDbReadField(1), shown);
        // The grid reads far away from the stage's record, and refreshes, in between ticks.
        w->grid()->scrollTo(w->model()->index((i * 37) % 300, 0));
        w->grid()->viewport()->repaint();
        QCOMPARE(f.db.cursor(), cursor);
        // Every tenth tick (i = 9, 19, 29, 39) the grid is refreshed, which leaves the database
        // closed.
        if (i % 10 == 9) {
            w->RefreshRegisterGrid();
            QVERIFY(!f.db.isOpen());
        }
    }
    f.stage->OnPauseClicked();
    f.revealUntilStopped();
    QCOMPARE(f.markedNames().size(), 5);
    w->RefreshRegisterGrid();
    QCOMPARE(w->model()->rowCount(), 300);

    // The 80 % stop closes the shared database while the register's grid is in use.
    f.db.RecordDbOpen(f.t.dir.databaseBase());
    f.db.RecordDbClose();
    QCOMPARE(w->model()->index(299, 0).data().toString(), u"参选人300"_s);
    QVERIFY(f.editCell(300, 1, u"新人"_s));
    // makeRegister's row 300 carries the remark "备注参选人300", which the renamed record keeps.
    QCOMPARE(f.records().last(), u"新人|备注参选人300|新人.jpg"_s);
    QVERIFY(!f.db.isOpen());
}

// Drives the window only through real clicks and keys: the row click, in-place editing, the form's
// buttons, the upload panel's close, and the title bar's minimise and close. The window is opened
// through the loader.
void RegisterTest::wiring()
{
    RegisterFixture f;
    WindowLoader loader;
    f.ctx.windows = &loader;
    QPointer<QWidget> settings;
    loader.define(ProgramWindow::Settings, [&settings] { return settings = new QWidget; });
    loader.define(ProgramWindow::Register, [&f] { return f.loadRegister(); });
    writeSampleImages(f, kSampleNames);
    f.makeRecords({participant(u"阿松"_s, u"园艺师"_s, u"阿松.jpg"_s),
                   participant(u"阿柏"_s, u"司机"_s, u"阿柏.jpg"_s)});
    f.writePhoto(u"阿松.jpg"_s, Media::defaultPhoto());
    f.writePhoto(u"阿柏.jpg"_s);
    f.writeFile(f.t.tmp.filePath(u"new.png"_s), Media::muteIcon());
    QVERIFY(loader.LoadWindow(ProgramWindow::Register));
    RegisterWindow* w = f.window;
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto click = [&](const char16_t* name) {
        QWidget* c = w->form().get<QWidget>(QString::fromUtf16(name));
        QVERIFY2(c && c->isVisible(), qPrintable(QString::fromUtf16(name)));
        QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    };
    QTableView* grid = w->grid();
    auto cellCentre = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };

    // A row click fills the panel.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    QCOMPARE(w->nameBox()->text(), gbk(u"阿松"));
    QCOMPARE(w->preview()->picture(), Media::defaultPhoto());

    // Keys typed on a row change nothing; F2 starts an edit, Escape leaves it.
    QTest::keyClicks(grid, u"ABC"_s);
    // Neither typed letters nor Return open an editor on a row, and nothing is stored or shown.
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!grid->findChild<GbkLineEdit*>());
    QCOMPARE(f.records().first(), u"阿松|园艺师|阿松.jpg"_s);
    QVERIFY(f.dialogs.shown.isEmpty());
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->findChild<GbkLineEdit*>());
    QTest::keyClick(grid->findChild<GbkLineEdit*>(), Qt::Key_Escape);
    // The editor is removed after Escape returns, so the check waits for it.
    QTRY_VERIFY(!grid->findChild<GbkLineEdit*>());

    // A double click edits the cell in place; typed keys and Enter commit it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      cellCentre(0, 0)); // a double click starts as a click
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
    auto* editor = grid->findChild<GbkLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"阿松"_s);
    editor->selectAll();
    QTest::keyClicks(editor, u"Songsong"_s);
    // Eight ASCII letters take one GBK byte each.
    QCOMPARE(editor->usedBytes(), 8);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(f.boxTexts(), QStringList{kSaved});
    QCOMPARE(f.records().first(), u"Songsong|园艺师|Songsong.jpg"_s);
    QVERIFY(f.photoFiles().contains(u"Songsong.jpg"_s));
    // Typing past 20 bytes is held at 20.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      cellCentre(1, 1)); // a double click starts as a click
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    editor = grid->findChild<GbkLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u"abcdefghijklmnopqrstuvwxyz"_s);
    // 26 letters are typed, and only the first 20 are kept because the editor holds at most 20
    // bytes.
    QCOMPARE(editor->text(), u"abcdefghijklmnopqrst"_s);
    QTest::keyClick(editor, Qt::Key_Escape);

    // 上传照片, then 确认添加 with a new name.
    f.dialogs.chosenFiles << f.t.tmp.filePath(u"new.png"_s);
    click(u"按钮EX_上传照片");
    QVERIFY(w->choosePhotoButton()->isHidden());
    w->nameBox()->setText(gbk(u"新人"));
    w->remarkBox()->setText(gbk(u"嘉宾"));
    click(u"按钮EX_确认添加");
    QCOMPARE(f.records().last(), u"新人|嘉宾|新人.png"_s);

    // The earlier success box is dropped, so only the help box is counted.
    f.dialogs.shown.clear();
    click(u"按钮EX_帮助说明");
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().title, gbk(u"添加注意事项："));

    f.dialogs.answers << MsgAnswer::Cancel;
    click(u"按钮EX_清空数据");
    QCOMPARE(f.dialogs.shown.last().title, gbk(u"警告："));
    // After the cancelled clear, the two starting records and the new one remain.
    QCOMPARE(f.records().size(), 3);

    click(u"按钮EX_初始化");
    QCOMPARE(f.records(), sampleRecords());

    // 删除 and 批量添加上传 belong to their own handlers; here only that the clicks arrive.
    click(u"按钮EX_删除");
    click(u"按钮EX_批量上传");
    // The panel is shown by hand so its close button can be clicked.
    w->uploadPanel()->show();
    QTest::mouseClick(w->uploadClose(), Qt::LeftButton, {}, w->uploadClose()->rect().center());
    QVERIFY(w->uploadPanel()->isHidden());

    // The title bar's minimise, then 返回设置.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->captionButtonRect(1).center());
    QTRY_VERIFY(w->isMinimized());
    // Loading the register again while it is minimised brings back the same window.
    QVERIFY(loader.LoadWindow(ProgramWindow::Register));
    QTRY_VERIFY(!w->isMinimized());
    click(u"按钮EX_保存退出");
    QTRY_VERIFY(!f.window);
    QVERIFY(settings && loader.window(ProgramWindow::Settings));

    // The title bar's close.
    QVERIFY(loader.LoadWindow(ProgramWindow::Register));
    w = f.window;
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->captionButtonRect(2).center());
    QTRY_VERIFY(!f.window);
    // The settings widget has no parent and is deleted by the test itself.
    delete settings;
}

QTEST_MAIN(RegisterTest)
#include "test_register.moc"
