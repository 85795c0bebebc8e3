// The settings window: loading, saving, resetting, returning to the stage, and opening windows.
#include "kit/SelectthefolderEx.h"
#include "kit/WindowLoader.h"
#include "settings/SettingsWindow.h"
#include "tests/support/StageFixture.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stage and the settings window as the program opens them, over a directory of their own.
struct SettingsFixture : StageFixture {
    // QPointer turns null when the window is deleted, which QTRY_VERIFY(settings.isNull()) waits
    // for after a close or Back.
    QPointer<SettingsWindow> settings;

    SettingsFixture()
    {
        // Gives the windows a way to reach the loader, then registers factories that store each
        // created window in the fixture so tests can reach it.
        ctx.windows = &windows;
        windows.define(ProgramWindow::Stage, [this] {
            stage = StageWindow::load(ctx);
            return stage.data();
        });
        windows.define(ProgramWindow::Settings, [this] {
            settings = SettingsWindow::load(ctx);
            return settings.data();
        });
    }
    // Deleting a null pointer does nothing, so a settings window that has already closed is
    // harmless here.
    ~SettingsFixture() { delete settings; }

    // qobject_cast gives null if the loader returns a window of another type.
    StageWindow* openStage() { return qobject_cast<StageWindow*>(windows.LoadWindow(ProgramWindow::Stage)); }
    SettingsWindow* open()
    {
        return qobject_cast<SettingsWindow*>(windows.LoadWindow(ProgramWindow::Settings));
    }

    template <class T> T* control(const QString& name) const
    {
        // qFatal stops the whole run when a control name is wrong, instead of a null dereference
        // later.
        T* c = settings->form().get<T>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    EditboxEx* box(const QString& name) const { return control<EditboxEx>(name); }
    RadiobuttonsEx* radio(const QString& name) const { return control<RadiobuttonsEx>(name); }
    ButtonEx* button(const QString& name) const { return control<ButtonEx>(name); }
    // Collects the edit boxes in the form's inOrder order.
    QList<EditboxEx*> allBoxes() const
    {
        QList<EditboxEx*> boxes;
        for (QObject* o : settings->form().inOrder())
            if (auto* b = qobject_cast<EditboxEx*>(o))
                boxes << b;
        return boxes;
    }
    QList<RadiobuttonsEx*> checkedRadios() const
    {
        QList<RadiobuttonsEx*> checked;
        for (QObject* o : settings->form().inOrder())
            if (auto* r = qobject_cast<RadiobuttonsEx*>(o); r && r->isChecked())
                checked << r;
        return checked;
    }
    QByteArray drawKey(const QByteArray& key) const
    {
        // Reads one key of the 抽奖 section straight from the file.
        return IniReadKey(t.dir.settingsFile(), keys().抽奖, key);
    }

    // The file's keys in file order, as "section/key=value" (GBK).
    QList<QByteArray> fileEntries() const
    {
        QList<QByteArray> entries;
        QByteArray section;
        // Each line is trimmed, and "[x]" lines set the section by dropping their first and last
        // characters. Blank lines are skipped and other lines are kept as written, so "[项目1]" then
        // "奖品=x" gives "项目1/奖品=x".
        for (const QByteArray& line : ReadWholeFile(t.dir.settingsFile()).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith('['))
                section = l.mid(1, l.size() - 2);
            else if (!l.isEmpty())
                entries << section + '/' + l;
        }
        return entries;
    }
};

// Text arrives the way an input method commits Chinese.
void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent commit;
    // Sending a committed string instead of key presses lets characters with no key reach the box,
    // as an input method delivers them.
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// A click at a point of the widget, routed by its window as a pointer's is.
void click(QWidget* w, QPoint at = {})
{
    QWidget* window = w->window();
    // The event goes to the top-level window at the widget's mapped position, so the window's own
    // routing decides who gets it. Without a point given, it lands on the widget's centre.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(window, at.isNull() ? w->rect().center() : at));
}

// The four box-name prefixes of an item row; row numbers 0 to 4 are appended to them.
const QString kRowBoxes[4] = {u"编辑框EX_奖项"_s, u"编辑框EX_名额"_s, u"编辑框EX_单次名额"_s,
                              u"编辑框EX_奖品"_s};

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void builtFromItsTable();
    void rendersOnItsOwnBackground();
    void fiveCharacterItemNameReadsWhole();
    void firstUseResetThenSave();
    void optionsMatchExactTexts_data();
    void optionsMatchExactTexts();
    void boxesShowTheFileAsItIs();
    void saveWritesEmptyBoxes();
    void everyTypedCharacterIsKept();
    void resetThenBackWithoutSaving();
    void failedWritesAreReported();
    void unreadableFileIsExplained_data();
    void unreadableFileIsExplained();
    void helpText();

    void saveDuringDraw_data();
    void saveDuringDraw();
    void pendingReloadKeepsWinnersTheFilesMiss();
    void saveWithoutStageOnlyWritesTheFile();
    void noteFollowsTheProgramsEvents();

    void reopenWhileOpenKeepsEdits();
    void backRestoresMinimisedStage();
    void backToClosedStageCreatesItAgain();
    void programEndsWithItsLastWindow();

    void wiring();
};

