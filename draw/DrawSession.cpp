#include "draw/DrawSession.h"

#include "common/GbkText.h"
#include "draw/BoardText.h"
#include "draw/WinnerPick.h"
#include "platform/Dialogs.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/Random.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// The rolling period used when the speed key is absent or not a positive number: the settings'
// default speed, so a draw never sits in a rolling state with no tick.
constexpr int kDefaultRollPeriodMs = 100;
constexpr int kTicksBeforePause = 15;

QByteArray fileList(const QList<UnsavedFile>& files)
{
    QStringList quoted;
    for (const UnsavedFile& f : files)
        quoted << u"“"_s + QFileInfo(f.path).fileName() + u"”"_s;
    return textToGbk(quoted.join(u"、"_s));
}

QByteArray reasons(const QList<UnsavedFile>& files)
{
    QStringList lines;
    for (const UnsavedFile& f : files)
        lines << f.why;
    return textToGbk(lines.join(u"\r\n"_s));
}

QByteArray unsavedText(const QList<UnsavedFile>& files)
{
    return gbk(u"无法保存文件") + fileList(files) +
           gbk(u"，结果仍显示在舞台上并已记入数据库，下一轮结束或下次启动时会再次保存。\r\n\r\n") +
           reasons(files);
}
} // namespace

DrawSession::DrawSession(const ProgramDir& dir, RecordDb& db, RandomSource& random, Dialogs& dialogs)
    : dir_(dir), participants_(db, dir), drawLog_(db), random_(random), dialogs_(dialogs)
{
}

QByteArray DrawSession::itemCaption(int item) const
{
    const PrizeItem& p = state_.prizeItems[item - 1];
    return " " + p.项目名称 + "(" + QByteArray::number(p.已抽名额) + "/" + QByteArray::number(p.名额) + ")";
}

// ---- Start-up and reload ---------------------------------------------------------------

void DrawSession::resumeAtStartUp()
{
    reloadDrawSettings();
    reportUnreadableSettings();
    recoverInterruptedDraws();
}

// An unreadable file reads as empty, which would show as five items with nothing to draw and
// no word of why.
void DrawSession::reportUnreadableSettings()
{
    if (!settingsUnread_.isEmpty())
        dialogs_.ShowMessageBox(gbk(u"无法读取“setting.ini”，奖项和抽奖设置没有载入：") +
                                    textToGbk(settingsUnread_) +
                                    gbk(u"\r\n\r\n在它能读取之前，设置和已抽名额都无法保存。请修复或移走该"
                                        u"文件后重新启动程序。"),
                                MsgStyle::Stop);
}

void DrawSession::reloadDrawSettings()
{
    const DrawSettings settings = DrawSettings::load(dir_.settingsFile(), &settingsUnread_);
    for (int k = 1; k <= 5; ++k)
        state_.prizeItems[k - 1] = settings.prizeItem(k);

    QString why;
    const QByteArray boardBefore = std::exchange(state_.board, readBoardFile(&why));
    boardUnread_ = !why.isEmpty();
    if (boardUnread_)
        dialogs_.ShowMessageBox(gbk(u"无法读取“中奖名单.txt”，榜单没有载入：") + textToGbk(why) +
                                    gbk(u"\r\n\r\n在它能读取之前，舞台不会改写这个文件，抽出的中奖人仍记"
                                        u"入数据库。请修复或移走该文件后重新启动程序。"),
                                MsgStyle::Stop);
    applyDrawLog();
    boardHeading_ = BoardText::lastHeading(state_.board);

    if (settings.noRepeat)
        state_.noRepeatMode = qint16(*settings.noRepeat);
    if (settings.display)
        state_.displayMode = qint16(*settings.display);
    emit settingsReloaded(settings, state_.board != boardBefore);
}

QByteArray DrawSession::readBoardFile(QString* why) const
{
    QByteArray board = ReadWholeFile(dir_.boardFile(), kBoardFileLimit, why);
    if (const qsizetype zero = board.indexOf('\0'); zero >= 0)
        board.truncate(zero);
    return board;
}

// ---- Start, rolling and pause -------------------------------------------------------------

void DrawSession::selectItem(int item) { state_.selectedItem = qint16(item); }

