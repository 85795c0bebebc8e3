#pragma once

#include "stage/StagePresentation.h"

#include <array>

class ButtonEx;
class ChoiceboxEx;
class PictureEx;
class PhotoLoader;
class RadiobuttonsEx;

// The draw stage: the draw's controls and timers over the stage's presentation. Each handler asks
// the event's draw session and shows, plays and opens what the session tells. Handlers are public
// so tests can drive them the way the window's events do.
class StageWindow : public StagePresentation {
    Q_OBJECT
public:
    explicit StageWindow(StageContext& context, QWidget* parent = nullptr);
    ~StageWindow() override;

    // Builds the stage, runs its created handler and shows it.
    static StageWindow* load(StageContext& context);

    // Created handler: layout capture, tune toggle, tray icon, idle tune, settings, marquee.
    void OnStageCreated();
    // Reads "setting.ini" and "中奖名单.txt" into the prize items, modes and components.
    void ReloadDrawSettings();
    // A settings save: reloads at once when no round is under way, otherwise once the round
    // has ended or the draw restarted, since a reload in mid-round would put the file's drawn
    // count and board, which lack the round's winners, in place of the stage's. The program's
    // events are told which, and when the save is taken.
    void reloadWhenIdle();
    bool reloadPending() const { return reloadPending_; }

    // Draw start, rolling and pause.
    void OnItemRadio1Clicked() { session_.selectItem(1); }
    void OnItemRadio2Clicked() { session_.selectItem(2); }
    void OnItemRadio3Clicked() { session_.selectItem(3); }
    void OnItemRadio4Clicked() { session_.selectItem(4); }
    void OnItemRadio5Clicked() { session_.selectItem(5); }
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

    // Components, by role.
    RadiobuttonsEx* itemRadio(int item) const { return itemRadios_[item - 1]; }
    ChoiceboxEx* prizeBox(int item) const { return prizeBoxes_[item - 1]; }
    const PhotoLoader* photoLoader() const { return photoLoader_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    // What the session tells.
    void showReloadedSettings(const DrawSettings& settings, bool boardReplaced);
    void playCue(RevealCue cue);
    void showWinnerSoon();
    void showWinner(const QByteArray& boardLines);
    void showDrawEnded(int item);
    void showRestarted();
    // The photo frame and the name line, by display mode, for the record under the cursor.
    enum class Showing { Rolling, Winner };
    void showParticipant(Showing showing);
    // Rolling: the name line changes with the photo, when the photo is ready. A winner: the name
    // at once, with the built-in photo until the winner's own is ready.
    void showPhoto(const QByteArray& name, const QByteArray& photoName, Showing showing);
    void onPhotoLoaded(const QByteArray& bytes, const QImage& image, const QByteArray& name);
    void playDrawTune();
    void applyPendingReload();

    DrawSession& session_;
    std::array<RadiobuttonsEx*, 5> itemRadios_{};
    std::array<ChoiceboxEx*, 5> prizeBoxes_{};
    Timer* rollTimer_ = nullptr;         // 时钟1
    Timer* revealTimer_ = nullptr;       // 时钟2
    LabelEx* statusLabel_ = nullptr;     // 标签EX_过度状态
    LabelEx* winnersList_ = nullptr;     // 标签EX_中奖名单
    LabelEx* displayLine_ = nullptr;     // 标签EX_显示
    LabelEx* nameLine_ = nullptr;        // 标签EX_幸运星
    LabelEx* sloganLabel_ = nullptr;     // 标签EX_活动语
    PictureEx* photoFrame_ = nullptr;    // 图片框EX_照片
    PhotoLoader* photoLoader_ = nullptr; // the photos for the frame, read and decoded off this thread
    PictureEx* muteIcon_ = nullptr;      // 图片框EX_静音
    PictureEx* soundIcon_ = nullptr;     // 图片框EX_声音
    ButtonEx* startButton_ = nullptr;    // 按钮EX_开始
    ButtonEx* pauseButton_ = nullptr;    // 按钮EX_暂停
    EditboxEx* board_ = nullptr;         // 编辑框EX_榜单
    bool reloadPending_ = false;
    bool boardFilled_ = false; // 编辑框EX_榜单 holds the board, not the form's text
};
