#include "stage/StagePresentation.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/Timer.h"
#include "kit/WindowLoader.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "stage/StageForm.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMargins>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMarqueePeriodMs = 200;
constexpr int kMarqueeStep = 5;
constexpr int kMarqueeRestEnd = 120; // the rest ends when the state reaches this
constexpr int kMarqueeFarLeft = -600;
constexpr int kGlideFrameMs = 16;
constexpr int kViewBoardHover = 180, kViewBoardIdle = 225;
constexpr int kRestartHover = 180, kRestartIdle = 255;
constexpr int kTrayMenuGap = 5;
constexpr int kCornerLabelGap = 3;

// Where the operator can reach the people behind the program: the project's own README.
constexpr char16_t kSupportContact[] = u"（项目说明 README.md）";

// The largest whole number not above d; a value less than 1e-12 below a whole number counts as
// that whole number, so a quotient that lands a hair short of it is not cut one lower.
double FloorToInt(double d)
{
    const double up = std::ceil(d);
    return up - d < 1e-12 ? up : std::floor(d);
}

QByteArray notice(const char16_t* first, const char16_t* last)
{
    return gbk(first) + gbk(kSupportContact) + gbk(last);
}
} // namespace

StagePresentation::StagePresentation(StageContext& context, QWidget* parent)
    : WindowEx(parent), ctx_(context), marqueePace_(kMarqueePeriodMs)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(gbk(u"澜岫抽奖器"));
    setTitleIcon(Media::stageIconImage());
    setCaptionButtons(
        {CaptionButton::Custom, CaptionButton::Minimise, CaptionButton::Maximise, CaptionButton::Close});
    resize(kStageWidth, kStageHeight);

    form_ = buildForm(this, stageFormTable());
    marqueeTimer_ = form_.get<Timer>(u"时钟3"_s);
    sloganLabel_ = form_.get<LabelEx>(u"标签EX_活动语"_s);
    restartLabel_ = form_.get<LabelEx>(u"标签EX_重新开始"_s);
    viewBoardLabel_ = form_.get<LabelEx>(u"标签EX_查看榜单"_s);
    board_ = form_.get<EditboxEx>(u"编辑框EX_榜单"_s);
    buildMenu();
    connectHandlers();
    setUpLegibleText();
}

StagePresentation::~StagePresentation() = default;

void StagePresentation::buildMenu()
{
    menu_ = new QMenu(gbkToText(gbk(u"设置")), this);
    menu_->setObjectName(u"设置"_s);
    struct Item {
        const char16_t* caption;
        QKeySequence shortcut;
        void (StagePresentation::*handler)();
    };
    const Item items[] = {
        {u"添加参选人", QKeySequence(Qt::CTRL | Qt::Key_E), &StagePresentation::OnRegisterMenu},
        {u"设置抽奖", QKeySequence(Qt::CTRL | Qt::Key_F), &StagePresentation::OnSettingsMenu},
        {u"全屏显示", {}, &StagePresentation::ToggleFullScreen},
        {u"关于我们", {}, &StagePresentation::ShowAboutNotice},
        {u"检查更新", {}, &StagePresentation::ShowUpdateNotice},
        {u"退出系统", QKeySequence(Qt::CTRL | Qt::Key_Q), &StagePresentation::OnExitMenu},
    };
    for (const Item& item : items) {
        QAction* action = menu_->addAction(QString::fromUtf16(item.caption));
        action->setObjectName(QString::fromUtf16(item.caption));
        action->setCheckable(true);
        if (!item.shortcut.isEmpty()) {
            action->setShortcut(item.shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action); // the shortcut works while the stage is the active window
        }
        // A checkable item flips its own mark before it is reported. The marks here say
        // something only the handlers change (the full-screen mode, the fixed mark of the
        // first item), so the flip is taken back before the handler runs.
        connect(action, &QAction::triggered, this, [this, action, handler = item.handler](bool checked) {
            action->setChecked(!checked);
            (this->*handler)();
        });
    }
    menu_->actions().first()->setChecked(true);
}