void SettingsWindowTest::builtFromItsTable()
{
    SettingsFixture f;
    SettingsWindow* w = f.open();
    QCOMPARE(w->size(), QSize(460, 460));
    QCOMPARE(w->title(), gbk(u"设置抽奖"));
    QVERIFY(w->captionButtons() == (QList<WindowEx::CaptionButton>{WindowEx::CaptionButton::Minimise,
                                                                   WindowEx::CaptionButton::Close}));

    auto* tabs = f.control<SelectthefolderEx>(u"选择夹EX1"_s);
    // Three pages: display, draw mode and speed, each holding its own radios as children.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->pageCaption(0), gbk(u"选择抽奖形式"));
    QCOMPARE(tabs->pageCaption(1), gbk(u"选择抽奖方式"));
    QCOMPARE(tabs->pageCaption(2), gbk(u"设置抽奖速度"));
    const QList<QStringList> pages{{u"单选框EX_姓名"_s, u"单选框EX_照片"_s, u"单选框EX_备注"_s},
                                   {u"单选框EX_单项奖"_s, u"单选框EX_全部奖项"_s},
                                   {u"单选框EX_较慢"_s, u"单选框EX_一般"_s, u"单选框EX_较快"_s}};
    for (int page = 0; page < 3; ++page)
        for (const QString& name : pages[page])
            QCOMPARE(f.radio(name)->parentWidget(), tabs->page(page));
    QCOMPARE(f.radio(u"单选框EX_姓名"_s)->caption(), gbk(u"  按姓名抽(默认）"));
    QCOMPARE(f.radio(u"单选框EX_全部奖项"_s)->geometry(), QRect(220, 35, 165, 30));

    // Five item rows of four boxes plus the slogan box make 21, and none of them takes line
    // breaks.
    QCOMPARE(f.allBoxes().size(), 21);
    for (EditboxEx* b : f.allBoxes())
        QVERIFY(!b->isMultiLine());
    QCOMPARE(f.box(u"编辑框EX_奖品3"_s)->geometry(), QRect(270, 169, 160, 30));
    QCOMPARE(f.box(u"编辑框EX_奖项4"_s)->font().bold(), true);
    QCOMPARE(f.box(u"编辑框EX_名额4"_s)->font().bold(), false);
    QCOMPARE(f.button(u"按钮EX_重置默认"_s)->caption(), gbk(u"测试设置"));
    QCOMPARE(f.control<LabelEx>(u"标签EX5"_s)->caption(), gbk(u"设置主题标语（30字以内）"));
}

void SettingsWindowTest::rendersOnItsOwnBackground()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    SettingsWindow* w = f.open();
    f.radio(u"单选框EX_姓名"_s)->setChecked(true);
    // The window must be shown before grab can draw it. Setting JUBILOR_SETTINGS_SNAPSHOT saves
    // the image for inspection.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = w->grab().toImage();
    if (const QByteArray path = qgetenv("JUBILOR_SETTINGS_SNAPSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));

    const QImage background = Media::settingsBackground();
    QCOMPARE(background.size(), QSize(460, 460));
    // No control covers this point, so the window's own background shows through there.
    QCOMPARE(shot.pixel(455, 300), background.pixel(455, 300)); // no control there
    // The item names are shown whole in their narrow boxes.
    for (int row = 0; row < 5; ++row) {
        const EditboxEx* name = f.box(u"编辑框EX_奖项"_s + QString::number(row));
        // Compares each name's drawn width with its editor's width, so no item name is cut off.
        QVERIFY(QFontMetrics(name->editor()->font()).horizontalAdvance(gbkToText(name->text())) <=
                name->editor()->width());
    }
}

void SettingsWindowTest::fiveCharacterItemNameReadsWhole()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.setItem(1, u"项目名称", gbk(u"阳光普照奖"));
    f.open();
    const EditboxEx* name = f.box(u"编辑框EX_奖项0"_s);
    QCOMPARE(name->text(), gbk(u"阳光普照奖"));
    // A five-character name, longer than the default names, must still fit its box.
    QVERIFY(QFontMetrics(name->editor()->font()).horizontalAdvance(u"阳光普照奖"_s) <=
            name->editor()->width());
}

