/*
 * Builds the draw stage over its presentation and runs the draw through the DrawSession. The
 * constructor looks up the form's controls by their form names, gives them their skin and wires
 * controls, timers, the photo loader and the session's signals to handlers. Start, the roll
 * timer's ticks, Pause and the reveal timer's ticks each call into the session, which answers
 * through signals that the show handlers turn into captions, visibility and sound. Draw facts are
 * read back through drawState() rather than kept here. A settings save is taken at once or held in
 * reloadPending_ until a reveal tick or a restart finds no draw under way.
 */
#include "stage/StageWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/Timer.h"
#include "platform/PhotoCache.h"
#include "platform/PhotoLoader.h"
#include "platform/Sound.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace {
// Period of the reveal timer once Pause is clicked: one reveal tick each second.
constexpr int kRevealPeriodMs = 1000;
} // namespace

StageWindow::StageWindow(StageContext& context, QWidget* parent)
    : StagePresentation(context, parent), session_(context.session)
{
    const Form& f = form();
    // Form names number the items 1 to 5, while the arrays run 0 to 4, so item k is stored at k -
    // 1, the same mapping itemRadio and prizeBox use.
    for (int k = 1; k <= 5; ++k) {
        itemRadios_[k - 1] = f.get<RadiobuttonsEx>(u"单选框EX"_s + QString::number(k));
        prizeBoxes_[k - 1] = f.get<ChoiceboxEx>(u"选择框EX"_s + QString::number(k));
    }
    rollTimer_ = f.get<Timer>(u"时钟1"_s);
    revealTimer_ = f.get<Timer>(u"时钟2"_s);
    statusLabel_ = f.get<LabelEx>(u"标签EX_过度状态"_s);
    winnersList_ = f.get<LabelEx>(u"标签EX_中奖名单"_s);
    displayLine_ = f.get<LabelEx>(u"标签EX_显示"_s);
    nameLine_ = f.get<LabelEx>(u"标签EX_幸运星"_s);
    sloganLabel_ = f.get<LabelEx>(u"标签EX_活动语"_s);
    photoFrame_ = f.get<PictureEx>(u"图片框EX_照片"_s);
    muteIcon_ = f.get<PictureEx>(u"图片框EX_静音"_s);
    soundIcon_ = f.get<PictureEx>(u"图片框EX_声音"_s);
    startButton_ = f.get<ButtonEx>(u"按钮EX_开始"_s);
    pauseButton_ = f.get<ButtonEx>(u"按钮EX_暂停"_s);
    board_ = f.get<EditboxEx>(u"编辑框EX_榜单"_s);
    // The loader gets the cache pointer even when it is null; only the folder preparation is
    // skipped then.
    photoLoader_ = new PhotoLoader(ctx_.photoCache, this);
    if (ctx_.photoCache)
        ctx_.photoCache->prepareFolder(ctx_.dir.photosDir());

    // The skin: pictures the form holds at load.
    photoFrame_->setPicture(Media::defaultPhoto());
    muteIcon_->setPicture(Media::muteIcon());
    soundIcon_->setPicture(Media::soundIcon());
    startButton_->setFaces(Media::startFaces());
    pauseButton_->setFaces(Media::pauseFaces());
    // A round of 25 winners and its closing line are read together, from afar.
    winnersList_->setTextLayout(LabelEx::TextLayout::List);
    nameLine_->setTextLayout(LabelEx::TextLayout::OneLine);
    board_->setReadOnly(true);

    // Must follow every lookup above, since each connection goes through those pointers.
    connectHandlers();
    // Last: it is decoded while the rest is built.
    setBackground(Media::stageBackground());
}

StageWindow::~StageWindow() = default;

StageWindow* StageWindow::load(StageContext& context)
{
    // The created handler runs before show(), so the layout capture, tray icon, music and session
    // resume all happen on the window as built.
    auto* stage = new StageWindow(context);
    stage->centreOnScreen();
    stage->OnStageCreated();
    stage->show();
    return stage;
}

