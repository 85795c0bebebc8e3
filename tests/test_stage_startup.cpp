// Start-up of the draw stage: the form at load, the created handler, first-start cases,
// the menu and the proportional layout.
#include "stage/StageForm.h"
#include "tests/support/StageFixture.h"

#include <QMenu>

class StageStartupTest : public QObject {
    Q_OBJECT
private slots:
    void formAtLoad();
    void firstStartWithoutFiles();
    void defaultSettingsCaptions();
    void itemRadiosFormOneGroup();
    void settingsMenu();
    void stageLoadedAgainKeepsState();
    void layoutCaptureAndResize_data();
    void layoutCaptureAndResize();
    void resizeBeforeCaptureMovesNothing();
};

void StageStartupTest::formAtLoad()
{
    StageFixture f;
    // Building StageWindow by hand instead of calling f.load() leaves the form exactly as
    // constructed, so every size, caption, visibility and timer checked below is the load-time
    // value.
    f.stage = new StageWindow(f.ctx); // before the created handler
    QCOMPARE(f.stage->size(), QSize(960, 540));
    QCOMPARE(f.stage->title(), gbk(u"澜岫抽奖器"));
    for (const char16_t* hidden :
         {u"按钮EX_暂停", u"标签EX_过度状态", u"标签EX_显示", u"标签EX_中奖名单", u"编辑框EX_榜单"})
        QVERIFY2(!f.shown(hidden), qPrintable(QString::fromUtf16(hidden)));
    for (const char16_t* shown :
         {u"按钮EX_开始", u"图片框EX_照片", u"标签EX_幸运星", u"图片框EX_静音", u"图片框EX_声音"})
        QVERIFY2(f.shown(shown), qPrintable(QString::fromUtf16(shown)));
    QCOMPARE(f.get<QWidget>(u"按钮EX_开始")->geometry(), QRect(435, 450, 90, 90));
    QCOMPARE(f.get<QWidget>(u"标签EX_显示")->geometry(), QRect(290, 180, 380, 140));
    QCOMPARE(f.label(u"标签EX_显示")->caption(), gbk(u"我是幸运星！"));
    QCOMPARE(f.label(u"标签EX2")->caption(), gbk(u"奖\r\n\r\n品"));
    QCOMPARE(f.get<EditboxEx>(u"编辑框EX_榜单")->text(), gbk(u"  幸运星榜单"));
    QCOMPARE(f.get<PictureEx>(u"图片框EX_照片")->picture(), Media::defaultPhoto());
    // Every prize line lies inside the stage.
    for (int k = 1; k <= 5; ++k)
        QVERIFY(QRect(0, 0, 960, 540).contains(f.stage->prizeBox(k)->geometry()));
    // At construction all three timers have period 0; firstStartWithoutFiles shows that load()
    // then sets 时钟3 to 200 while 时钟1 stays at 0.
    for (const char16_t* t : {u"时钟1", u"时钟2", u"时钟3"})
        QCOMPARE(f.timer(t)->period(), 0);
}

void StageStartupTest::firstStartWithoutFiles()
{
    StageFixture f;
    f.load();
    QCOMPARE(f.sound.mp3Path(), f.t.dir.backMusicFile());
    QCOMPARE(f.sound.mp3Repeat(), -1);
    QVERIFY(f.sound.mp3Playing());
    QCOMPARE(f.timer(u"时钟3")->period(), 200);
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
    QCOMPARE(f.ctx.state.tuneToggle, 0);
    // With no settings file, each item radio reads " (0/0)" and each prize box shows a single
    // space yet stays checked, whereas defaultSettingsCaptions shows that written settings leave
    // the boxes unchecked.
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(f.stage->itemRadio(k)->caption(), QByteArray(" (0/0)"));
        QCOMPARE(f.stage->prizeBox(k)->caption(), QByteArray(" "));
        QVERIFY(f.stage->prizeBox(k)->isChecked());
    }
    QCOMPARE(f.label(u"标签EX_活动语")->caption(), QByteArray());
    QCOMPARE(f.boardText(), QByteArray());
    QCOMPARE(f.draw().noRepeatMode, qint16(0));
    QCOMPARE(f.draw().displayMode, qint16(0));
    QVERIFY(f.shown(u"图片框EX_照片"));
    QVERIFY(f.shown(u"标签EX_幸运星"));
    QVERIFY(!f.shown(u"标签EX_显示"));
    QVERIFY(f.shown(u"图片框EX_静音") && f.shown(u"图片框EX_声音"));
    QVERIFY(f.dialogs.shown.isEmpty());
    // Reading settings never creates the files.
    QVERIFY(!QFile::exists(f.t.dir.settingsFile()));
    QVERIFY(!QFile::exists(f.t.dir.boardFile()));
}

void StageStartupTest::defaultSettingsCaptions()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.load();
    // Entry k-1 holds the caption expected on radio k, compared through gbk() like every other
    // caption in these tests.
    const char16_t* expected[5] = {u" 特等奖(0/1)", u" 一等奖(0/4)", u" 二等奖(0/8)", u" 三等奖(0/12)",
                                   u" 鼓励奖(0/20)"};
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(f.stage->itemRadio(k)->caption(), gbk(expected[k - 1]));
        QVERIFY(!f.stage->prizeBox(k)->isChecked());
    }
    QCOMPARE(f.stage->prizeBox(1)->caption(), gbk(u" iPhone 6 手机1部"));
    // With displayMode 1 the display label is shown and the photo and lucky-star widgets are
    // hidden, the reverse of the mode-0 start in firstStartWithoutFiles.
    QCOMPARE(f.draw().noRepeatMode, qint16(2));
    QCOMPARE(f.draw().displayMode, qint16(1));
    QVERIFY(f.shown(u"标签EX_显示"));
    QVERIFY(!f.shown(u"图片框EX_照片"));
    QVERIFY(!f.shown(u"标签EX_幸运星"));
}