void SettingsWindowTest::firstUseResetThenSave()
{
    SettingsFixture f;
    f.openStage();
    f.open();
    // With no settings file, every box starts empty and no radio is checked.
    for (EditboxEx* b : f.allBoxes())
        QVERIFY2(b->text().isEmpty(), qPrintable(b->objectName()));
    QVERIFY(f.checkedRadios().isEmpty());
    QVERIFY(!QFile::exists(f.t.dir.settingsFile()));

    // The reset fills the boxes and radios from defaults() before any save.
    f.settings->ResetSettingsDefaults();
    QCOMPARE(f.box(u"编辑框EX_奖品2"_s)->text(), gbk(u"时尚万向轮旅行箱1只"));
    QCOMPARE(f.box(u"编辑框EX_名额3"_s)->text(), QByteArray("12"));
    QCOMPARE(f.box(u"编辑框EX_活动语句"_s)->text(), defaults().slogan);
    QCOMPARE(f.checkedRadios(),
             (QList<RadiobuttonsEx*>{f.radio(u"单选框EX_姓名"_s), f.radio(u"单选框EX_全部奖项"_s),
                                     f.radio(u"单选框EX_一般"_s)}));

    f.settings->SaveSettings();
    QList<QByteArray> expected;
    // Expected file order is the five item sections with their four keys each, then the 抽奖 keys.
    // The defaults' radios 姓名, 全部奖项 and 一般 are saved as display 1, mode 2 and speed 100.
    for (int item = 1; item <= 5; ++item)
        for (int c = 0; c < 4; ++c)
            expected << itemSection(item) + '/' + rowKeys()[c] + '=' + defaults().rows[item - 1][c];
    for (const auto& [key, value] :
         {std::pair{keys().抽奖方式, QByteArray("2")}, std::pair{keys().抽奖形式, QByteArray("1")},
          std::pair{keys().抽奖速度, QByteArray("100")}, std::pair{keys().活动语句, defaults().slogan}})
        expected << keys().抽奖 + '/' + key + '=' + value;
    QCOMPARE(f.fileEntries(), expected);
    // GBK needs at most 2 bytes a character, so 30 characters take at most 60 bytes. 61 bytes
    // means the whole slogan, longer than 30 characters, was written.
    QCOMPARE(defaults().slogan.size(), 61); // saved whole, past the heading's 30 characters

    // The stage took it at once.
    QVERIFY(f.dialogs.shown.isEmpty());
    // The stage was idle, so it took the save at once: nothing is pending, no dialog is shown and
    // the note stays empty.
    QVERIFY(!f.stage->reloadPending());
    QCOMPARE(f.stage->itemRadio(5)->caption(), gbk(u" 鼓励奖(0/20)"));
    QCOMPARE(f.label(u"标签EX_活动语")->caption(), defaults().slogan);
    QCOMPARE(f.draw().noRepeatMode, qint16(2));
    QCOMPARE(f.draw().displayMode, qint16(1));
    QVERIFY(f.control<LabelEx>(u"标签EX_提示"_s)->caption().isEmpty());
    QVERIFY(f.settings->isVisible()); // saving leaves the window open

    // A photo display saved later switches the stage's display at once.
    click(f.radio(u"单选框EX_照片"_s));
    f.settings->SaveSettings();
    QCOMPARE(f.draw().displayMode, qint16(2));
    QVERIFY(f.shown(u"图片框EX_照片") && f.shown(u"标签EX_幸运星") && !f.shown(u"标签EX_显示"));
}

void SettingsWindowTest::optionsMatchExactTexts_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("checked");

    const QByteArray speed = keys().抽奖速度, mode = keys().抽奖方式, display = keys().抽奖形式;
    // Only the exact texts 50, 100 and 200 check a speed radio, and only exact 1, 2 or 3 check a
    // mode or display radio. "150", "0100", "01", a full-width digit or an empty value check none.
    QTest::newRow("speed 50") << speed << QByteArray("50") << QStringList{u"单选框EX_较快"_s};
    QTest::newRow("speed 200") << speed << QByteArray("200") << QStringList{u"单选框EX_较慢"_s};
    QTest::newRow("speed 150") << speed << QByteArray("150") << QStringList{};
    QTest::newRow("speed 0100") << speed << QByteArray("0100") << QStringList{};
    QTest::newRow("mode 1") << mode << QByteArray("1") << QStringList{u"单选框EX_单项奖"_s};
    QTest::newRow("mode 01") << mode << QByteArray("01") << QStringList{};
    QTest::newRow("mode full-width 2") << mode << gbk(u"２") << QStringList{};
    QTest::newRow("display 3") << display << QByteArray("3") << QStringList{u"单选框EX_备注"_s};
    QTest::newRow("display empty") << display << QByteArray() << QStringList{};
}