void StageWindow::connectHandlers()
{
    // Entry k connects radio k + 1 to the handler that selects item k + 1.
    const std::array<void (StageWindow::*)(), 5> radioHandlers{
        &StageWindow::OnItemRadio1Clicked, &StageWindow::OnItemRadio2Clicked,
        &StageWindow::OnItemRadio3Clicked, &StageWindow::OnItemRadio4Clicked,
        &StageWindow::OnItemRadio5Clicked};
    for (int k = 0; k < 5; ++k)
        connect(itemRadios_[k], &RadiobuttonsEx::clicked, this, radioHandlers[k]);
    connect(startButton_, &ButtonEx::clicked, this, &StageWindow::OnStartClicked);
    connect(pauseButton_, &ButtonEx::clicked, this, &StageWindow::OnPauseClicked);
    connect(rollTimer_, &Timer::tick, this, &StageWindow::OnRollTick);
    connect(revealTimer_, &Timer::tick, this, &StageWindow::OnRevealTick);
    connect(muteIcon_, &PictureEx::leftButtonDown, this, &StageWindow::OnMuteIconClicked);
    connect(soundIcon_, &PictureEx::leftButtonDown, this, &StageWindow::OnSoundIconClicked);
    connect(form().get<LabelEx>(u"标签EX_重新开始"_s), &LabelEx::leftButtonDown, this,
            &StageWindow::RestartDraw);
    connect(photoLoader_, &PhotoLoader::loaded, this, &StageWindow::onPhotoLoaded);
    // Disconnected in closeEvent with the same member pointer, so a closed stage stops taking
    // saves.
    connect(&ctx_.events, &ProgramEvents::settingsSaved, this, &StageWindow::reloadWhenIdle);

    connect(&session_, &DrawSession::settingsReloaded, this, &StageWindow::showReloadedSettings);
    connect(&session_, &DrawSession::cueDue, this, &StageWindow::playCue);
    connect(&session_, &DrawSession::winnerSoon, this, &StageWindow::showWinnerSoon);
    connect(&session_, &DrawSession::winnerDrawn, this, &StageWindow::showWinner);
    connect(&session_, &DrawSession::drawEnded, this, &StageWindow::showDrawEnded);
    connect(&session_, &DrawSession::drawsRestarted, this, &StageWindow::showRestarted);
    connect(&session_, &DrawSession::moreParticipantsWanted, this, &StageWindow::OnRegisterMenu);
}

// ---- Start-up and settings ------------------------------------------------------------

void StageWindow::OnStageCreated()
{
    // The count lands in the shared state. Resetting tuneToggle to 0 means the first Start flips
    // it to 1 and plays drawTuneA.
    ctx_.state.childLayout.count = CaptureChildLayout();
    ctx_.state.tuneToggle = 0;
    showTrayIcon();
    ctx_.sound.Mp3Play(-1, ctx_.dir.backMusicFile());
    // The session's signals are already connected here, so whatever it reports while resuming
    // reaches the show handlers.
    session_.resumeAtStartUp();
    startMarquee();
}

void StageWindow::ReloadDrawSettings() { session_.reloadDrawSettings(); }

void StageWindow::showReloadedSettings(const DrawSettings& settings, bool boardReplaced)
{
    const DrawState& draw = session_.drawState();
    sloganLabel_->setCaption(settings.slogan);
    // A board near its limit takes a while to lay out: one the box already holds is left as it is.
    if (!boardFilled_ || boardReplaced)
        board_->setText(draw.board);
    boardFilled_ = true;

    for (int k = 1; k <= 5; ++k) {
        const PrizeItem& p = draw.prizeItems[k - 1];
        itemRadio(k)->setCaption(session_.itemCaption(k));
        prizeBox(k)->setCaption(" " + p.奖品);
        // Checked when the item's quota is used up, e.g. 名额 3 with 已抽名额 3; with 2 drawn it stays
        // unchecked.
        prizeBox(k)->setChecked(qint32(p.名额) == p.已抽名额);
    }
    // With no display mode in the settings, the three display widgets keep their current
    // visibility.
    if (settings.display) {
        const bool photo = *settings.display == DisplayMode::Photo;
        displayLine_->setVisible(!photo);
        photoFrame_->setVisible(photo);
        nameLine_->setVisible(photo);
    }
}

void StageWindow::reloadWhenIdle()
{
    // Set before the attempt so applyPendingReload can clear it. Still set afterwards means a draw
    // is under way, and the deferral is announced; otherwise applyPendingReload has already
    // announced settingsTaken.
    reloadPending_ = true;
    applyPendingReload();
    if (reloadPending_)
        emit ctx_.events.settingsDeferred();
}