void StagePresentation::connectHandlers()
{
    // A step of 5 pixels five times a second reads as a jerk on a big screen: between two
    // steps the text glides over the step it has just made, while the label itself stands
    // where the marquee put it.
    sloganFrames_ = new QTimer(this);
    sloganFrames_->setInterval(kGlideFrameMs);
    connect(sloganFrames_, &QTimer::timeout, this, [this] { advanceMarquee(marqueeClock_.elapsed()); });
    // Room on the right for the text while it glides.
    sloganLabel_->setTextMargins(QMargins(0, 0, kMarqueeStep, 0));

    connect(marqueeTimer_, &Timer::tick, this, [this] { advanceMarquee(marqueeClock_.elapsed()); });
    connect(viewBoardLabel_, &LabelEx::mouseEntered, this, &StagePresentation::OnViewBoardEnter);
    connect(viewBoardLabel_, &LabelEx::mouseLeft, this, &StagePresentation::OnViewBoardLeave);
    connect(viewBoardLabel_, &LabelEx::leftButtonDown, this, &StagePresentation::OnViewBoardClicked);
    connect(restartLabel_, &LabelEx::mouseEntered, this, &StagePresentation::OnRestartEnter);
    connect(restartLabel_, &LabelEx::mouseLeft, this, &StagePresentation::OnRestartLeave);
    connect(this, &WindowEx::doubleClicked, this, &StagePresentation::OnCaptionDoubleClick);
    connect(this, &WindowEx::rightMouseDown, this, &StagePresentation::OnCaptionRightClick);
    connect(this, &WindowEx::captionButtonClicked, this, &StagePresentation::OnCaptionButton);
}

void StagePresentation::setUpLegibleText()
{
    // The two corner labels share an edge and stand half below the stage: their words sit at
    // the top, each inside its own box with a gap between them.
    for (LabelEx* corner : {viewBoardLabel_, restartLabel_}) {
        corner->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        corner->setTextMargins(QMargins(kCornerLabelGap, 0, kCornerLabelGap, 0));
    }
    // The board's lower edge runs under them, and they stay on top: its text ends above their words.
    const int underCorner = board_->geometry().bottom() + 1 - viewBoardLabel_->y();
    board_->setTextMargins(QMargins(0, 0, 0, qMax(0, underCorner)));
    // The display line spans the item radios on its left and the winners list on its right;
    // its text keeps clear of both, centred on the stage as the photo frame is.
    auto* displayLine = form_.get<LabelEx>(u"标签EX_显示"_s);
    const QRect display = displayLine->geometry();
    const int overRadios = form_.get<QWidget>(u"单选框EX1"_s)->geometry().right() + 1 - display.left();
    const int overWinners = display.right() + 1 - form_.get<QWidget>(u"标签EX_中奖名单"_s)->geometry().left();
    const int side = qMax(0, qMax(overRadios, overWinners));
    displayLine->setTextMargins(QMargins(side, 0, side, 0));
}

void StagePresentation::connectTray()
{
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            return OnTrayEvent(1);
        case QSystemTrayIcon::DoubleClick:
            return OnTrayEvent(2);
        case QSystemTrayIcon::Context:
            return OnTrayEvent(3);
        default:
            return OnTrayEvent(0);
        }
    });
}

void StagePresentation::showTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(u"Jubilor"_s);
    connectTray();
    tray_->show();
}

QAction* StagePresentation::menuItem(const QString& caption) const
{
    return menu_->findChild<QAction*>(caption, Qt::FindDirectChildrenOnly);
}

// ---- Menu items -----------------------------------------------------------------------

void StagePresentation::OnRegisterMenu()
{
    if (ctx_.windows)
        ctx_.windows->LoadWindow(ProgramWindow::Register);
}

void StagePresentation::OnSettingsMenu()
{
    if (ctx_.windows)
        ctx_.windows->LoadWindow(ProgramWindow::Settings);
}

void StagePresentation::ShowAboutNotice()
{
    ctx_.dialogs.ShowMessageBox(notice(u"为了更好地完善和改进本软件，若发现问题，欢迎大家联系在线客服 ",
                                       u"发表意见和纠正错误。\r\n感谢您对本软件的支持和关注，谢谢！！"),
                                MsgStyle::Information);
}