std::optional<int> DrawSession::beginDraw()
{
    // One draw at a time: a second one would reveal winners beside the first.
    if (isDrawing()) {
        dialogs_.ShowMessageBox(gbk(u"本轮抽奖还没有结束，请等本轮揭晓完毕后再开始。"),
                                MsgStyle::Information);
        return std::nullopt;
    }
    if (state_.selectedItem <= 0) {
        dialogs_.ShowMessageBox(gbk(u"请选择抽奖项目。"), MsgStyle::Information);
        return std::nullopt;
    }
    // A register that exists but cannot be read is not an empty one: say what is wrong.
    const std::optional<int> records = participants_.openAndCount();
    if (!records) {
        dialogs_.ShowMessageBox(textToGbk(participants_.errorString()), MsgStyle::Stop);
        participants_.closeRegister();
        return std::nullopt;
    }
    if (*records == 0) {
        dialogs_.ShowMessageBox(gbk(u"参选人为空，请先添加参选人并设置抽奖参数。"), MsgStyle::Information);
        participants_.closeRegister();
        return std::nullopt;
    }
    const PrizeItem& item = state_.prizeItems[state_.selectedItem - 1];
    // A drawn count above the quota (the quota lowered after draws) is finished as well.
    if (item.已抽名额 >= qint32(item.名额)) {
        dialogs_.ShowMessageBox(gbk(u"该奖项已抽奖完毕！"), MsgStyle::Information);
        return std::nullopt;
    }
    state_.phase = DrawPhase::Rolling;
    state_.roundWinners = BoardText::listCaption();
    // Counted from here, so Pause comes at the 15th tick even after a round that was cut short.
    state_.roundCounter = 0;
    const int period = DrawSettings::load(dir_.settingsFile()).rollPeriodMs;
    return period > 0 ? period : kDefaultRollPeriodMs;
}

bool DrawSession::rollTick()
{
    participants_.openRegister();
    random_.RandomSeed();
    participants_.goTo(random_.RandomInRange(1, participants_.count()));
    return ++state_.roundCounter == kTicksBeforePause;
}

std::optional<ParticipantOnShow> DrawSession::participantOnShow() const
{
    using enum ParticipantField;
    switch (DisplayMode(state_.displayMode)) {
    case DisplayMode::Name: {
        const QByteArray name = participants_.field(姓名);
        return ParticipantOnShow{name, name, std::nullopt};
    }
    case DisplayMode::Photo: {
        const QByteArray name = participants_.field(姓名);
        return ParticipantOnShow{std::nullopt, name, participants_.field(照片)};
    }
    case DisplayMode::Remark: {
        const QByteArray remark = participants_.field(备注);
        return ParticipantOnShow{remark, participants_.field(姓名), std::nullopt};
    }
    }
    return std::nullopt;
}

void DrawSession::pauseRolling()
{
    state_.phase = DrawPhase::Revealing;
    state_.roundCounter = 0;
    state_.revealCountdown = 4;
}

// ---- Timed reveal, winner pick and round end ----------------------------------------------

void DrawSession::revealTick()
{
    switch (--state_.revealCountdown) {
    case 3:
        emit cueDue(RevealCue::Countdown);
        break;
    case 2:
        emit winnerSoon();
        break;
    case 1:
        applyRevealRule();
        break;
    case 0:
        revealWinner();
        break;
    default:
        break;
    }
}

QByteArray DrawSession::readFailure() const
{
    return gbk(u"读取参选人数据库失败：") + textToGbk(participants_.errorString());
}

void DrawSession::applyRevealRule()
{
    // No database file counts as no participants, which the rule stops; a file that cannot be
    // read is no lack of people.
    const std::optional<int> records = participants_.openAndCount();
    if (!records) {
        stopReveal(readFailure());
        return;
    }
    qint64 drawn = 0;
    for (const PrizeItem& p : state_.prizeItems)
        drawn += p.已抽名额;
    // drawn >= 0.8 * records, in whole numbers
    if (5 * drawn >= 4 * qint64(*records))
        stopForWantOfCandidates();
}