// Winners the reload must not lose are replayed from the draw log, so a draw under way is all it
// waits for.
void StageWindow::applyPendingReload()
{
    if (!reloadPending_ || session_.isDrawing())
        return;
    reloadPending_ = false;
    ReloadDrawSettings();
    emit ctx_.events.settingsTaken();
}

// A closed stage only waits to be deleted; the next stage loaded reads the files.
void StageWindow::closeEvent(QCloseEvent* event)
{
    WindowEx::closeEvent(event);
    if (!event->isAccepted())
        return;
    disconnect(&ctx_.events, &ProgramEvents::settingsSaved, this, &StageWindow::reloadWhenIdle);
    // Drops every session signal to this window, so a closed stage no longer reacts while the
    // shared session goes on.
    disconnect(&session_, nullptr, this, nullptr);
}

// ---- Draw start, rolling and pause --------------------------------------------------

void StageWindow::playDrawTune()
{
    // tuneToggle 1 plays drawTuneA and 0 plays drawTuneB; OnStartClicked flips it first, so
    // successive rounds alternate.
    ctx_.sound.PlayWavBytes(ctx_.state.tuneToggle == 1 ? Media::drawTuneA() : Media::drawTuneB(), true);
}

void StageWindow::OnStartClicked()
{
    // The session returns the roll period, or nothing when it refuses the Start; a refused Start
    // leaves the screen untouched.
    const std::optional<int> period = session_.beginDraw();
    if (!period)
        return;
    const int k = session_.drawState().selectedItem;
    prizeBox(k)->setChecked(true);
    for (int other = 1; other <= 5; ++other)
        if (other != k)
            itemRadio(other)->setEnabled(false);

    ctx_.sound.StopAllSound();
    statusLabel_->setVisible(true);
    statusLabel_->setCaption(gbk(u"正在\r\n抽奖"));
    startButton_->setVisible(false);
    winnersList_->setCaption(session_.drawState().roundWinners);
    winnersList_->setVisible(false);
    ctx_.state.tuneToggle = 1 - ctx_.state.tuneToggle;
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    playDrawTune();
    // A nonzero period starts the rolling. Pause sets it back to 0, and the mute and sound icons
    // read it to tell rolling from idle.
    rollTimer_->setPeriod(*period);
}

void StageWindow::OnRollTick()
{
    // The participant is shown on every tick; the Pause button replaces the status label only on
    // the tick the session says Pause is due.
    const bool pauseDue = session_.rollTick();
    ShowCurrentParticipant();
    if (pauseDue) {
        statusLabel_->setVisible(false);
        pauseButton_->setVisible(true);
    }
}

void StageWindow::ShowCurrentParticipant() { showParticipant(Showing::Rolling); }

void StageWindow::showParticipant(Showing showing)
{
    const std::optional<ParticipantOnShow> shown = session_.participantOnShow();
    if (!shown || !shown->photoName)
        photoLoader_->cancel(); // a photo of an earlier tick must not bring its name back
    if (!shown)
        return;
    // With a photo, the name line is set through showPhoto and, while rolling, only when the photo
    // arrives.
    if (shown->photoName)
        return showPhoto(shown->nameLine, *shown->photoName, showing);
    if (shown->displayLine)
        displayLine_->setCaption(*shown->displayLine);
    nameLine_->setCaption(shown->nameLine);
}

void StageWindow::showPhoto(const QByteArray& name, const QByteArray& photoName, Showing showing)
{
    // A winner's name must not wait for a photo, so the earlier request is dropped and the
    // built-in photo stands in until the winner's arrives.
    if (showing == Showing::Winner) {
        photoLoader_->cancel();
        photoFrame_->setPicture(Media::defaultPhoto());
        nameLine_->setCaption(name);
    }
    const std::optional<QString> path = ctx_.dir.photoPath(photoName);
    // An unresolved path is requested as an empty string. The name goes along with the request and
    // comes back with the loaded image, so the caption always matches the photo it arrived with.
    photoLoader_->request(path.value_or(QString()), photoFrame_->size(), name);
}

void StageWindow::onPhotoLoaded(const QByteArray& bytes, const QImage& image, const QByteArray& name)
{
    photoFrame_->setDecoded(bytes, image);
    nameLine_->setCaption(name);
}