void StagePresentation::ShowUpdateNotice()
{
    ctx_.dialogs.ShowMessageBox(
        notice(u"欢迎使用澜岫抽奖软件，最新版本请到官方网站查询和下载，或者联系在线客服 ",
               u"咨询版本情况。\r\n感谢您对本软件的支持和关注，谢谢！！"),
        MsgStyle::Information);
}

void StagePresentation::OnExitMenu()
{
    // Closed once the running handler has returned; the other windows stay open.
    QTimer::singleShot(0, this, &QWidget::close);
}

// ---- Layout and full screen ------------------------------------------------------------

qint32 StagePresentation::CaptureChildLayout()
{
    ChildLayout& layout = ctx_.state.childLayout;
    layout.windows.clear();
    layout.rects.clear();
    layout.ratios.clear();

    // Direct child windows, topmost first: Qt keeps children bottom to top.
    const QObjectList& kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isWindow())
            layout.windows.append(w);
    }
    // The constants stand for the frame of the window the layout was designed in; they are
    // subtracted whatever frame the stage has now.
    const QRect outer = frameGeometry();
    const double W = outer.width(), H = outer.height();
    for (const QPointer<QWidget>& w : layout.windows) {
        const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
        const ChildLayout::Rect r{topLeft.x(), topLeft.y(), topLeft.x() + w->width(),
                                  topLeft.y() + w->height()};
        layout.rects.append(r);
        layout.ratios.append({double(r.left - outer.left() - 4) / W, double(r.top - outer.top() - 32) / H,
                              double(r.right - r.left) / W, double(r.bottom - r.top) / H});
    }
    layoutSize_ = size();
    return qint32(layout.rects.size());
}

void StagePresentation::OnStageResized()
{
    const ChildLayout& layout = ctx_.state.childLayout;
    for (qint32 i = 0; i < layout.count; ++i) {
        const QRect outer = frameGeometry();
        const double W = outer.width(), H = outer.height();
        const ChildLayout::Ratio& q = layout.ratios[i];
        QWidget* w = layout.windows[i];
        if (!w)
            continue; // a child that no longer exists
        w->setGeometry(int(std::trunc(W * q.x)), int(std::trunc(H * q.y)), int(std::trunc(W * q.width)),
                       int(std::trunc(H * q.height)));
        w->raise();
    }
    // The board's lower edge runs under the two corner labels: they stay above it, so their
    // words read whole and take their clicks.
    viewBoardLabel_->raise();
    restartLabel_->raise();
}

void StagePresentation::resizeEvent(QResizeEvent* event)
{
    WindowEx::resizeEvent(event);
    // Qt also sends a resize when a window is first shown; only a real change re-lays out.
    if (layoutSize_.isValid() && event->size() != layoutSize_) {
        layoutSize_ = event->size();
        OnStageResized();
    }
}

void StagePresentation::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void StagePresentation::layOutAfterGeometryChange()
{
    // A top-level window may learn its new size only from the window system, later; the
    // re-layout belongs to the toggle itself.
    if (layoutSize_.isValid() && size() != layoutSize_) {
        layoutSize_ = size();
        OnStageResized();
    }
}

void StagePresentation::ToggleFullScreen()
{
    QAction* fullScreen = menuItem(u"全屏显示"_s);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, kStageWidth, kStageHeight);
    if (isMinimized() || isMaximized())
        showNormal();
    if (fullScreen->isChecked()) {
        resize(kStageWidth, kStageHeight);
        layOutAfterGeometryChange();
        centreOnScreen();
        fullScreen->setChecked(false);
    } else {
        setGeometry(area);
        layOutAfterGeometryChange();
        show();
        fullScreen->setChecked(true);
    }
}

// ---- Slogan marquee -------------------------------------------------------------------

void StagePresentation::startMarquee()
{
    marqueeTimer_->setPeriod(kMarqueePeriodMs);
    marqueeClock_.start();
    marqueePace_.start(0);
}

