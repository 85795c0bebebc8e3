#pragma once

#include "draw/DrawLog.h"
#include "draw/ParticipantRegister.h"
#include "kit/Form.h"
#include "kit/WindowEx.h"
#include "stage/MarqueePace.h"
#include "stage/StageContext.h"

#include <QElapsedTimer>

#include <array>
#include <optional>

class ButtonEx;
class ChoiceboxEx;
class EditboxEx;
class LabelEx;
class PictureEx;
class PhotoLoader;
class RadiobuttonsEx;
class Timer;
class QMenu;
class QAction;
class QSystemTrayIcon;
class QTimer;

// The 960 x 540 draw stage. Handlers are public so tests can drive them the way the
// window's events do.
class StageWindow : public WindowEx {
    Q_OBJECT
public:
    explicit StageWindow(StageContext& context, QWidget* parent = nullptr);
    ~StageWindow() override;

    // Builds the stage, runs its created handler and shows it.
    static StageWindow* Load(StageContext& context);

    // Created handler: layout capture, tune toggle, tray icon, idle tune, settings, marquee.
    void OnStageCreated();
    // Reads "setting.ini" and "中奖名单.txt" into the prize items, modes and components.
    void ReloadDrawSettings();
    // A settings save: reloads at once when no round is under way, otherwise once the round
    // has ended or the draw restarted, since a reload in mid-round would put the file's drawn
    // count and board, which lack the round's winners, in place of the stage's. The program's
    // events are told which, and when the save is taken.
    void ReloadWhenIdle();
    bool reloadPending() const { return reloadPending_; }

    // Draw start, rolling and pause.
    void OnItemRadio1Clicked() { selectItem(1); }
    void OnItemRadio2Clicked() { selectItem(2); }
    void OnItemRadio3Clicked() { selectItem(3); }
    void OnItemRadio4Clicked() { selectItem(4); }
    void OnItemRadio5Clicked() { selectItem(5); }
    void OnStartClicked();
    void OnRollTick();
    void ShowCurrentParticipant();
    void OnPauseClicked();
    void OnMuteIconClicked();
    void OnSoundIconClicked();

    // Timed reveal, winner pick and round end.
    void OnRevealTick();

    // Clears every mark, drawn count and the board, and brings back the idle look.
    void RestartDraw();

    // True while a draw rolls or reveals; the settings must wait until it is over.
    bool isDrawing() const;

    // Layout: recorded once after creation, re-applied on every size change.
    qint32 CaptureChildLayout();
    void OnStageResized();

    // Components, by role.
    RadiobuttonsEx* itemRadio(int item) const { return itemRadios_[item - 1]; }
    ChoiceboxEx* prizeBox(int item) const { return prizeBoxes_[item - 1]; }
    const Form& form() const { return form_; }
    const PhotoLoader* photoLoader() const { return photoLoader_; }
    QMenu* settingsMenu() const { return menu_; }

    // ---- Presentation: menus, slogan marquee, board view, full screen, tray (StagePresentation.cpp)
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
    QAction* menuItem(const QString& caption) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void selectItem(int item);
    void buildMenu();
    void connectHandlers();
    void setUpPresentation(); // connects the presentation's handlers, sets the text's look
    void setUpLegibleText();
    void connectTray();
    // The photo frame and the name line, by display mode, for the record under the cursor.
    enum class Showing { Rolling, Winner };
    void showParticipant(Showing showing);
    // Rolling: the name line changes with the photo, when the photo is ready. A winner: the name
    // at once, with the built-in photo until the winner's own is ready.
    void showPhoto(const QByteArray& name, const QByteArray& photoName, Showing showing);
    void onPhotoLoaded(const QByteArray& bytes, const QImage& image, const QByteArray& name);
    void fitMenuToStage();
    void popUpMenuAtCursor();
    void layOutAfterGeometryChange();
    void applyRevealRule(); // stops the reveal when 80 % of the register has won
    void revealWinner();
    // A file the stage could not write, and why (for the operator).
    struct UnsavedFile {
        QString path;
        QString why;
    };
    QList<UnsavedFile> endRound(int item);
    void stopForWantOfCandidates();
    void stopReveal(const QByteArray& why);
    void returnToIdle(int item);

