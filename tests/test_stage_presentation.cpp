// The stage's presentation: slogan marquee, board view, hover, full screen, tray, menu items
// and the gestures that reach them.
#include "kit/WindowLoader.h"
#include "platform/PhotoCache.h"
#include "platform/Picture.h"
#include "stage/StageForm.h"
#include "tests/support/StageFixture.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>

namespace {
using Kind = RecordingSound::Kind;

const QString kAbout = u"为了更好地完善和改进本软件，若发现问题，欢迎大家联系在线客服 （项目说明 README.md）"
                       u"发表意见和纠正错误。\r\n感谢您对本软件的支持和关注，谢谢！！"_s;
const QString kUpdate =
    u"欢迎使用澜岫抽奖软件，最新版本请到官方网站查询和下载，或者联系在线客服 （项目说明 README.md）"
    u"咨询版本情况。\r\n感谢您对本软件的支持和关注，谢谢！！"_s;

// The stage with a window loader whose register and settings windows are plain widgets.
struct LoadedStage : StageFixture {
    int registersBuilt = 0, settingsBuilt = 0;

    LoadedStage()
    {
        ctx.windows = &windows;
        windows.define(ProgramWindow::Register,
                       [this] { return plainWindow(u"register"_s, registersBuilt); });
        windows.define(ProgramWindow::Settings, [this] { return plainWindow(u"settings"_s, settingsBuilt); });
    }
    ~LoadedStage()
    {
        delete windows.window(ProgramWindow::Register);
        delete windows.window(ProgramWindow::Settings);
    }
    static QWidget* plainWindow(const QString& name, int& built)
    {
        ++built;
        auto* w = new QWidget;
        w->setObjectName(name);
        w->resize(300, 200);
        return w;
    }
    StageWindow* show()
    {
        load();
        stage->show();
        stage->activateWindow();
        if (!QTest::qWaitForWindowActive(stage))
            qWarning("stage not active");
        return stage;
    }
    LabelEx* slogan() const { return label(u"标签EX_活动语"); }
    QAction* item(const char16_t* caption) const { return stage->menuItem(QString::fromUtf16(caption)); }
    QList<QWidget*> childrenBottomToTop() const
    {
        QList<QWidget*> kids;
        for (QObject* o : stage->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
                kids << w;
        return kids;
    }
    // A point of the stage's own surface: below the title bar, on no component.
    QPoint surfacePoint() const
    {
        for (int y = 40; y < stage->height(); y += 7)
            for (int x = 5; x < stage->width(); x += 7)
                if (!stage->childAt(QPoint(x, y)))
                    return {x, y};
        qFatal("no free surface");
    }
};

// The left after every tick until the label has come back to the right edge once more.
QList<int> marqueePass(LoadedStage& f)
{
    QList<int> lefts;
    const int limit = 10000;
    for (int i = 0; i < limit; ++i) {
        f.stage->OnMarqueeTick();
        lefts << f.slogan()->x();
        if (lefts.size() > 2 && lefts.last() > lefts[lefts.size() - 2])
            return lefts;
    }
    return lefts;
}
} // namespace

class StagePresentationTest : public QObject {
    Q_OBJECT
private slots:
    void marqueeFirstTick();
    void marqueeFullPass_data();
    void marqueeFullPass();
    void marqueeOffGridPassesCentre();
    void marqueeKeepsItsPaceWhenTicksComeLate();
    void sloganGlideRepaintsItsOwnStrip();
    void boardViewSequence();
    void restartLabelHover();
    void notices_data();
    void notices();
    void fullScreenRoundTrip();
    void cornerLabelsStayAboveTheBoard_data();
    void cornerLabelsStayAboveTheBoard();
    void menuFitsItsTextInsideTheScreen_data();
    void menuFitsItsTextInsideTheScreen();
    void trayKinds();
    void captionButtonTwoPausesTheTune();
    void exitWithAnotherWindowOpen();
    void menuOpensWindowsOnce();
    void photoModeShowsCachedPictures();
    void wiring();
};

void StagePresentationTest::marqueeFirstTick()
{
    LoadedStage f;
    f.load();
    QCOMPARE(f.slogan()->pos(), QPoint(175, 55));
    QCOMPARE(f.ctx.state.marqueeState, qint16(0));
    f.stage->OnMarqueeTick();
    QCOMPARE(f.slogan()->pos(), QPoint(955, 55)); // to the right edge, then one step
    QCOMPARE(f.ctx.state.marqueeState, qint16(1));
}

void StagePresentationTest::marqueeFullPass_data()
{
    QTest::addColumn<QSize>("stageSize");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("restart");
    QTest::addColumn<int>("centre");
    QTest::newRow("960") << QSize(960, 540) << 600 << 960 << 180;
    QTest::newRow("1920, label 1200") << QSize(1920, 1080) << 1200 << 1920 << 360;
    QTest::newRow("965, odd width") << QSize(965, 540) << 600 << 960 << 180;
}

void StagePresentationTest::marqueeFullPass()
{
    QFETCH(QSize, stageSize);
    QFETCH(int, labelWidth);
    QFETCH(int, restart);
    QFETCH(int, centre);
    LoadedStage f;
    f.load();
    f.stage->resize(stageSize);
    f.slogan()->resize(labelWidth, f.slogan()->height());

    f.stage->OnMarqueeTick(); // the first tick puts it at the right edge
    QCOMPARE(f.slogan()->x(), restart - 5);
    const QList<int> lefts = marqueePass(f);
    QCOMPARE(lefts.last(), restart - 5); // back at the right edge, moved in the same tick
    QCOMPARE(lefts.count(centre), 119);  // the ticks that leave it resting on the centre
    QCOMPARE(*std::min_element(lefts.begin(), lefts.end()), -610);
    QCOMPARE(lefts[lefts.size() - 2], -610); // the jump back follows -610 directly
    for (int i = 1; i < lefts.size() - 1; ++i)
        QVERIFY(lefts[i] == lefts[i - 1] - 5 || (lefts[i] == centre && lefts[i - 1] == centre));
    if (labelWidth > 600)
        QVERIFY2(-610 + labelWidth > 0, "part of the wide label is still on the stage at the jump");
}

void StagePresentationTest::marqueeOffGridPassesCentre()
{
    LoadedStage f;
    f.load();
    f.stage->OnMarqueeTick();
    f.slogan()->move(183, 55); // as a re-layout may leave it: 3 off the centre's grid
    const QList<int> firstPass = marqueePass(f);
    QCOMPARE(firstPass.count(180), 0);
    QVERIFY(firstPass.contains(178));
    const QList<int> secondPass = marqueePass(f);
    QCOMPARE(secondPass.count(180), 119);
}

void StagePresentationTest::marqueeKeepsItsPaceWhenTicksComeLate()
{
    // A loaded machine delivers the 200 ms ticks every 330 ms. After each of them the slogan
    // stands where a marquee ticking on time stands at that moment, and its text glides on
    // between them: it keeps 25 px/s on the way and 23.8 s at rest.
    LoadedStage late, onTime;
    late.load();
    onTime.load();
    int stepsOnTime = 0;
    qreal lastPainted = 1e9;
    QMap<qint64, qreal> painted; // the text's left, by time
    qint64 arrived = -1, departed = -1;
    for (qint64 t = 0; t <= 60000; t += 330) {
        late.stage->advanceMarquee(t);
        for (; stepsOnTime < t / 200; ++stepsOnTime)
            onTime.stage->OnMarqueeTick();
        QCOMPARE(late.slogan()->x(), onTime.slogan()->x());
        QCOMPARE(late.ctx.state.marqueeState, onTime.ctx.state.marqueeState);
        const qreal now = late.slogan()->x() + late.slogan()->textShift();
        QVERIFY2(now <= lastPainted || now > lastPainted + 300, "the text glides back"); // or restarts right
        lastPainted = now;
        painted[t] = now;
        if (arrived < 0 && late.slogan()->x() == 180)
            arrived = t;
        if (arrived >= 0 && departed < 0 && late.slogan()->x() < 180)
            departed = t;
    }
    // From 955 to the centre at 180 in 31 s, 25 px a second; there 23.8 s.
    QVERIFY(qAbs(painted[990] - painted[10890] - 25 * 9.9) <= 5);
    QVERIFY2(arrived >= 31200 && arrived < 31200 + 330, qPrintable(QString::number(arrived)));
    QVERIFY2(qAbs(departed - arrived - 23800) < 330, qPrintable(QString::number(departed - arrived)));
}

void StagePresentationTest::sloganGlideRepaintsItsOwnStrip()
{
    // A short slogan in its wide label: a glide frame repaints the text's strip, not the label
    // and nothing of the stage outside it.
    LoadedStage f;
    f.setIni(keys().活动语句, gbk(u"新年快乐"));
    f.show();
    f.stage->resize(1920, 1080);
    LabelEx* slogan = f.slogan();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    struct PaintSpy : QObject {
        QRegion stage, label;
        QObject* stageWidget = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                (o == stageWidget ? stage : label) += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy;
    spy.stageWidget = f.stage;
    f.stage->installEventFilter(&spy);
    slogan->installEventFilter(&spy);
    for (const qreal shift : {4.0, 2.5, 1.0}) {
        slogan->setTextShift(shift);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    QVERIFY(!spy.label.isEmpty());
    QVERIFY2(spy.label.boundingRect().width() < slogan->width() / 3,
             qPrintable(u"%1 of %2"_s.arg(spy.label.boundingRect().width()).arg(slogan->width())));
    QVERIFY(slogan->geometry().contains(spy.stage.boundingRect()));
}

void StagePresentationTest::boardViewSequence()
{
    LoadedStage f;
    f.load();
    LabelEx* view = f.label(u"标签EX_查看榜单");
    const auto boardShown = [&f] { return f.shown(u"编辑框EX_榜单"); };
    f.ctx.state.tuneToggle = 1;

    f.stage->OnViewBoardEnter();
    QCOMPARE(view->opacity(), 180);
    QCOMPARE(f.ctx.state.tuneToggle, 0);
    QVERIFY(!boardShown()); // entering shows nothing
    f.stage->OnViewBoardClicked();
    QVERIFY(boardShown());
    QCOMPARE(f.ctx.state.tuneToggle, 1);
    f.stage->OnViewBoardClicked(); // a second click without leaving hides it
    QVERIFY(!boardShown());
    QCOMPARE(f.ctx.state.tuneToggle, 0);
    f.stage->OnViewBoardClicked();
    f.stage->OnViewBoardLeave();
    QCOMPARE(view->opacity(), 225);
    f.stage->OnViewBoardEnter(); // entering again keeps it shown but resets the toggle
    QVERIFY(boardShown());
    QCOMPARE(f.ctx.state.tuneToggle, 0);
    f.stage->OnViewBoardClicked(); // so the next click "shows" it: it stays shown
    QVERIFY(boardShown());
    QCOMPARE(f.ctx.state.tuneToggle, 1);
}

void StagePresentationTest::restartLabelHover()
{
    LoadedStage f;
    f.load();
    f.stage->OnRestartEnter();
    QCOMPARE(f.label(u"标签EX_重新开始")->opacity(), 180);
    f.stage->OnRestartLeave();
    QCOMPARE(f.label(u"标签EX_重新开始")->opacity(), 255);
}

void StagePresentationTest::notices_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("text");
    QTest::newRow("about") << true << kAbout;
    QTest::newRow("update") << false << kUpdate;
}

void StagePresentationTest::notices()
{
    QFETCH(bool, about);
    QFETCH(QString, text);
    LoadedStage f;
    f.load();
    about ? f.stage->ShowAboutNotice() : f.stage->ShowUpdateNotice();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(gbkToText(f.dialogs.shown[0].text), text);
    QCOMPARE(f.dialogs.shown[0].style, MsgStyle::Information);
    QVERIFY(f.dialogs.shown[0].title.isEmpty()); // the default "信息："
}

void StagePresentationTest::fullScreenRoundTrip()
{
    LoadedStage f;
    f.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ChildLayout& layout = f.ctx.state.childLayout;
    QWidget* display = f.get<QWidget>(u"标签EX_显示");
    const ChildLayout::Ratio q = layout.ratios[layout.windows.indexOf(display)];

    f.stage->ToggleFullScreen();
    QCOMPARE(f.stage->geometry(), screen);
    QVERIFY(f.item(u"全屏显示")->isChecked());
    // Laid out inside the toggle, for the screen's size.
    QCOMPARE(display->geometry(),
             QRect(int(std::trunc(screen.width() * q.x)), int(std::trunc(screen.height() * q.y)),
                   int(std::trunc(screen.width() * q.width)), int(std::trunc(screen.height() * q.height))));
    // Every child was raised in capture order (topmost first), so the stack is reversed; the
    // corner labels then go back on top.
    QList<QWidget*> captured;
    for (const QPointer<QWidget>& w : layout.windows)
        captured << w;
    for (const char16_t* corner : {u"标签EX_查看榜单", u"标签EX_重新开始"}) {
        QWidget* label = f.get<QWidget>(corner);
        captured.removeOne(label);
        captured.append(label);
    }
    QCOMPARE(f.childrenBottomToTop(), captured);

    f.stage->ToggleFullScreen();
    QCOMPARE(f.stage->size(), QSize(960, 540));
    QCOMPARE(f.stage->pos(),
             QPoint(screen.x() + (screen.width() - 960) / 2, screen.y() + (screen.height() - 540) / 2));
    QVERIFY(!f.item(u"全屏显示")->isChecked());
    QCOMPARE(display->geometry(), QRect(286, 148, 380, 140)); // the form's place less 4 and 32
    QCOMPARE(f.childrenBottomToTop(), captured);
}

void StagePresentationTest::cornerLabelsStayAboveTheBoard_data()
{
    QTest::addColumn<int>("toggles");
    QTest::newRow("full screen") << 1;
    QTest::newRow("back in the window") << 2;
}

void StagePresentationTest::cornerLabelsStayAboveTheBoard()
{
    QFETCH(int, toggles);
    LoadedStage f;
    f.show();
    for (int i = 0; i < toggles; ++i)
        f.stage->ToggleFullScreen();
    QWidget* board = f.get<QWidget>(u"编辑框EX_榜单");
    LabelEx* view = f.label(u"标签EX_查看榜单");
    LabelEx* restart = f.label(u"标签EX_重新开始");
    // The words stand at the labels' tops, where the board's lower edge runs under them.
    const QRect viewWords = view->geometry().intersected(board->geometry());
    const QRect restartWords = restart->geometry().intersected(board->geometry());
    QVERIFY(!viewWords.isEmpty() && !restartWords.isEmpty());
    // The board's text ends above the words.
    const QWidget* boardText = f.get<EditboxEx>(u"编辑框EX_榜单")->editor();
    QVERIFY(boardText->mapTo(f.stage, QPoint(0, boardText->height())).y() <= view->y());

    QWindow* window = f.stage->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, viewWords.center());
    QVERIFY(f.shown(u"编辑框EX_榜单"));
    QCOMPARE(f.stage->childAt(viewWords.center()), view);
    QCOMPARE(f.stage->childAt(restartWords.center()), restart);
    QTest::mouseClick(window, Qt::LeftButton, {}, viewWords.center());
    QVERIFY(!f.shown(u"编辑框EX_榜单")); // hidden with one click
}

void StagePresentationTest::menuFitsItsTextInsideTheScreen_data()
{
    QTest::addColumn<QSize>("stageSize");
    QTest::addColumn<bool>("byTray");
    QTest::newRow("window, right click") << QSize(960, 540) << false;
    QTest::newRow("full screen, right click") << QSize(1920, 1080) << false;
    QTest::newRow("full screen, tray") << QSize(1920, 1080) << true;
}

void StagePresentationTest::menuFitsItsTextInsideTheScreen()
{
    QFETCH(QSize, stageSize);
    QFETCH(bool, byTray);
    LoadedStage f;
    f.show();
    f.stage->resize(stageSize);
    // Popped up in the screen's far corner, where it must open inward.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.bottomRight() - QPoint(2, 2));
    byTray ? f.stage->OnTrayEvent(3) : f.stage->OnCaptionRightClick();
    QMenu* menu = f.stage->settingsMenu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY2(
        screen.contains(menu->geometry()),
        qPrintable(u"%1,%2 %3x%4"_s.arg(menu->x()).arg(menu->y()).arg(menu->width()).arg(menu->height())));

    // The text grows with the stage. The menu reserves its shortcut column by its own font, so
    // that font must be as large as the text painted in the column.
    QFont painted = menu->font();
    painted.setPixelSize(qRound(17 * stageSize.height() / 540.0));
    for (QAction* action : menu->actions()) {
        const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
        QVERIFY2(QFontMetrics(menu->font()).horizontalAdvance(shortcut) >=
                     QFontMetrics(painted).horizontalAdvance(shortcut),
                 qPrintable(shortcut));
    }
    menu->hide();
}

void StagePresentationTest::trayKinds()
{
    LoadedStage f;
    f.show();
    f.stage->showMinimized();
    f.sound.clear();
    f.stage->OnTrayEvent(2); // a double click acts only through its releases
    f.stage->OnTrayEvent(0);
    QVERIFY(f.stage->isMinimized());
    QVERIFY(f.sound.events.isEmpty());
    QVERIFY(!f.stage->settingsMenu()->isVisible());

    f.stage->OnTrayEvent(1);
    QVERIFY(!f.stage->isMinimized());
    QCOMPARE(f.sound.kinds(), QList<Kind>{Kind::Mp3Resume});
    f.stage->OnTrayEvent(1); // not minimised: activated, and the tune is resumed all the same
    QCOMPARE(f.sound.count(Kind::Mp3Resume), 2);

    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    f.stage->OnTrayEvent(3);
    QMenu* menu = f.stage->settingsMenu();
    QVERIFY(menu->isVisible());
    QVERIFY(menu->geometry().right() < QCursor::pos().x());
    menu->hide();
}

void StagePresentationTest::captionButtonTwoPausesTheTune()
{
    LoadedStage f;
    f.show();
    QVERIFY(f.sound.mp3Playing());
    QTest::mouseClick(f.stage, Qt::LeftButton, {}, f.stage->captionButtonRect(2).center());
    QVERIFY(f.sound.mp3Paused());
    QTRY_VERIFY(f.stage->isMinimized());
}

void StagePresentationTest::exitWithAnotherWindowOpen()
{
    LoadedStage f;
    f.show();
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    f.stage->OnRegisterMenu();
    QWidget* registerWindow = f.windows.window(ProgramWindow::Register);
    QVERIFY(registerWindow && registerWindow->isVisible());
    f.stage->OnExitMenu();
    QVERIFY(f.stage->isVisible()); // not while the handler runs
    QTRY_VERIFY(!f.stage);
    QVERIFY(registerWindow->isVisible());
    QCOMPARE(lastClosed.count(), 0);
}

void StagePresentationTest::menuOpensWindowsOnce()
{
    LoadedStage f;
    f.show();
    f.stage->OnSettingsMenu();
    QWidget* settings = f.windows.window(ProgramWindow::Settings);
    QVERIFY(settings && settings->isVisible());
    settings->setWindowTitle(u"typed"_s);
    settings->showMinimized();
    f.stage->OnSettingsMenu();
    QCOMPARE(f.windows.window(ProgramWindow::Settings), settings);
    QVERIFY(!settings->isMinimized()); // restored, content kept
    QCOMPARE(settings->windowTitle(), u"typed"_s);
    QCOMPARE(f.settingsBuilt, 1);

    // Without a loader (a stage on its own) the items do nothing.
    StageFixture alone;
    alone.load();
    alone.stage->OnRegisterMenu();
    alone.stage->OnSettingsMenu();
}

void StagePresentationTest::photoModeShowsCachedPictures()
{
    LoadedStage f;
    f.writeDefaultSettings("100", "2");
    f.makeRegister({gbk(u"阿松")});
    QVERIFY(QDir().mkpath(f.t.dir.photosDir()));
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QVERIFY(photo.save(f.t.dir.photosDir() + u"/阿松.jpg"_s, "JPG"));
    PhotoCache cache(f.t.dir.photoCacheDir(), photoFrameSize(QSize(1920, 1080)));
    f.ctx.photoCache = &cache;
    f.load(); // prepares the photos folder
    cache.waitForDone();
    f.startRound(5);
    f.stage->OnRollTick();
    QTRY_COMPARE(f.label(u"标签EX_幸运星")->caption(), gbk(u"阿松"));
    const QByteArray shown = f.get<PictureEx>(u"图片框EX_照片")->picture();
    QCOMPARE(shown, cache.freshEntry(f.t.dir.photosDir() + u"/阿松.jpg"_s));
    QCOMPARE(decodePicture(shown).size(), QSize(368, 276)); // the frame at full screen
}

// Every item of the menu by mouse on the popped menu and by shortcut; the labels and the
// title-bar buttons through real mouse events.
void StagePresentationTest::wiring()
{
    LoadedStage f;
    f.show();
    // Labels: hover and click.
    LabelEx* view = f.label(u"标签EX_查看榜单");
    LabelEx* restart = f.label(u"标签EX_重新开始");
    // Through the window, as the platform delivers moves: that is what raises enter and leave.
    QWindow* window = f.stage->windowHandle();
    QTest::mouseMove(window, view->geometry().center());
    QTRY_COMPARE(view->opacity(), 180);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    QVERIFY(f.shown(u"编辑框EX_榜单"));
    QTest::mouseMove(window, restart->geometry().center());
    QTRY_COMPARE(view->opacity(), 225);
    QTRY_COMPARE(restart->opacity(), 180);
    QTest::mouseMove(window, f.surfacePoint());
    QTRY_COMPARE(restart->opacity(), 255);

    const auto chooseFromMenu = [&f](const char16_t* caption, bool byTitleButton) {
        QMenu* menu = f.stage->settingsMenu();
        if (byTitleButton)
            QTest::mouseClick(f.stage, Qt::LeftButton, {}, f.stage->captionButtonRect(1).center());
        else
            QTest::mouseClick(f.stage, Qt::RightButton, {}, f.surfacePoint());
        QTRY_VERIFY(menu->isVisible());
        QAction* action = f.item(caption);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    };

    chooseFromMenu(u"添加参选人", false);
    QTRY_VERIFY(f.windows.window(ProgramWindow::Register));
    QVERIFY(f.item(u"添加参选人")->isChecked()); // its mark stays
    chooseFromMenu(u"设置抽奖", true);
    QTRY_VERIFY(f.windows.window(ProgramWindow::Settings));
    // Closed again, so that the pointer below meets the stage.
    f.windows.window(ProgramWindow::Register)->close();
    f.windows.window(ProgramWindow::Settings)->close();
    QTRY_VERIFY(!f.windows.window(ProgramWindow::Register) && !f.windows.window(ProgramWindow::Settings));
    chooseFromMenu(u"关于我们", false);
    chooseFromMenu(u"检查更新", true);
    QCOMPARE(f.dialogs.shown.size(), 2);
    QCOMPARE(gbkToText(f.dialogs.shown[0].text), kAbout);
    QCOMPARE(gbkToText(f.dialogs.shown[1].text), kUpdate);
    QVERIFY(!f.item(u"关于我们")->isChecked());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    chooseFromMenu(u"全屏显示", false);
    QCOMPARE(f.stage->geometry(), screen);
    QVERIFY(f.item(u"全屏显示")->isChecked());
    QTest::mouseDClick(f.stage, Qt::LeftButton, {}, f.surfacePoint());
    QCOMPARE(f.stage->size(), QSize(960, 540));
    QVERIFY(!f.item(u"全屏显示")->isChecked());

    // The marquee timer is connected.
    const int left = f.slogan()->x();
    QTRY_VERIFY(f.slogan()->x() != left);

    // Shortcuts, with the stage active.
    f.stage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.stage));
    QTest::keyClick(f.stage->windowHandle(), Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(f.windows.window(ProgramWindow::Register));
    QCOMPARE(f.registersBuilt, 2);
    f.stage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.stage));
    QTest::keyClick(f.stage->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(f.windows.window(ProgramWindow::Settings));
    QCOMPARE(f.settingsBuilt, 2);
    f.stage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.stage));
    QTest::keyClick(f.stage->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!f.stage);

    // The menu's last way in: 退出系统 by mouse, on a new stage.
    f.show();
    chooseFromMenu(u"退出系统", true);
    QTRY_VERIFY(!f.stage);
}

QTEST_MAIN(StagePresentationTest)
#include "test_stage_presentation.moc"