void SettingsWindowTest::optionsMatchExactTexts()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, checked);

    SettingsFixture f;
    f.setIni(key, stored);
    f.open();
    QStringList shown;
    for (RadiobuttonsEx* r : f.checkedRadios())
        shown << r->objectName();
    QCOMPARE(shown, checked);

    // With no radio of its own checked, a save leaves the key as it is.
    f.settings->SaveSettings();
    // With no radio checked in the group, the save keeps the stored text, so "0100" stays "0100".
    QCOMPARE(f.drawKey(key), stored);
}

void SettingsWindowTest::boxesShowTheFileAsItIs()
{
    SettingsFixture f;
    f.writeDefaultSettings("100", "2", "1");
    f.setItem(3, u"名额", "abc");
    f.setItem(4, u"单次名额", gbk(u"４人"));
    f.open();
    // Box numbers count from 0 while items count from 1: box 名额2 shows item 3, and 单次名额3 shows
    // item 4.
    QCOMPARE(f.box(u"编辑框EX_名额2"_s)->text(), QByteArray("abc"));
    QCOMPARE(f.box(u"编辑框EX_单次名额3"_s)->text(), gbk(u"４人"));
    QCOMPARE(f.box(u"编辑框EX_奖项0"_s)->text(), gbk(u"特等奖"));
    QCOMPARE(f.checkedRadios(),
             (QList<RadiobuttonsEx*>{f.radio(u"单选框EX_照片"_s), f.radio(u"单选框EX_单项奖"_s),
                                     f.radio(u"单选框EX_一般"_s)}));
    // Saved as typed: nothing is trimmed or converted.
    f.settings->SaveSettings();
    // "abc" and a full-width quota are written back exactly as the boxes show them.
    QCOMPARE(f.ini(3, u"名额"), QByteArray("abc"));
    QCOMPARE(f.ini(4, u"单次名额"), gbk(u"４人"));
}

void SettingsWindowTest::saveWritesEmptyBoxes()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.open();
    f.box(u"编辑框EX_奖品1"_s)->setText({});
    f.box(u"编辑框EX_活动语句"_s)->setText({});
    f.settings->SaveSettings();
    // Emptied boxes are written as keys with empty values rather than left out.
    QVERIFY(f.fileEntries().contains(gbk(u"项目1/奖品=")));
    QVERIFY(f.fileEntries().contains(gbk(u"抽奖/活动语句=")));
    // Box 奖品1 belongs to item 2, so item 1's prize still reads as its default.
    QCOMPARE(f.ini(1, u"奖品"), defaults().rows[0][3]);
}

void SettingsWindowTest::everyTypedCharacterIsKept()
{
    SettingsFixture f;
    f.open();
    // A rare name character outside GBK, an emoji and a CJK extension B character.
    const QString typed = u"䶮荣获🎉𠀀奖"_s;
    commitText(f.box(u"编辑框EX_奖项0"_s), typed);
    commitText(f.box(u"编辑框EX_活动语句"_s), typed);
    f.settings->SaveSettings();
    // A '?' in the file would mean a typed character was replaced when the text was encoded.
    QVERIFY(!ReadWholeFile(f.t.dir.settingsFile()).contains('?'));
    QCOMPARE(gbkToText(f.ini(1, u"项目名称")), typed);

    f.settings->close();
    QTRY_VERIFY(f.settings.isNull());
    // The window opened again reads the file, so the typed text survived a round trip through
    // disk.
    f.open();
    QCOMPARE(gbkToText(f.box(u"编辑框EX_奖项0"_s)->text()), typed);
    QCOMPARE(gbkToText(f.box(u"编辑框EX_活动语句"_s)->text()), typed);
}

void SettingsWindowTest::resetThenBackWithoutSaving()
{
    SettingsFixture f;
    f.writeDefaultSettings("50", "3", "1");
    f.setItem(2, u"项目名称", gbk(u"金奖"));
    f.setItem(2, u"已抽名额", "3");
    f.setItem(4, u"已抽名额", "2");
    f.openStage();
    f.open();
    // The reset fills the boxes with defaults and at once drops every drawn count from the file,
    // even without a save.
    f.settings->ResetSettingsDefaults();
    QCOMPARE(f.box(u"编辑框EX_奖项1"_s)->text(), gbk(u"一等奖"));
    QVERIFY(!ReadWholeFile(f.t.dir.settingsFile()).contains(gbk(u"已抽名额")));

    // Back without saving leaves the rest of the file as it was: the item name 金奖 and speed,
    // display and mode 50, 3 and 1.
    f.settings->BackToStage();
    QTRY_VERIFY(f.settings.isNull());
    QCOMPARE(f.ini(2, u"项目名称"), gbk(u"金奖"));
    QCOMPARE(f.drawKey(keys().抽奖速度), QByteArray("50"));
    QCOMPARE(f.drawKey(keys().抽奖形式), QByteArray("3"));
    QCOMPARE(f.drawKey(keys().抽奖方式), QByteArray("1"));
    // The stage keeps its counts until its next reload.
    QCOMPARE(f.stage->itemRadio(2)->caption(), gbk(u" 金奖(3/4)"));
    QCOMPARE(f.draw().prizeItems[3].已抽名额, 2);
}