    // Why the participants could not be read, for the operator.
    QByteArray readFailure() const;
    bool readDrawLog(QList<DrawLogEntry>& log);
    // Applies what the draw log holds beyond the files to the board and counts just read.
    void applyDrawLog();
    // Writes what is unsaved; the files that could not be written.
    QList<UnsavedFile> saveDraws();
    // Copies a board file that holds more than its title to its kept name; false, with the file
    // and why, when the copy could not be written.
    bool keepBoardBeforeRestart(UnsavedFile* notKept) const;
    void recoverInterruptedDraws();
    // The board file's text, up to its first zero byte.
    QByteArray readBoardFile(QString* why = nullptr) const;
    void appendToBoard(const QByteArray& lines);
    static QByteArray fileList(const QList<UnsavedFile>& files);
    static QByteArray reasons(const QList<UnsavedFile>& files);
    static QByteArray unsavedText(const QList<UnsavedFile>& files);
    // Tells the operator why "setting.ini" could not be read, when it could not.
    void reportUnreadableSettings();
    void playDrawTune();
    void setRadioCaption(int item);
    bool isIdle() const;
    void applyPendingReload();

    StageContext& ctx_;
    StageState& st_;
    ParticipantRegister participants_; // opened by every handler that reads it
    DrawLog drawLog_;
    Form form_;
    std::array<RadiobuttonsEx*, 5> itemRadios_{};
    std::array<ChoiceboxEx*, 5> prizeBoxes_{};
    Timer* rollTimer_ = nullptr;        // 时钟1
    Timer* revealTimer_ = nullptr;      // 时钟2
    Timer* marqueeTimer_ = nullptr;     // 时钟3
    LabelEx* statusLabel_ = nullptr;    // 标签EX_过度状态
    LabelEx* winnersList_ = nullptr;    // 标签EX_中奖名单
    LabelEx* displayLine_ = nullptr;    // 标签EX_显示
    LabelEx* nameLine_ = nullptr;       // 标签EX_幸运星
    LabelEx* sloganLabel_ = nullptr;    // 标签EX_活动语
    LabelEx* restartLabel_ = nullptr;   // 标签EX_重新开始
    LabelEx* viewBoardLabel_ = nullptr; // 标签EX_查看榜单
    QTimer* sloganFrames_ = nullptr;    // the slogan's glide between two marquee steps
    QElapsedTimer marqueeClock_;
    MarqueePace marqueePace_;
    bool sloganMoving_ = false;          // the latest marquee step moved the slogan
    PictureEx* photoFrame_ = nullptr;    // 图片框EX_照片
    PhotoLoader* photoLoader_ = nullptr; // the photos for the frame, read and decoded off this thread
    PictureEx* muteIcon_ = nullptr;      // 图片框EX_静音
    PictureEx* soundIcon_ = nullptr;     // 图片框EX_声音
    ButtonEx* startButton_ = nullptr;    // 按钮EX_开始
    ButtonEx* pauseButton_ = nullptr;    // 按钮EX_暂停
    EditboxEx* board_ = nullptr;         // 编辑框EX_榜单
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QSize layoutSize_; // the size the children were last laid out for
    // The last reload could not read the draw log, so the log must not be emptied.
    bool drawLogUnread_ = false;
    // The last reload could not read "中奖名单.txt", so it must not be overwritten.
    bool boardUnread_ = false;
    bool reloadPending_ = false;
    bool boardFilled_ = false; // 编辑框EX_榜单 holds the board, not the form's text
    // The board's last heading line, kept as the board grows so a round need not search the board.
    std::optional<QByteArray> boardHeading_;
};