void StagePresentation::OnMarqueeTick()
{
    // Width and left are read afresh at each use: a re-layout may have moved or sized the label.
    const auto stageWidth = [this] { return double(frameGeometry().width()); };
    const auto left = [this] { return double(sloganLabel_->x()); };
    const auto setLeft = [this](double x) { sloganLabel_->move(int(std::trunc(x)), sloganLabel_->y()); };

    if (ctx_.state.marqueeState == 0) {
        setLeft(FloorToInt(stageWidth() / 10) * 10);
        ctx_.state.marqueeState = 1;
    }
    const double centre = FloorToInt((stageWidth() - sloganLabel_->width()) / 20) * 10;
    if (std::abs(left() - centre) <= 1e-7) {
        ctx_.state.marqueeState = qint16(ctx_.state.marqueeState + 1);
        if (ctx_.state.marqueeState < kMarqueeRestEnd)
            return;
    } else if (left() < kMarqueeFarLeft) {
        ctx_.state.marqueeState = 0;
    }
    setLeft(left() - kMarqueeStep);
}

void StagePresentation::advanceMarquee(qint64 elapsedMs)
{
    for (int steps = marqueePace_.takeDueSteps(elapsedMs); steps > 0; --steps) {
        const int before = sloganLabel_->x();
        OnMarqueeTick();
        sloganMoving_ = sloganLabel_->x() != before;
    }
    sloganLabel_->setTextShift(sloganMoving_ ? marqueePace_.glide(elapsedMs, kMarqueeStep) : 0.0);
    if (!sloganMoving_)
        sloganFrames_->stop();
    else if (!sloganFrames_->isActive())
        sloganFrames_->start();
}

// ---- Board view and restart label -----------------------------------------------------

void StagePresentation::OnViewBoardEnter()
{
    viewBoardLabel_->setOpacity(kViewBoardHover);
    ctx_.state.tuneToggle = 0;
}

void StagePresentation::OnViewBoardLeave() { viewBoardLabel_->setOpacity(kViewBoardIdle); }

void StagePresentation::OnViewBoardClicked()
{
    ctx_.state.tuneToggle = 1 - ctx_.state.tuneToggle;
    board_->setVisible(ctx_.state.tuneToggle == 1);
}

void StagePresentation::OnRestartEnter() { restartLabel_->setOpacity(kRestartHover); }

void StagePresentation::OnRestartLeave() { restartLabel_->setOpacity(kRestartIdle); }

// ---- Surface, title bar and tray ------------------------------------------------------

void StagePresentation::fitMenuToStage()
{
    // The menu in the stage's colours, its text growing with the stage like the components'. The
    // size is the menu's own font, which also sizes the shortcut column.
    const qreal scale = qMax(1.0, qMin(width() / qreal(kStageWidth), height() / qreal(kStageHeight)));
    const auto px = [scale](int n) { return QString::number(qRound(n * scale)); };
    menu_->setStyleSheet(uR"(
        QMenu { background: #6E0810; border: %1px solid rgba(255, 214, 96, 200); padding: %1px; font-size: %2px; }
        QMenu::item { color: #FFF6E2; padding: %3px %4px %3px %5px; }
        QMenu::item:selected { background: rgba(255, 214, 96, 90); }
        QMenu::indicator { width: %6px; height: %6px; left: %3px; }
        QMenu::indicator:checked { background: #FFD660; border-radius: %7px; }
    )"_s.arg(px(2), px(17), px(5), px(26), px(32), px(10), px(3)));
}

void StagePresentation::popUpMenuAtCursor()
{
    fitMenuToStage();
    menu_->popup(QCursor::pos());
}

void StagePresentation::OnCaptionDoubleClick() { ToggleFullScreen(); }

void StagePresentation::OnCaptionRightClick() { popUpMenuAtCursor(); }

void StagePresentation::OnCaptionButton(int number)
{
    if (number == 1)
        popUpMenuAtCursor();
    else if (number == 2)
        ctx_.sound.Mp3Pause(); // the kit minimises the stage afterwards
}

void StagePresentation::OnTrayEvent(int kind)
{
    if (kind == 1) {
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        ctx_.sound.Mp3Resume();
    } else if (kind == 3) {
        activateWindow();
        fitMenuToStage();
        // Right-aligned at the cursor, less the gap in both directions.
        const QPoint at = QCursor::pos() - QPoint(kTrayMenuGap, kTrayMenuGap);
        menu_->popup(at - QPoint(menu_->sizeHint().width(), 0));
    }
}