void SettingsWindowTest::failedWritesAreReported()
{
    SettingsFixture f;
    f.openStage();
    f.open();
    // A folder where the file should be: no write can replace it, whoever runs the test.
    QVERIFY(QDir().mkdir(f.t.dir.settingsFile()));
    f.settings->ResetSettingsDefaults();
    f.settings->SaveSettings();
    // One Stop dialog for the reset's write and one for the save's, each naming setting.ini; the
    // note stays empty and the window stays open.
    QCOMPARE(f.dialogs.shown.size(), 2);
    for (const ScriptedDialogs::Shown& box : f.dialogs.shown) {
        QCOMPARE(box.style, MsgStyle::Stop);
        QVERIFY(box.text.contains("setting.ini"));
    }
    QVERIFY(f.control<LabelEx>(u"标签EX_提示"_s)->caption().isEmpty());
    QVERIFY(f.settings->isVisible());
}

void SettingsWindowTest::unreadableFileIsExplained_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    // The rows cover a file over the 1024 KB limit, a FIFO and a folder; the last two are reported
    // as not regular files.
    QTest::newRow("2 GB") << u"huge"_s << u"超过 1024 KB"_s;
    QTest::newRow("FIFO") << u"fifo"_s << u"不是普通文件"_s;
    QTest::newRow("folder") << u"folder"_s << u"不是普通文件"_s;
}

void SettingsWindowTest::unreadableFileIsExplained()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    SettingsFixture f;
    const QByteArray ini = QFile::encodeName(f.t.dir.settingsFile());
    if (kind == u"huge") {
        f.writeDefaultSettings();
        // qint64(2) << 30 is 2147483648 bytes. Extending with truncate makes the file that size
        // without writing its contents.
        QCOMPARE(::truncate(ini.constData(), qint64(2) << 30), 0); // sparse: costs nothing
    } else if (kind == u"fifo") {
        // Opening a FIFO for reading blocks until a writer appears, so this cause has to come from
        // the file's type.
        QCOMPARE(::mkfifo(ini.constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkdir(f.t.dir.settingsFile()));
    }
    // At start-up the stage says why it shows no items.
    f.openStage();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Stop);
    QString said = gbkToText(f.dialogs.shown[0].text);
    QVERIFY2(said.contains(u"setting.ini"_s) && said.contains(cause), qPrintable(said));

    // A save names the same cause, not a guess at another.
    f.dialogs.shown.clear();
    f.open();
    f.settings->ResetSettingsDefaults();
    f.settings->SaveSettings();
    QCOMPARE(f.dialogs.shown.size(), 2);
    for (const ScriptedDialogs::Shown& box : f.dialogs.shown) {
        said = gbkToText(box.text);
        // The reset and the save each report the file's real cause; neither message mentions 磁盘.
        QVERIFY2(said.contains(cause) && !said.contains(u"磁盘"_s), qPrintable(said));
    }
}

void SettingsWindowTest::helpText()
{
    SettingsFixture f;
    f.open();
    f.settings->ShowSettingsHelp();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].title, gbk(u"说明："));
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Ok);
    QCOMPARE(f.dialogs.shown[0].text,
             gbk(u"  1、单项奖不重复被点选是指在一个奖项中（如：一等奖）参选人不会重复中奖。\r\n"
                 u"  "
                 u"2、全部奖项不重复被点选是指在所有奖项中参选人不会重复中奖（如某某已中任一奖奖项，后面抽奖"
                 u"则不会再次中奖）。\r\n"
                 u"  3、奖项名称也是可以修改的（如：金奖、银奖、参与奖等）。"));
}

// ---- A save while a round runs on the stage

void SettingsWindowTest::saveDuringDraw_data()
{
    QTest::addColumn<bool>("inReveal");
    QTest::newRow("rolling") << false;
    QTest::newRow("reveal, one winner shown") << true;
}