void DrawSession::stopForWantOfCandidates()
{
    // The round ends with the winners it has, saved as at any round end, and Start comes back:
    // participants added now let the event go on, as the box advises.
    QList<UnsavedFile> unsaved;
    if (state_.roundCounter > 0)
        unsaved = endRound(state_.selectedItem);
    else
        returnToIdle(state_.selectedItem);
    if (!unsaved.isEmpty())
        dialogs_.ShowMessageBox(unsavedText(unsaved), MsgStyle::Stop);
    const int answer =
        dialogs_.ShowMessageBox(gbk(u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"),
                                MsgStyle::Information | MsgStyle::YesNo);
    if (answer == MsgAnswer::Yes)
        emit moreParticipantsWanted();
    participants_.closeRegister();
}

void DrawSession::revealWinner()
{
    const int k = state_.selectedItem;
    PrizeItem& item = state_.prizeItems[k - 1];

    state_.revealCountdown = 5;
    ++state_.roundCounter;
    emit cueDue(RevealCue::Winner);
    const bool open = participants_.openRegister();
    const auto nobodyDrawn = [this](const QByteArray& why) {
        --state_.roundCounter;
        stopReveal(why);
    };
    if (!open && participants_.fileExists())
        return nobodyDrawn(readFailure());
    if (open && state_.noRepeatMode == qint16(NoRepeatMode::WithinItem) && item.已抽名额 == 0 &&
        !participants_.unmarkAll())
        return nobodyDrawn(gbk(u"无法清除中奖标记：") + textToGbk(participants_.errorString()));

    switch (pickWinner(participants_, random_)) {
    case PickResult::Picked:
        break;
    case PickResult::NobodyEligible:
        --state_.roundCounter;
        stopForWantOfCandidates();
        return;
    case PickResult::ReadFailed:
        return nobodyDrawn(readFailure());
    }
    bool read = true;
    const QByteArray winner = participants_.field(ParticipantField::姓名, &read);
    if (!read)
        return nobodyDrawn(readFailure());

    QByteArray lines;
    if (state_.roundCounter == 1 && boardHeading_ != item.项目名称)
        lines += BoardText::headingLine(item.项目名称);
    lines += BoardText::winnerLine(item.已抽名额 + 1, winner);
    const DrawLogEntry entry{k, item.已抽名额 + 1, lines};
    // The mark and its log entry are committed before the winner is told: a winner on screen is a
    // winner on disk, and on the board after any crash. A commit whose last sync failed is reported
    // as failed yet stands; the log tells which it was.
    if (!drawLog_.markWinner(entry)) {
        const QByteArray why = textToGbk(drawLog_.errorString());
        QList<DrawLogEntry> log;
        if (!drawLog_.readEntries(log) || log.isEmpty() || log.last() != entry)
            return nobodyDrawn(gbk(u"无法记录中奖人，这位参选人没有中奖：") + why);
    }
    item.已抽名额 = entry.drawn;
    state_.unsaved.counts[k - 1] = true;
    state_.unsaved.board = true;
    state_.lastWinner = winner;
    state_.roundWinners += BoardText::listLine(winner);
    appendToBoard(lines);
    emit winnerDrawn(lines);

    if (state_.roundCounter == item.单次名额 || item.已抽名额 >= qint32(item.名额)) {
        const QList<UnsavedFile> unsaved = endRound(k);
        // Told last, once the draw is over: the results stay on screen and in memory.
        if (!unsaved.isEmpty())
            dialogs_.ShowMessageBox(unsavedText(unsaved), MsgStyle::Stop);
    }
}

void DrawSession::appendToBoard(const QByteArray& lines)
{
    state_.board += lines;
    if (std::optional<QByteArray> heading = BoardText::lastHeading(lines))
        boardHeading_ = std::move(heading);
}

void DrawSession::returnToIdle(int k)
{
    state_.phase = DrawPhase::Idle;
    state_.roundCounter = 0;
    emit drawEnded(k);
}

QList<UnsavedFile> DrawSession::endRound(int k)
{
    const PrizeItem& item = state_.prizeItems[k - 1];
    const qint64 sinceSaved = qint64(item.已抽名额) - DrawSettings::load(dir_.settingsFile()).drawnCount(k);
    state_.roundWinners += BoardText::closingLine(k, item.项目名称, state_.lastWinner, sinceSaved);
    returnToIdle(k);
    // Logged before the files are written: should their writing fail, the next start can tell
    // that the round had ended.
    if (participants_.isOpen())
        drawLog_.appendEntry(DrawLogEntry{-k, item.已抽名额, {}});
    const QList<UnsavedFile> unsaved = saveDraws();
    if (item.已抽名额 < qint32(item.名额))
        state_.lastRoundItem = qint16(k);
    return unsaved;
}

// The register cannot be read, or a mark was not written: the round ends with the winners it has,
// and Start comes back.
void DrawSession::stopReveal(const QByteArray& why)
{
    const int k = state_.selectedItem;
    QByteArray text = why + "\r\n\r\n";
    if (state_.roundCounter > 0) {
        const QList<UnsavedFile> unsaved = endRound(k);
        text += unsaved.isEmpty() ? gbk(u"本轮抽奖已结束，此前揭晓的中奖人已保存。")
                                  : gbk(u"本轮抽奖已结束。") + unsavedText(unsaved);
    } else {
        returnToIdle(k);
        text += gbk(u"本轮抽奖已结束，没有人中奖。");
    }
    dialogs_.ShowMessageBox(text, MsgStyle::Stop);
}

// ---- What is not yet saved ----------------------------------------------------------------

bool DrawSession::readDrawLog(QList<DrawLogEntry>& log)
{
    const bool wasOpen = participants_.isOpen();
    const bool read = participants_.openRegister() ? drawLog_.readEntries(log) : !participants_.fileExists();
    if (!wasOpen)
        participants_.closeRegister();
    return read;
}

void DrawSession::applyDrawLog()
{
    QList<DrawLogEntry> log;
    drawLogUnread_ = !readDrawLog(log);
    if (drawLogUnread_)
        dialogs_.ShowMessageBox(gbk(u"无法读取数据库中尚未保存的中奖记录，中奖名单和已抽名额可能不完整：") +
                                    textToGbk(participants_.errorString()),
                                MsgStyle::Stop);
    // Without a database a restart is remembered here alone.
    if (state_.unsaved.restart && (log.isEmpty() || log.first().item != 0))
        log.prepend(DrawLogEntry{});
    state_.unsaved.merge(replayDrawLog(log, state_.board, state_.prizeItems));
}

QList<UnsavedFile> DrawSession::saveDraws()
{
    UnsavedDraws& unsaved = state_.unsaved;
    const QString ini = dir_.settingsFile();
    QString settingsProblem;
    if (unsaved.restart)
        DrawSettings::deleteDrawnCounts(ini, &settingsProblem);
    for (int k = 1; k <= 5; ++k) {
        QString why;
        if (unsaved.counts[k - 1] &&
            !DrawSettings::writeDrawnCount(ini, k, state_.prizeItems[k - 1].已抽名额, &why) &&
            settingsProblem.isEmpty())
            settingsProblem = why;
    }
    // A board file that could not be read is kept: the board here lacks what it holds. The board
    // a restart replaces is kept beside it first.
    QList<UnsavedFile> failed;
    if (!settingsProblem.isEmpty())
        failed.append({ini, settingsProblem});
    if (unsaved.board || unsaved.restart) {
        UnsavedFile notKept;
        QString boardProblem;
        if (boardUnread_)
            boardProblem = u"“中奖名单.txt”在载入时无法读取，为免丢失其中的内容，没有改写它。"_s;
        else if (unsaved.restart && !keepBoardBeforeRestart(&notKept))
            failed.append(notKept);
        else
            WriteWholeFile(dir_.boardFile(), state_.board, &boardProblem);
        if (!boardProblem.isEmpty())
            failed.append({dir_.boardFile(), boardProblem});
    }
    if (failed.isEmpty()) {
        // Everything is in the files now. A log that stays behind is harmless: played again
        // at the next start it changes nothing.
        const bool wasOpen = participants_.isOpen();
        if (!drawLogUnread_ && participants_.openRegister())
            drawLog_.forgetEntries();
        if (!wasOpen)
            participants_.closeRegister();
        unsaved = {};
    }
    return failed;
}

bool DrawSession::keepBoardBeforeRestart(UnsavedFile* notKept) const
{
    QString why;
    const QByteArray old = ReadWholeFile(dir_.boardFile(), kBoardFileLimit, &why);
    if (!why.isEmpty()) {
        // Unreadable now: not to be replaced either.
        *notKept = {dir_.boardFile(), why};
        return false;
    }
    if (old.isEmpty() || old == BoardText::title())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    for (int number = 1;; ++number) {
        const QString kept = dir_.keptBoardFile(now, number);
        if (!QFileInfo::exists(kept)) {
            if (WriteWholeFile(kept, old, &why))
                return true;
            *notKept = {kept, why + u"，所以“中奖名单.txt”没有被替换。"_s};
            return false;
        }
        if (ReadWholeFile(kept, kBoardFileLimit) == old)
            return true;
    }
}

// Winners shown before the program was ended in the middle of a round (or before the stage was
// closed) are in the draw log, and the reload has put them on the board and into the counts:
// they are saved now, and the operator is told once.
void DrawSession::recoverInterruptedDraws()
{
    const UnsavedDraws unsaved = state_.unsaved;
    if (!unsaved.any())
        return;
    const DrawSettings settings = DrawSettings::load(dir_.settingsFile());
    bool filesBehind = readBoardFile() != state_.board;
    for (int k = 1; k <= 5; ++k) {
        const QByteArray& stored = settings.drawn[k - 1];
        if ((unsaved.counts[k - 1] && stored != QByteArray::number(state_.prizeItems[k - 1].已抽名额)) ||
            (unsaved.restart && !unsaved.counts[k - 1] && !stored.isEmpty()))
            filesBehind = true;
    }

    const QList<UnsavedFile> failed = saveDraws();
    if (!failed.isEmpty()) {
        dialogs_.ShowMessageBox((unsaved.roundEnded ? gbk(u"上次抽奖的一轮已经结束，但结果没能保存。")
                                                    : gbk(u"上次抽奖没有正常结束，其中的结果还没有保存。")) +
                                    unsavedText(failed),
                                MsgStyle::Stop);
    } else if (filesBehind) {
        const bool winners =
            std::any_of(unsaved.counts.cbegin(), unsaved.counts.cend(), [](bool c) { return c; });
        QByteArray what = gbk(u"上次的“重新开始”没有完成，现已完成。");
        if (winners && unsaved.roundEnded)
            what = gbk(
                u"上次抽奖的一轮已经结束，但结果没能保存，现已补记到“中奖名单.txt”和各奖项的已抽名额中。");
        else if (winners)
            what =
                gbk(u"上次抽奖在本轮结束前中断，已揭晓的中奖人已补记到“中奖名单.txt”和各奖项的已抽名额中。");
        dialogs_.ShowMessageBox(what, MsgStyle::Information);
    }
}

// ---- Restart ------------------------------------------------------------------------------

bool DrawSession::restartDraws()
{
    // The marks go first, with a restart entry in the draw log, so a restart cut off at any
    // point is finished at the next start.
    const bool open = participants_.openRegister();
    bool cleared = open || !participants_.fileExists();
    QByteArray why = textToGbk(participants_.errorString());
    if (open && !drawLog_.restart()) {
        why = textToGbk(drawLog_.errorString());
        // A commit whose last sync failed is reported as failed yet stands: a log that holds the
        // restart alone says that every mark is clear.
        QList<DrawLogEntry> log;
        cleared = drawLog_.readEntries(log) && log == QList<DrawLogEntry>{DrawLogEntry{}};
    }
    participants_.closeRegister();
    if (!cleared) {
        dialogs_.ShowMessageBox(gbk(u"无法重新开始，中奖标记没有清除：") + why, MsgStyle::Stop);
        return false;
    }
    state_.unsaved.restart = true;

    // The reload reads the files and plays the restart over them: counts 0, the board its title.
    reloadDrawSettings();
    state_.roundWinners = BoardText::listCaption();
    const QList<UnsavedFile> unsaved = saveDraws();
    emit drawsRestarted();
    if (!unsaved.isEmpty())
        dialogs_.ShowMessageBox(
            gbk(u"“重新开始”没有完成：无法保存文件") + fileList(unsaved) +
                gbk(u"。中奖标记已清除；请排除下面的问题后再按一次“重新开始”，下次启动时也会补做。\r\n\r\n") +
                reasons(unsaved),
            MsgStyle::Stop);
    return true;
}
