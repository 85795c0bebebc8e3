#pragma once

#include "common/ProgramDir.h"
#include "draw/DrawLog.h"
#include "draw/DrawSettings.h"
#include "draw/DrawState.h"
#include "draw/ParticipantRegister.h"

#include <QObject>

#include <optional>

class Dialogs;
class RandomSource;
class RecordDb;

// The two cues of the reveal.
enum class RevealCue {
    Countdown, // three ticks before each winner
    Winner,    // as the winner is drawn
};

// What the stage shows of one participant by the display mode. A line given no text is left as it
// is; in photo mode the name line changes together with the photo.
struct ParticipantOnShow {
    std::optional<QByteArray> displayLine; // 标签EX_显示
    QByteArray nameLine;                   // 标签EX_幸运星
    std::optional<QByteArray> photoName;   // the 照片 whose file the photo frame shows
};

// The event's draws without their widgets: the state every handler shares, the start checks, the
// rolling pick, the timed reveal, the round end and its save, the restart and what a start-up
// finds left over. It asks the operator through the dialogs it is given. The stage listens to its
// signals, each emitted at the moment of the change it tells, and shows, plays and opens what they
// say: the boxes, the sounds and the screen keep the order of the draw.
class DrawSession : public QObject {
    Q_OBJECT
public:
    DrawSession(const ProgramDir& dir, RecordDb& db, RandomSource& random, Dialogs& dialogs);

    DrawState& drawState() { return state_; }
    const DrawState& drawState() const { return state_; }
    // From Start until the round has ended or stopped; a restart leaves a draw under way running.
    bool isDrawing() const { return state_.phase != DrawPhase::Idle; }
    bool isRevealing() const { return state_.phase == DrawPhase::Revealing; }

    // Start-up: the files read as a reload reads them, an unreadable "setting.ini" told, and what an
    // ended program left in the draw log saved.
    void resumeAtStartUp();
    // Reads "setting.ini" and "中奖名单.txt" into the prize items, the modes and the board, and
    // brings the board and the counts up to the draw log.
    void reloadDrawSettings();

    void selectItem(int item);
    // Start: an item chosen, the register readable and not empty, the item's quota not reached and
    // no draw under way. The rolling period in milliseconds, or nothing when refused (the operator
    // has been told why).
    std::optional<int> beginDraw();
    // A participant at random under the cursor, winners included. True at the tick after which
    // Pause is offered.
    bool rollTick();
    // The participant under the cursor as the display mode shows them; nothing outside the modes.
    std::optional<ParticipantOnShow> participantOnShow() const;
    void pauseRolling();
    // One second of the reveal: the cue, "读取中…", the 80 % rule, then the winner and, when the
    // round is complete, its end.
    void revealTick();
    // "重新开始": every mark, drawn count and the board cleared and saved, the board it replaces
    // kept beside it. A draw under way goes on. False, with the operator told, when the marks could
    // not be cleared; nothing has changed then.
    bool restartDraws();

    // Item k's caption on its radio: " 项目名称(已抽名额/名额)".
    QByteArray itemCaption(int item) const;

signals:
    // The files have been read in; the board is a new one unless it reads as before.
    void settingsReloaded(const DrawSettings& settings, bool boardReplaced);
    void cueDue(RevealCue cue);
    // Two ticks before a winner: the display reads "读取中…".
    void winnerSoon();
    // A winner is marked and logged, counted, on the round's list and on the board (boardLines are
    // what was added there); the cursor is on them.
    void winnerDrawn(const QByteArray& boardLines);
    // The draw of the item is over, its round ended or stopped: Start comes back.
    void drawEnded(int item);
    // The restart is done and saved as far as it could be.
    void drawsRestarted();
    // The operator asked for the register, to add participants.
    void moreParticipantsWanted();

private:
    void reportUnreadableSettings();
    void recoverInterruptedDraws();
    void applyRevealRule();
    void revealWinner();
    void stopForWantOfCandidates();
    // The reveal cannot go on: the round ends with the winners it has.
    void stopReveal(const QByteArray& why);
    void returnToIdle(int item);
    QList<UnsavedFile> endRound(int item);
    void appendToBoard(const QByteArray& lines);
    // Why the participants could not be read, for the operator.
    QByteArray readFailure() const;
    bool readDrawLog(QList<DrawLogEntry>& log);
    // Applies what the draw log holds beyond the files to the board and counts just read.
    void applyDrawLog();
    // Writes what is unsaved; the files that could not be written.
    QList<UnsavedFile> saveDraws();
    // Copies a board file that holds more than its title to its kept name; false, with the file and
    // why, when the copy could not be written.
    bool keepBoardBeforeRestart(UnsavedFile* notKept) const;
    // The board file's text, up to its first zero byte.
    QByteArray readBoardFile(QString* why = nullptr) const;

    const ProgramDir dir_;
    ParticipantRegister participants_; // opened by every operation that reads it
    DrawLog drawLog_;
    RandomSource& random_;
    Dialogs& dialogs_;
    DrawState state_;
    // The board's last heading line, kept as the board grows so a round need not search the board.
    std::optional<QByteArray> boardHeading_;
    // The last reload could not read the draw log, so the log must not be emptied.
    bool drawLogUnread_ = false;
    // The last reload could not read "中奖名单.txt", so it must not be overwritten.
    bool boardUnread_ = false;
    // Why the last reload could not read "setting.ini"; empty when it could.
    QString settingsUnread_;
};