void SettingsWindowTest::saveDuringDraw()
{
    QFETCH(bool, inReveal);
    SettingsFixture f;
    f.writeDefaultSettings();
    f.setItem(3, u"已抽名额", "2");
    f.makeRegister(40);
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), gbk(u" 幸运星榜单\r\n\r\n特等奖\r\n\r\n1、甲")));
    f.openStage();
    f.open();
    const QByteArray boardBefore = f.boardText();

    // Item 3 is 二等奖 with 3 a round, and 2 of its 8 were already drawn.
    f.startRound(3); // 二等奖: 3 a round, 2 of 8 drawn
    for (int i = 0; i < 16; ++i)
        f.stage->OnRollTick();
    if (inReveal) {
        f.stage->OnPauseClicked();
        for (int i = 0; i < 4; ++i)
            f.stage->OnRevealTick();
        // Four reveal ticks show the first winner, which raises item 3's count from 2 to 3.
        QCOMPARE(f.draw().prizeItems[2].已抽名额, 3);
    }
    f.box(u"编辑框EX_奖项2"_s)->setText(gbk(u"二等奖（改）"));
    f.box(u"编辑框EX_活动语句"_s)->setText(gbk(u"新年快乐"));
    f.radio(u"单选框EX_备注"_s)->setChecked(true);
    // The name, slogan and display change while the round runs.
    f.settings->SaveSettings();

    // Written at once, taken by the stage later, and the operator is told so.
    QCOMPARE(f.ini(3, u"项目名称"), gbk(u"二等奖（改）"));
    // The file is written at once, but the stage only marks the reload as pending and the note
    // says so. The stage's caption, slogan and display mode 1 stay as they were.
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.stage->reloadPending());
    QVERIFY(!f.control<LabelEx>(u"标签EX_提示"_s)->caption().isEmpty());
    QVERIFY(f.stage->itemRadio(3)->caption().startsWith(gbk(u" 二等奖(")));
    QCOMPARE(f.label(u"标签EX_活动语")->caption(), defaults().slogan);
    QCOMPARE(f.draw().displayMode, qint16(1));

    if (!inReveal)
        f.stage->OnPauseClicked();
    f.revealUntilStopped();

    // The round ended whole, then the stage took the saved settings.
    QVERIFY(!f.stage->reloadPending());
    QVERIFY(f.control<LabelEx>(u"标签EX_提示"_s)->caption().isEmpty());
    QCOMPARE(f.markedNames().size(), 3);
    // 2 drawn before plus 3 this round make 5, both in the file and in the draw state.
    QCOMPARE(f.ini(3, u"已抽名额"), QByteArray("5"));
    QCOMPARE(f.draw().prizeItems[2].已抽名额, 5);
    // After the round, the reload shows the new name with the new count.
    QCOMPARE(f.stage->itemRadio(3)->caption(), gbk(u" 二等奖（改）(5/8)"));
    QCOMPARE(f.label(u"标签EX_活动语")->caption(), gbk(u"新年快乐"));
    QCOMPARE(f.draw().displayMode, qint16(3));
    // The board shown matches the file, keeps the earlier board as its start and adds three
    // numbered entries, one per winner.
    QCOMPARE(f.boardText(), ReadWholeFile(f.t.dir.boardFile()));
    QVERIFY(f.boardText().startsWith(boardBefore));
    QCOMPARE(f.boardText().mid(boardBefore.size()).count(gbk(u"、")), 3);
    for (const QByteArray& name : f.markedNames())
        QVERIFY(f.boardText().contains(name));
}

void SettingsWindowTest::pendingReloadKeepsWinnersTheFilesMiss()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    f.openStage();
    f.open();
    f.startRound(2);
    f.rollAndPause();
    f.settings->SaveSettings();
    QVERIFY(f.stage->reloadPending());

    // The round end cannot write the board; the reload it then runs replays the round's
    // winners from the draw log, so none leaves the stage.
    QVERIFY(QDir().mkdir(f.t.dir.boardFile()));
    f.revealUntilStopped();
    // The failed save, then the reload's word on the board file it cannot read.
    QCOMPARE(f.dialogs.shown.size(), 2);
    // The second dialog comes from the reload, which could not read the board file.
    QVERIFY(gbkToText(f.dialogs.shown[1].text).startsWith(u"无法读取“中奖名单.txt”"_s));
    QVERIFY(!f.stage->reloadPending());
    // The board held in the draw state still lists both winners of the round.
    QCOMPARE(f.draw().board.count(gbk(u"、")), 2);
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 2);
}

void SettingsWindowTest::saveWithoutStageOnlyWritesTheFile()
{
    SettingsFixture f;
    f.open();
    f.settings->ResetSettingsDefaults();
    f.settings->SaveSettings();
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.ini(5, u"名额"), QByteArray("20"));
    // A save with no stage only writes the file; it does not create a stage window.
    QVERIFY(!f.windows.window(ProgramWindow::Stage));
}