void StageStartupTest::itemRadiosFormOneGroup()
{
    StageFixture f;
    f.load();
    // Checking radio 2 and then radio 4 must leave only radio 4 checked, which holds only if all
    // five radios share one exclusive group.
    f.stage->itemRadio(2)->setChecked(true);
    f.stage->itemRadio(4)->setChecked(true);
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(f.stage->itemRadio(k)->isChecked(), k == 4);
}

void StageStartupTest::settingsMenu()
{
    StageFixture f;
    f.load();
    const QList<QAction*> actions = f.stage->settingsMenu()->actions();
    const QStringList captions{u"添加参选人"_s, u"设置抽奖"_s, u"全屏显示"_s,
                               u"关于我们"_s,   u"检查更新"_s, u"退出系统"_s};
    QCOMPARE(actions.size(), captions.size());
    // Actions are compared in menu order; only the first is checked, and all six must be enabled.
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->text(), captions[i]);
        QCOMPARE(actions[i]->isChecked(), i == 0);
        QVERIFY(actions[i]->isEnabled());
    }
    // Only actions 0, 1 and 5 carry shortcuts here; action 2 must have none.
    QCOMPARE(actions[0]->shortcut(), QKeySequence(u"Ctrl+E"_s));
    QCOMPARE(actions[1]->shortcut(), QKeySequence(u"Ctrl+F"_s));
    QCOMPARE(actions[5]->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    QVERIFY(actions[2]->shortcut().isEmpty());
    QCOMPARE(f.stage->settingsMenu()->title(), u"设置"_s);
}

void StageStartupTest::stageLoadedAgainKeepsState()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.load();
    // Both values are changed before the stage is deleted and reloaded, so the checks tell which
    // state load() preserves and which it resets.
    f.draw().selectedItem = 3;
    f.ctx.state.tuneToggle = 1;
    delete f.stage;
    f.load();
    QCOMPARE(f.draw().selectedItem, qint16(3)); // nothing is reset
    QCOMPARE(f.ctx.state.tuneToggle, 0);
    // The layout is rebuilt from the new stage, so its count must match its window list and each
    // stored window must be a child of the current stage.
    QCOMPARE(f.ctx.state.childLayout.count, qint32(f.ctx.state.childLayout.windows.size()));
    for (const QPointer<QWidget>& w : f.ctx.state.childLayout.windows)
        QCOMPARE(w->parentWidget(), f.stage.data()); // no entry of the earlier stage remains
}

void StageStartupTest::layoutCaptureAndResize_data()
{
    // Each row gives a stage size, a child name and the geometry that child must have after
    // re-layout from the captured ratios.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QRect>("expected");
    // At the capture size each child lands at its place less 4 across and 32 down.
    QTest::newRow("capture size") << QSize(960, 540) << u"按钮EX_开始"_s << QRect(431, 418, 90, 90);
    QTest::newRow("slogan") << QSize(960, 540) << u"标签EX_活动语"_s << QRect(171, 23, 600, 40);
    // Doubling the stage doubles the captured rectangle: 标签EX_显示, built at (290,180,380,140), is
    // captured as (286,148,380,140) and becomes (572,296,760,280).
    QTest::newRow("full hd") << QSize(1920, 1080) << u"标签EX_显示"_s << QRect(572, 296, 760, 280);
    QTest::newRow("full hd, tall label") << QSize(1920, 1080) << u"标签EX2"_s << QRect(12, 790, 96, 240);
}

void StageStartupTest::layoutCaptureAndResize()
{
    QFETCH(QSize, size);
    QFETCH(QString, child);
    QFETCH(QRect, expected);
    StageFixture f;
    f.load();
    const ChildLayout& layout = f.ctx.state.childLayout;
    const QList<QWidget*> kids = f.stage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The layout counts only direct children that are not top-level windows, and it keeps one
    // ratio for each counted child.
    QCOMPARE(layout.count,
             qint32(std::count_if(kids.begin(), kids.end(), [](QWidget* w) { return !w->isWindow(); })));
    QCOMPARE(layout.ratios.size(), layout.count);
    f.stage->show();
    // Resizing a widget to its current size sends no resize event, so the capture-size rows call
    // OnStageResized by hand to force the same re-layout.
    if (size == f.stage->size())
        f.stage->OnStageResized();
    else
        f.stage->resize(size); // the size-changed event re-lays out
    QCOMPARE(f.stage->form().get<QWidget>(child)->geometry(), expected);
}

void StageStartupTest::resizeBeforeCaptureMovesNothing()
{
    // Without load() no layout has been captured, so neither a real resize nor a direct
    // OnStageResized call may move any child.
    StageFixture f;
    f.stage = new StageWindow(f.ctx);
    const QRect before = f.get<QWidget>(u"按钮EX_开始")->geometry();
    f.stage->resize(1920, 1080);
    f.stage->OnStageResized();
    QCOMPARE(f.get<QWidget>(u"按钮EX_开始")->geometry(), before);
}

QTEST_MAIN(StageStartupTest)
#include "test_stage_startup.moc"