void StageWindow::OnPauseClicked()
{
    // The roll timer stops before the session pauses, so no roll tick can fall between pausing and
    // the reveal.
    rollTimer_->setPeriod(0);
    session_.pauseRolling();
    ctx_.sound.StopAllSound();
    pauseButton_->setVisible(false);
    statusLabel_->setVisible(true);
    statusLabel_->setCaption(gbk(u"即将\r\n揭晓"));
    photoLoader_->cancel();
    photoFrame_->setPicture(Media::defaultPhoto());
    nameLine_->setCaption(gbk(u"读取中…"));
    displayLine_->setCaption(gbk(u"读取中…"));
    revealTimer_->setPeriod(kRevealPeriodMs);
}

void StageWindow::OnMuteIconClicked()
{
    // With no roll running only the background MP3 is paused, for Mp3Resume to continue; while
    // rolling the draw tune is stopped, and the sound icon plays it again.
    if (rollTimer_->period() <= 0)
        ctx_.sound.Mp3Pause();
    else
        ctx_.sound.StopAllSound();
    muteIcon_->setVisible(false);
    soundIcon_->setVisible(true);
}

void StageWindow::OnSoundIconClicked()
{
    if (rollTimer_->period() <= 0)
        ctx_.sound.Mp3Resume();
    else
        playDrawTune();
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
}

// ---- Timed reveal, winner and round end ---------------------------------------------

void StageWindow::OnRevealTick()
{
    // The reveal tick drives the session's cue, winner and end signals. The pending reload is
    // tried after it, so a save deferred during the round is taken on the first tick that finds no
    // draw under way.
    session_.revealTick();
    applyPendingReload();
}

void StageWindow::playCue(RevealCue cue)
{
    ctx_.sound.PlayWavBytes(cue == RevealCue::Countdown ? Media::countdownCue() : Media::revealCue(), false);
}

void StageWindow::showWinnerSoon()
{
    photoLoader_->cancel();
    nameLine_->setCaption(gbk(u"读取中…"));
    displayLine_->setCaption(gbk(u"读取中…"));
}

void StageWindow::showWinner(const QByteArray& boardLines)
{
    const DrawState& draw = session_.drawState();
    showParticipant(Showing::Winner);
    // Outside the three display modes the show step writes nothing; the name line still tells
    // who won.
    if (!optionFromNumber<DisplayMode>(draw.displayMode))
        nameLine_->setCaption(draw.lastWinner);
    itemRadio(draw.selectedItem)->setCaption(session_.itemCaption(draw.selectedItem));
    winnersList_->setCaption(draw.roundWinners);
    winnersList_->setVisible(true);
    board_->appendText(boardLines);
}

void StageWindow::showDrawEnded(int k)
{
    // Stops the reveal ticks; the next round's Pause starts them again.
    revealTimer_->setPeriod(0);
    winnersList_->setCaption(session_.drawState().roundWinners);
    statusLabel_->setVisible(false);
    startButton_->setVisible(true);
    const PrizeItem& item = session_.drawState().prizeItems[k - 1];
    // Example: 名额 5 with 3 drawn unchecks the box, so the item can be drawn again; 5 of 5 leaves
    // it checked.
    if (item.已抽名额 < qint32(item.名额))
        prizeBox(k)->setChecked(false);
    for (int other = 1; other <= 5; ++other)
        if (other != k)
            itemRadio(other)->setEnabled(true);
}

// ---- Restart ------------------------------------------------------------------------

void StageWindow::RestartDraw()
{
    // A pending reload is tried only when the session reports that the restart happened.
    if (session_.restartDraws())
        applyPendingReload();
}

void StageWindow::showRestarted()
{
    winnersList_->setCaption(session_.drawState().roundWinners);
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    // A draw under way keeps the Start/Pause spot and the item lock until its round ends: Start
    // over it would begin a second draw, and its Pause must stay within reach.
    if (!session_.isDrawing()) {
        statusLabel_->setVisible(false);
        startButton_->setVisible(true);
        for (int k = 1; k <= 5; ++k)
            itemRadio(k)->setEnabled(true);
    }
    // Cancelled so a photo still loading cannot replace the built-in one or bring back a name
    // after the reset.
    photoLoader_->cancel();
    photoFrame_->setPicture(Media::defaultPhoto());
    nameLine_->setCaption(gbk(u"幸运星"));
    ctx_.sound.Mp3Play(-1, ctx_.dir.backMusicFile());
}