void SettingsWindowTest::noteFollowsTheProgramsEvents()
{
    // No stage: the window hears what the program's events tell, from whoever answers a save.
    SettingsFixture f;
    f.open();
    QSignalSpy saved(&f.ctx.events, &ProgramEvents::settingsSaved);
    // Every save is answered with settingsDeferred, as a stage in a round answers it.
    connect(&f.ctx.events, &ProgramEvents::settingsSaved, &f.ctx.events,
            [&f] { emit f.ctx.events.settingsDeferred(); });
    const LabelEx* note = f.control<LabelEx>(u"标签EX_提示"_s);
    f.settings->SaveSettings();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!note->caption().isEmpty());
    // settingsTaken from anywhere clears the note.
    emit f.ctx.events.settingsTaken();
    QVERIFY(note->caption().isEmpty());

    // A save that was not written is told as such, never as one for later; the file is still
    // to be read again.
    QVERIFY(QFile::remove(f.t.dir.settingsFile()) && QDir().mkdir(f.t.dir.settingsFile()));
    f.settings->SaveSettings();
    // settingsSaved is still emitted after the failed write, so the handler answers it with
    // settingsDeferred. The window still shows a dialog and no note.
    QCOMPARE(saved.count(), 2);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY(note->caption().isEmpty());
}

// ---- Opening windows

void SettingsWindowTest::reopenWhileOpenKeepsEdits()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.openStage();
    SettingsWindow* first = f.open();
    f.box(u"编辑框EX_名额0"_s)->setText("9");
    f.radio(u"单选框EX_较快"_s)->setChecked(true);
    // The file changes while the window is open; opening again must keep the unsaved edits instead
    // of reading the file.
    f.setItem(1, u"名额", "7"); // the file changes meanwhile

    first->showMinimized();
    // The loader returns the open window, restored from minimised.
    QCOMPARE(f.open(), first);
    QVERIFY(!first->isMinimized());
    QCOMPARE(f.box(u"编辑框EX_名额0"_s)->text(), QByteArray("9"));
    QVERIFY(f.radio(u"单选框EX_较快"_s)->isChecked());
}

void SettingsWindowTest::backRestoresMinimisedStage()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    StageWindow* stage = f.openStage();
    f.open();
    stage->showMinimized();
    const QByteArray file = ReadWholeFile(f.t.dir.settingsFile());
    f.box(u"编辑框EX_奖项0"_s)->setText(gbk(u"不保存"));
    // Clears the recorded sounds so the Mp3Play count below only sees what Back does.
    f.sound.clear();

    f.settings->BackToStage();
    QTRY_VERIFY(f.settings.isNull());
    QCOMPARE(f.stage.data(), stage);
    QVERIFY(!stage->isMinimized());
    // No new Mp3Play means the existing stage was restored rather than created again.
    QCOMPARE(f.sound.count(RecordingSound::Kind::Mp3Play), 0); // its created handler did not run again
    QCOMPARE(ReadWholeFile(f.t.dir.settingsFile()), file);
}

void SettingsWindowTest::backToClosedStageCreatesItAgain()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    StageWindow* first = f.openStage();
    f.runRound(4);
    f.open();
    // Closing the stage leaves the settings window open.
    first->close(); // "退出系统" closes only the stage
    QTRY_VERIFY(f.stage.isNull());
    QVERIFY(f.settings->isVisible());
    f.sound.clear();

    f.settings->BackToStage();
    QTRY_VERIFY(f.settings.isNull());
    QVERIFY(f.stage);
    QVERIFY(f.stage->isVisible());
    QCOMPARE(f.windows.window(ProgramWindow::Stage), f.stage.data());
    // Its created handler ran again, on the state the first stage left.
    QCOMPARE(f.sound.count(RecordingSound::Kind::Mp3Play), 1);
    QCOMPARE(f.draw().selectedItem, qint16(4));
    QCOMPARE(f.draw().lastRoundItem, qint16(4));
    QCOMPARE(f.stage->itemRadio(4)->caption(), gbk(u" 三等奖(4/12)"));
    QVERIFY(f.ctx.state.childLayout.count > 0);
}

