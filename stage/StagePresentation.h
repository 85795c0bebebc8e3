#pragma once

#include "kit/Form.h"
#include "kit/WindowEx.h"
#include "stage/MarqueePace.h"
#include "stage/StageContext.h"

#include <QElapsedTimer>
#include <QSize>

class EditboxEx;
class LabelEx;
class Timer;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// The 960 x 540 stage as it looks and answers beside the draw: its frame and form, the "设置" menu
// and the notices, the slogan marquee, the board view, the children kept in proportion, full
// screen, the title-bar and surface gestures and the tray icon. It knows nothing of the draw; the
// draw stage is built on it. Handlers are public so tests can drive them the way the window's
// events do.
class StagePresentation : public WindowEx {
    Q_OBJECT
public:
    ~StagePresentation() override;

    const Form& form() const { return form_; }
    QMenu* settingsMenu() const { return menu_; }
    QAction* menuItem(const QString& caption) const;

    // Layout: recorded once after creation, re-applied on every size change.
    qint32 CaptureChildLayout();
    void OnStageResized();

    void OnRegisterMenu();
    void OnSettingsMenu();
    void ShowAboutNotice();
    void ShowUpdateNotice();
    void OnExitMenu();
    void ToggleFullScreen();
    void OnMarqueeTick();
    // Takes the marquee's steps due after elapsedMs of its running (OnMarqueeTick each) and glides
    // the slogan between them; the marquee timer's ticks and the glide's frames call it.
    void advanceMarquee(qint64 elapsedMs);
    void OnViewBoardEnter();
    void OnViewBoardLeave();
    void OnViewBoardClicked();
    void OnRestartEnter();
    void OnRestartLeave();
    void OnCaptionDoubleClick();
    void OnCaptionRightClick();
    void OnCaptionButton(int number);
    // 1 left button released, 2 left double click, 3 right button released or context-menu key.
    void OnTrayEvent(int kind);

protected:
    StagePresentation(StageContext& context, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

    // In the middle of the primary screen.
    void centreOnScreen();
    // The tray icon with the tip "Jubilor", where the desktop has a tray.
    void showTrayIcon();
    void startMarquee();

    StageContext& ctx_;

private:
    void buildMenu();
    void connectHandlers(); // the presentation's handlers
    void setUpLegibleText();
    void connectTray();
    void fitMenuToStage();
    void popUpMenuAtCursor();
    void layOutAfterGeometryChange();

    Form form_;
    Timer* marqueeTimer_ = nullptr;     // 时钟3
    LabelEx* sloganLabel_ = nullptr;    // 标签EX_活动语
    LabelEx* restartLabel_ = nullptr;   // 标签EX_重新开始
    LabelEx* viewBoardLabel_ = nullptr; // 标签EX_查看榜单
    EditboxEx* board_ = nullptr;        // 编辑框EX_榜单
    QTimer* sloganFrames_ = nullptr;    // the slogan's glide between two marquee steps
    QElapsedTimer marqueeClock_;
    MarqueePace marqueePace_;
    bool sloganMoving_ = false; // the latest marquee step moved the slogan
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QSize layoutSize_; // the size the children were last laid out for
};