void SettingsWindowTest::programEndsWithItsLastWindow()
{
    SettingsFixture f;
    f.openStage();
    f.open();
    bool ranOnWithoutStage = false;
    // The stage closes at once, and 50 ms later the settings window records whether it was still
    // up, then closes.
    QTimer::singleShot(0, f.stage.data(), [&f] { f.stage->close(); });
    QTimer::singleShot(50, f.settings.data(), [&] {
        ranOnWithoutStage = f.stage.isNull() && f.settings->isVisible();
        f.settings->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the program is still running after 5 s, the watchdog quits it. A watchdog still active
    // after exec shows that closing the last window ended the program.
    connect(&watchdog, &QTimer::timeout, qApp, &QCoreApplication::quit);
    watchdog.start(5000);
    QApplication::exec(); // returns when the last window has closed
    QVERIFY(watchdog.isActive());
    QVERIFY(ranOnWithoutStage);
}

// ---- Every control through real mouse and key events

void SettingsWindowTest::wiring()
{
    SettingsFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    StageWindow* stage = f.openStage();
    SettingsWindow* w = f.open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Typing replaces a box's text: a click focuses it, then the keys go in.
    for (int row = 0; row < 5; ++row) {
        for (const QString& prefix : kRowBoxes) {
            EditboxEx* b = f.box(prefix + QString::number(row));
            click(b);
            QVERIFY(b->editor()->hasFocus());
            // Ctrl+A selects the box's text, so the typed keys replace it; Return adds nothing,
            // and the box reads "x" plus its row number.
            QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(b, u"x"_s + QString::number(row));
            QTest::keyClick(b, Qt::Key_Return); // a single line takes no line break
            QCOMPARE(b->text(), "x" + QByteArray::number(row));
        }
    }
    EditboxEx* slogan = f.box(u"编辑框EX_活动语句"_s);
    click(slogan);
    // End moves to the end of the slogan, so the typed text is added after it.
    QTest::keyClick(slogan, Qt::Key_End);
    QTest::keyClicks(slogan, u" go"_s);
    QCOMPARE(slogan->text(), defaults().slogan + " go");

    // Each page by its tab, each radio on it.
    auto* tabs = f.control<SelectthefolderEx>(u"选择夹EX1"_s);
    const QList<QStringList> pages{{u"单选框EX_照片"_s, u"单选框EX_备注"_s, u"单选框EX_姓名"_s},
                                   {u"单选框EX_全部奖项"_s, u"单选框EX_单项奖"_s},
                                   {u"单选框EX_较快"_s, u"单选框EX_一般"_s, u"单选框EX_较慢"_s}};
    // Pages are visited from last to first, and each radio of a page is clicked in turn. The last
    // clicks leave 姓名, 单项奖 and 较慢 checked, which the file later stores as display 1, mode 1 and
    // speed 200.
    for (int page = 2; page >= 0; --page) {
        click(tabs, tabs->tabRect(page).center());
        QCOMPARE(tabs->currentIndex(), page);
        for (const QString& name : pages[page]) {
            click(f.radio(name));
            QVERIFY(f.radio(name)->isChecked());
            for (const QString& other : pages[page])
                QCOMPARE(f.radio(other)->isChecked(), other == name);
        }
    }

    click(f.button(u"按钮EX_帮助说明"_s));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].title, gbk(u"说明："));

    click(f.button(u"按钮EX_保存"_s));
    // Row 4's prize box was typed "x4" and belongs to item 5.
    QCOMPARE(f.ini(5, u"奖品"), QByteArray("x4"));
    QCOMPARE(f.drawKey(keys().抽奖速度), QByteArray("200"));
    QCOMPARE(f.drawKey(keys().抽奖方式), QByteArray("1"));
    QCOMPARE(f.drawKey(keys().抽奖形式), QByteArray("1"));
    // Item 1's quota box was typed "x0", which reads as quota 0 because it starts with a letter.
    QCOMPARE(stage->itemRadio(1)->caption(), QByteArray(" x0(0/0)"));

    // The reset button must drop this drawn count from the file.
    f.setItem(2, u"已抽名额", "1");
    click(f.button(u"按钮EX_重置默认"_s));
    QCOMPARE(f.box(u"编辑框EX_奖项0"_s)->text(), gbk(u"特等奖"));
    QVERIFY(f.radio(u"单选框EX_一般"_s)->isChecked());
    QVERIFY(f.ini(2, u"已抽名额").isEmpty());

    stage->showMinimized();
    click(f.button(u"按钮EX_返回"_s));
    QTRY_VERIFY(f.settings.isNull());
    QVERIFY(!stage->isMinimized());
    // Back does not save, so the name from the earlier save stays in the file.
    QCOMPARE(f.ini(1, u"项目名称"), QByteArray("x0")); // the reset was not saved

    // The frame's own buttons: minimise, and close without saving.
    w = f.open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The minimise caption button minimises the window; opening it again restores it.
    click(w, w->captionButtonRect(1).center());
    QTRY_VERIFY(w->isMinimized());
    f.open();
    QVERIFY(!w->isMinimized());
    f.box(u"编辑框EX_奖项0"_s)->setText("y");
    click(w, w->captionButtonRect(2).center());
    QTRY_VERIFY(f.settings.isNull());
    // The close caption button closes without saving, so "y" never reaches the file.
    QCOMPARE(f.ini(1, u"项目名称"), QByteArray("x0"));
}

QTEST_MAIN(SettingsWindowTest)
#include "test_settings_window.moc"
