#include "stage/StageWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "draw/BoardText.h"
#include "draw/DrawSettings.h"
#include "draw/WinnerPick.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/Timer.h"
#include "platform/Dialogs.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/PhotoLoader.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "stage/StageForm.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

StageState InitGlobals() { return StageState{}; }

namespace {
// The rolling period used when the speed key is absent or not a positive number: the
// settings' default speed, so the stage never sits in a rolling state with no tick.
constexpr int kDefaultRollPeriodMs = 100;
constexpr int kRevealPeriodMs = 1000;
constexpr int kMarqueePeriodMs = 200;
constexpr int kTicksBeforePause = 15;

QByteArray Decimal(qint64 n) { return QByteArray::number(n); }
} // namespace

StageWindow::StageWindow(StageContext& context, QWidget* parent)
    : WindowEx(parent), ctx_(context), st_(context.state), participants_(context.db, context.dir),
      drawLog_(context.db), marqueePace_(kMarqueePeriodMs)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray title = Gbk(u"澜岫抽奖器");
    setWindowTitle(GbkToText(title));
    setTitle(title);
    const QImage icon = Media::stageIconImage();
    setTitleIcon(icon);
    setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    setCaptionButtons(
        {CaptionButton::Custom, CaptionButton::Minimise, CaptionButton::Maximise, CaptionButton::Close});
    resize(kStageWidth, kStageHeight);

    form_ = BuildForm(this, StageFormTable());
    for (int k = 1; k <= 5; ++k) {
        itemRadios_[k - 1] = form_.get<RadiobuttonsEx>(u"单选框EX"_s + QString::number(k));
        prizeBoxes_[k - 1] = form_.get<ChoiceboxEx>(u"选择框EX"_s + QString::number(k));
    }
    rollTimer_ = form_.get<Timer>(u"时钟1"_s);
    revealTimer_ = form_.get<Timer>(u"时钟2"_s);
    marqueeTimer_ = form_.get<Timer>(u"时钟3"_s);
    statusLabel_ = form_.get<LabelEx>(u"标签EX_过度状态"_s);
    winnersList_ = form_.get<LabelEx>(u"标签EX_中奖名单"_s);
    displayLine_ = form_.get<LabelEx>(u"标签EX_显示"_s);
    nameLine_ = form_.get<LabelEx>(u"标签EX_幸运星"_s);
    sloganLabel_ = form_.get<LabelEx>(u"标签EX_活动语"_s);
    restartLabel_ = form_.get<LabelEx>(u"标签EX_重新开始"_s);
    photoFrame_ = form_.get<PictureEx>(u"图片框EX_照片"_s);
    muteIcon_ = form_.get<PictureEx>(u"图片框EX_静音"_s);
    soundIcon_ = form_.get<PictureEx>(u"图片框EX_声音"_s);
    startButton_ = form_.get<ButtonEx>(u"按钮EX_开始"_s);
    pauseButton_ = form_.get<ButtonEx>(u"按钮EX_暂停"_s);
    board_ = form_.get<EditboxEx>(u"编辑框EX_榜单"_s);
    photoLoader_ = new PhotoLoader(ctx_.photoCache, this);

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

    buildMenu();
    connectHandlers();
    setUpPresentation();
    // Last: it is decoded while the rest is built.
    setBackground(Media::stageBackground());
}

StageWindow::~StageWindow() = default;

StageWindow* StageWindow::Load(StageContext& context)
{
    auto* stage = new StageWindow(context);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        stage->move(area.x() + (area.width() - stage->width()) / 2,
                    area.y() + (area.height() - stage->height()) / 2);
    }
    stage->OnStageCreated();
    stage->show();
    return stage;
}

void StageWindow::buildMenu()
{
    menu_ = new QMenu(GbkToText(Gbk(u"设置")), this);
    menu_->setObjectName(u"设置"_s);
    struct Item {
        const char16_t* caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {u"添加参选人", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {u"设置抽奖", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {u"全屏显示", {}},
        {u"关于我们", {}},
        {u"检查更新", {}},
        {u"退出系统", QKeySequence(Qt::CTRL | Qt::Key_Q)},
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
    }
    menu_->actions().first()->setChecked(true);
}

void StageWindow::connectHandlers()
{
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
    connect(restartLabel_, &LabelEx::leftButtonDown, this, &StageWindow::RestartDraw);
    connect(photoLoader_, &PhotoLoader::loaded, this, &StageWindow::onPhotoLoaded);
    connect(&ctx_.events, &ProgramEvents::settingsSaved, this, &StageWindow::ReloadWhenIdle);
}

// ---- Start-up -------------------------------------------------------------------------

void StageWindow::OnStageCreated()
{
    st_.childLayout.count = CaptureChildLayout();
    st_.tuneToggle = 0;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        tray_->setToolTip(u"Jubilor"_s);
        connectTray();
        tray_->show();
    }
    ctx_.sound.Mp3Play(-1, ctx_.dir.backMusicFile());
    ReloadDrawSettings();
    reportUnreadableSettings();
    recoverInterruptedDraws();
    marqueeTimer_->setPeriod(kMarqueePeriodMs);
    marqueeClock_.start();
    marqueePace_.start(0);
}

// An unreadable file reads as empty, which would show as five items with nothing to draw and
// no word of why.
void StageWindow::reportUnreadableSettings()
{
    const QString why = IniReadProblem(ctx_.dir.settingsFile());
    if (!why.isEmpty())
        ctx_.dialogs.ShowMessageBox(
            Gbk(u"无法读取“setting.ini”，奖项和抽奖设置没有载入：") + TextToGbk(why) +
                Gbk(u"\r\n\r\n在它能读取之前，设置和已抽名额都无法保存。请修复或移走该"
                    u"文件后重新启动程序。"),
            MsgStyle::Stop);
}

void StageWindow::setRadioCaption(int item)
{
    const PrizeItem& p = st_.prizeItems[item - 1];
    itemRadio(item)->setCaption(" " + p.项目名称 + "(" + Decimal(p.已抽名额) + "/" + Decimal(p.名额) + ")");
}

void StageWindow::ReloadDrawSettings()
{
    const DrawSettings settings = DrawSettings::load(ctx_.dir.settingsFile());
    for (int k = 1; k <= 5; ++k)
        st_.prizeItems[k - 1] = settings.prizeItem(k);
    sloganLabel_->setCaption(settings.slogan);

    QString why;
    const QByteArray shownBoard = std::exchange(st_.board, readBoardFile(&why));
    boardUnread_ = !why.isEmpty();
    if (boardUnread_)
        ctx_.dialogs.ShowMessageBox(Gbk(u"无法读取“中奖名单.txt”，榜单没有载入：") + TextToGbk(why) +
                                        Gbk(u"\r\n\r\n在它能读取之前，舞台不会改写这个文件，抽出的中奖人仍记"
                                            u"入数据库。请修复或移走该文件后重新启动程序。"),
                                    MsgStyle::Stop);
    applyDrawLog();
    // A board near its limit takes a while to lay out: one the box already holds is left as it is.
    if (!boardFilled_ || st_.board != shownBoard)
        board_->setText(st_.board);
    boardFilled_ = true;
    boardHeading_ = BoardText::LastHeading(st_.board);

    for (int k = 1; k <= 5; ++k) {
        const PrizeItem& p = st_.prizeItems[k - 1];
        setRadioCaption(k);
        prizeBox(k)->setCaption(" " + p.奖品);
        prizeBox(k)->setChecked(qint32(p.名额) == p.已抽名额);
    }

    if (settings.noRepeat)
        st_.noRepeatMode = qint16(*settings.noRepeat);
    if (settings.display) {
        st_.displayMode = qint16(*settings.display);
        const bool photo = *settings.display == DisplayMode::Photo;
        displayLine_->setVisible(!photo);
        photoFrame_->setVisible(photo);
        nameLine_->setVisible(photo);
    }
}

QByteArray StageWindow::readBoardFile(QString* why) const
{
    QByteArray board = ReadWholeFile(ctx_.dir.boardFile(), kBoardFileLimit, why);
    if (const qsizetype zero = board.indexOf('\0'); zero >= 0)
        board.truncate(zero);
    return board;
}

// ---- Layout -------------------------------------------------------------------------

qint32 StageWindow::CaptureChildLayout()
{
    ChildLayout& layout = st_.childLayout;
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

void StageWindow::OnStageResized()
{
    const ChildLayout& layout = st_.childLayout;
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

void StageWindow::resizeEvent(QResizeEvent* event)
{
    WindowEx::resizeEvent(event);
    // Qt also sends a resize when a window is first shown; only a real change re-lays out.
    if (layoutSize_.isValid() && event->size() != layoutSize_) {
        layoutSize_ = event->size();
        OnStageResized();
    }
}

// ---- Draw start, rolling and pause --------------------------------------------------

void StageWindow::selectItem(int item) { st_.selectedItem = qint16(item); }

bool StageWindow::isDrawing() const { return rollTimer_->period() > 0 || revealTimer_->period() > 0; }

void StageWindow::playDrawTune()
{
    ctx_.sound.PlayWavBytes(st_.tuneToggle == 1 ? Media::drawTuneA() : Media::drawTuneB(), true);
}

void StageWindow::OnStartClicked()
{
    // One draw at a time: a second one would reveal winners beside the first.
    if (isDrawing()) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"本轮抽奖还没有结束，请等本轮揭晓完毕后再开始。"),
                                    MsgStyle::Information);
        return;
    }
    if (st_.selectedItem <= 0) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"请选择抽奖项目。"), MsgStyle::Information);
        return;
    }
    // A register that exists but cannot be read is not an empty one: say what is wrong.
    const std::optional<int> records = participants_.openAndCount();
    if (!records) {
        ctx_.dialogs.ShowMessageBox(TextToGbk(participants_.error()), MsgStyle::Stop);
        participants_.close();
        return;
    }
    if (*records == 0) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"参选人为空，请先添加参选人并设置抽奖参数。"),
                                    MsgStyle::Information);
        participants_.close();
        return;
    }
    const int k = st_.selectedItem;
    const PrizeItem& item = st_.prizeItems[k - 1];
    // A drawn count above the quota (the quota lowered after draws) is finished as well.
    if (item.已抽名额 >= qint32(item.名额)) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"该奖项已抽奖完毕！"), MsgStyle::Information);
        return;
    }
    prizeBox(k)->setChecked(true);
    for (int other = 1; other <= 5; ++other)
        if (other != k)
            itemRadio(other)->setEnabled(false);

    ctx_.sound.StopAllSound();
    statusLabel_->setVisible(true);
    statusLabel_->setCaption(Gbk(u"正在\r\n抽奖"));
    startButton_->setVisible(false);
    st_.roundWinners = BoardText::listCaption();
    winnersList_->setCaption(st_.roundWinners);
    winnersList_->setVisible(false);
    st_.tuneToggle = 1 - st_.tuneToggle;
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    playDrawTune();

    // Counted from here, so Pause comes at the 15th tick even after a round that was cut short.
    st_.roundCounter = 0;
    int period = DrawSettings::load(ctx_.dir.settingsFile()).rollPeriodMs;
    if (period <= 0)
        period = kDefaultRollPeriodMs;
    rollTimer_->setPeriod(period);
}

void StageWindow::OnRollTick()
{
    participants_.open();
    ctx_.random.RandomSeed();
    participants_.goTo(ctx_.random.RandomInRange(1, participants_.count()));
    ShowCurrentParticipant();
    if (++st_.roundCounter == kTicksBeforePause) {
        statusLabel_->setVisible(false);
        pauseButton_->setVisible(true);
    }
}

void StageWindow::ShowCurrentParticipant() { showParticipant(Showing::Rolling); }

void StageWindow::showParticipant(Showing showing)
{
    using enum ParticipantField;
    const auto mode = DisplayMode(st_.displayMode);
    if (mode != DisplayMode::Photo)
        photoLoader_->cancel(); // a photo of an earlier tick must not bring its name back
    switch (mode) {
    case DisplayMode::Name: {
        const QByteArray name = participants_.field(姓名);
        displayLine_->setCaption(name);
        nameLine_->setCaption(name);
        break;
    }
    case DisplayMode::Photo:
        showPhoto(participants_.field(姓名), participants_.field(照片), showing);
        break;
    case DisplayMode::Remark:
        displayLine_->setCaption(participants_.field(备注));
        nameLine_->setCaption(participants_.field(姓名));
        break;
    default:
        break;
    }
}

void StageWindow::showPhoto(const QByteArray& name, const QByteArray& photoName, Showing showing)
{
    if (showing == Showing::Winner) {
        photoLoader_->cancel();
        photoFrame_->setPicture(Media::defaultPhoto());
        nameLine_->setCaption(name);
    }
    const std::optional<QString> path = ctx_.dir.photoPath(photoName);
    photoLoader_->request(path.value_or(QString()), photoFrame_->size(), name);
}

void StageWindow::onPhotoLoaded(const QByteArray& bytes, const QImage& image, const QByteArray& name)
{
    photoFrame_->setDecoded(bytes, image);
    nameLine_->setCaption(name);
}

void StageWindow::OnPauseClicked()
{
    rollTimer_->setPeriod(0);
    st_.roundCounter = 0;
    ctx_.sound.StopAllSound();
    pauseButton_->setVisible(false);
    statusLabel_->setVisible(true);
    statusLabel_->setCaption(Gbk(u"即将\r\n揭晓"));
    photoLoader_->cancel();
    photoFrame_->setPicture(Media::defaultPhoto());
    nameLine_->setCaption(Gbk(u"读取中…"));
    displayLine_->setCaption(Gbk(u"读取中…"));
    st_.revealCountdown = 4;
    revealTimer_->setPeriod(kRevealPeriodMs);
}

void StageWindow::OnMuteIconClicked()
{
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

// ---- Timed reveal, winner pick and round end ---------------------------------------

void StageWindow::OnRevealTick()
{
    --st_.revealCountdown;
    switch (st_.revealCountdown) {
    case 3:
        ctx_.sound.PlayWavBytes(Media::countdownCue(), false);
        break;
    case 2:
        photoLoader_->cancel();
        nameLine_->setCaption(Gbk(u"读取中…"));
        displayLine_->setCaption(Gbk(u"读取中…"));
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

void StageWindow::stopForWantOfCandidates()
{
    // The round ends with the winners it has, saved as at any round end, and Start comes back:
    // participants added now let the event go on, as the box advises.
    QList<UnsavedFile> unsaved;
    if (st_.roundCounter > 0)
        unsaved = endRound(st_.selectedItem);
    else
        returnToIdle(st_.selectedItem);
    if (!unsaved.isEmpty())
        ctx_.dialogs.ShowMessageBox(unsavedText(unsaved), MsgStyle::Stop);
    const int answer =
        ctx_.dialogs.ShowMessageBox(Gbk(u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"),
                                    MsgStyle::Information | MsgStyle::YesNo);
    if (answer == MsgAnswer::Yes)
        OnRegisterMenu();
    participants_.close();
    applyPendingReload();
}

QByteArray StageWindow::readFailure() const
{
    return Gbk(u"读取参选人数据库失败：") + TextToGbk(participants_.error());
}

void StageWindow::applyRevealRule()
{
    // No database file counts as no participants, which the rule stops; a file that cannot be
    // read is no lack of people.
    const std::optional<int> records = participants_.openAndCount();
    if (!records) {
        stopReveal(readFailure());
        return;
    }
    qint64 drawn = 0;
    for (const PrizeItem& p : st_.prizeItems)
        drawn += p.已抽名额;
    // drawn >= 0.8 * records, in whole numbers
    if (5 * drawn >= 4 * qint64(*records))
        stopForWantOfCandidates();
}

void StageWindow::revealWinner()
{
    const int k = st_.selectedItem;
    PrizeItem& item = st_.prizeItems[k - 1];

    st_.revealCountdown = 5;
    ++st_.roundCounter;
    ctx_.sound.PlayWavBytes(Media::revealCue(), false);
    const bool open = participants_.open();
    const auto stop = [this](const QByteArray& why) {
        --st_.roundCounter; // nobody was drawn
        stopReveal(why);
    };
    if (!open && participants_.exists())
        return stop(readFailure());
    if (open && st_.noRepeatMode == qint16(NoRepeatMode::WithinItem) && item.已抽名额 == 0 &&
        !participants_.unmarkAll())
        return stop(Gbk(u"无法清除中奖标记：") + TextToGbk(participants_.error()));

    switch (PickWinner(participants_, ctx_.random)) {
    case PickResult::Picked:
        break;
    case PickResult::NobodyEligible:
        --st_.roundCounter;
        stopForWantOfCandidates();
        return;
    case PickResult::ReadFailed:
        return stop(readFailure());
    }
    bool read = true;
    const QByteArray winner = participants_.field(ParticipantField::姓名, &read);
    if (!read)
        return stop(readFailure());

    QByteArray lines;
    if (st_.roundCounter == 1 && boardHeading_ != item.项目名称)
        lines += BoardText::headingLine(item.项目名称);
    lines += BoardText::winnerLine(item.已抽名额 + 1, winner);
    const DrawLogEntry entry{k, item.已抽名额 + 1, lines};
    // The mark and its log entry are committed before the winner can be painted: a winner on
    // screen is a winner on disk, and on the board after any crash. A commit whose last sync
    // failed is reported as failed yet stands; the log tells which it was.
    if (!drawLog_.markWinner(entry)) {
        const QByteArray why = TextToGbk(drawLog_.error());
        QList<DrawLogEntry> log;
        if (!drawLog_.read(log) || log.isEmpty() || log.last() != entry)
            return stop(Gbk(u"无法记录中奖人，这位参选人没有中奖：") + why);
    }
    showParticipant(Showing::Winner);
    // Outside the three display modes the show step writes nothing; the name line still tells
    // who won.
    if (!OptionFromNumber<DisplayMode>(st_.displayMode))
        nameLine_->setCaption(winner);
    item.已抽名额 = entry.drawn;
    st_.unsaved.counts[k - 1] = true;
    st_.unsaved.board = true;
    setRadioCaption(k);

    st_.lastWinner = winner;
    st_.roundWinners += BoardText::listLine(winner);
    winnersList_->setCaption(st_.roundWinners);
    winnersList_->setVisible(true);
    appendToBoard(lines);

    if (st_.roundCounter == item.单次名额 || item.已抽名额 >= qint32(item.名额)) {
        const QList<UnsavedFile> unsaved = endRound(k);
        // Told last, once the stage is idle again: the results stay on screen and in memory.
        if (!unsaved.isEmpty())
            ctx_.dialogs.ShowMessageBox(unsavedText(unsaved), MsgStyle::Stop);
        applyPendingReload();
    }
}

void StageWindow::appendToBoard(const QByteArray& lines)
{
    st_.board += lines;
    board_->appendText(lines);
    if (std::optional<QByteArray> heading = BoardText::LastHeading(lines))
        boardHeading_ = std::move(heading);
}

void StageWindow::returnToIdle(int k)
{
    revealTimer_->setPeriod(0);
    st_.roundCounter = 0;
    statusLabel_->setVisible(false);
    startButton_->setVisible(true);
    const PrizeItem& item = st_.prizeItems[k - 1];
    if (item.已抽名额 < qint32(item.名额))
        prizeBox(k)->setChecked(false);
    for (int other = 1; other <= 5; ++other)
        if (other != k)
            itemRadio(other)->setEnabled(true);
}

QList<StageWindow::UnsavedFile> StageWindow::endRound(int k)
{
    const PrizeItem& item = st_.prizeItems[k - 1];
    const qint64 sinceSaved =
        qint64(item.已抽名额) - DrawSettings::load(ctx_.dir.settingsFile()).drawnCount(k);
    st_.roundWinners += BoardText::closingLine(k, item.项目名称, st_.lastWinner, sinceSaved);
    winnersList_->setCaption(st_.roundWinners);
    returnToIdle(k);
    // Logged before the files are written: should their writing fail, the next start can tell
    // that the round had ended.
    if (participants_.isOpen())
        drawLog_.append(DrawLogEntry{-k, item.已抽名额, {}});
    const QList<UnsavedFile> unsaved = saveDraws();
    if (item.已抽名额 < qint32(item.名额))
        st_.lastRoundItem = qint16(k);
    return unsaved;
}

// The reveal cannot go on (the register cannot be read, or a mark was not written): the round
// ends with the winners it has, and the stage is ready for the next Start.
void StageWindow::stopReveal(const QByteArray& why)
{
    const int k = st_.selectedItem;
    QByteArray text = why + "\r\n\r\n";
    if (st_.roundCounter > 0) {
        const QList<UnsavedFile> unsaved = endRound(k);
        text += unsaved.isEmpty() ? Gbk(u"本轮抽奖已结束，此前揭晓的中奖人已保存。")
                                  : Gbk(u"本轮抽奖已结束。") + unsavedText(unsaved);
    } else {
        returnToIdle(k);
        text += Gbk(u"本轮抽奖已结束，没有人中奖。");
    }
    ctx_.dialogs.ShowMessageBox(text, MsgStyle::Stop);
    applyPendingReload();
}

QByteArray StageWindow::fileList(const QList<UnsavedFile>& files)
{
    QStringList quoted;
    for (const UnsavedFile& f : files)
        quoted << u"“"_s + QFileInfo(f.path).fileName() + u"”"_s;
    return TextToGbk(quoted.join(u"、"_s));
}

QByteArray StageWindow::reasons(const QList<UnsavedFile>& files)
{
    QStringList lines;
    for (const UnsavedFile& f : files)
        lines << f.why;
    return TextToGbk(lines.join(u"\r\n"_s));
}

QByteArray StageWindow::unsavedText(const QList<UnsavedFile>& files)
{
    return Gbk(u"无法保存文件") + fileList(files) +
           Gbk(u"，结果仍显示在舞台上并已记入数据库，下一轮结束或下次启动时会再次保存。\r\n\r\n") +
           reasons(files);
}

// ---- What is not yet saved ----------------------------------------------------------

bool StageWindow::readDrawLog(QList<DrawLogEntry>& log)
{
    const bool wasOpen = participants_.isOpen();
    const bool read = participants_.open() ? drawLog_.read(log) : !participants_.exists();
    if (!wasOpen)
        participants_.close();
    return read;
}

void StageWindow::applyDrawLog()
{
    QList<DrawLogEntry> log;
    drawLogUnread_ = !readDrawLog(log);
    if (drawLogUnread_)
        ctx_.dialogs.ShowMessageBox(
            Gbk(u"无法读取数据库中尚未保存的中奖记录，中奖名单和已抽名额可能不完整：") +
                TextToGbk(participants_.error()),
            MsgStyle::Stop);
    // Without a database a restart is remembered here alone.
    if (st_.unsaved.restart && (log.isEmpty() || log.first().item != 0))
        log.prepend(DrawLogEntry{});
    st_.unsaved.merge(ReplayDrawLog(log, st_.board, st_.prizeItems));
}

QList<StageWindow::UnsavedFile> StageWindow::saveDraws()
{
    UnsavedDraws& unsaved = st_.unsaved;
    const QString ini = ctx_.dir.settingsFile();
    QString settingsProblem;
    if (unsaved.restart)
        DrawSettings::deleteDrawnCounts(ini, &settingsProblem);
    for (int k = 1; k <= 5; ++k) {
        QString why;
        if (unsaved.counts[k - 1] &&
            !DrawSettings::writeDrawnCount(ini, k, st_.prizeItems[k - 1].已抽名额, &why) &&
            settingsProblem.isEmpty())
            settingsProblem = why;
    }
    // A board file that could not be read is kept: the stage's board lacks what it holds. The
    // board a restart replaces is kept beside it first.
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
            WriteWholeFile(ctx_.dir.boardFile(), st_.board, &boardProblem);
        if (!boardProblem.isEmpty())
            failed.append({ctx_.dir.boardFile(), boardProblem});
    }
    if (failed.isEmpty()) {
        // Everything is in the files now. A log that stays behind is harmless: played again
        // at the next start it changes nothing.
        const bool wasOpen = participants_.isOpen();
        if (!drawLogUnread_ && participants_.open())
            drawLog_.clear();
        if (!wasOpen)
            participants_.close();
        unsaved = {};
    }
    return failed;
}

bool StageWindow::keepBoardBeforeRestart(UnsavedFile* notKept) const
{
    QString why;
    const QByteArray old = ReadWholeFile(ctx_.dir.boardFile(), kBoardFileLimit, &why);
    if (!why.isEmpty()) {
        // Unreadable now: not to be replaced either.
        *notKept = {ctx_.dir.boardFile(), why};
        return false;
    }
    if (old.isEmpty() || old == BoardText::title())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    for (int number = 1;; ++number) {
        const QString kept = ctx_.dir.keptBoardFile(now, number);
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
void StageWindow::recoverInterruptedDraws()
{
    const UnsavedDraws unsaved = st_.unsaved;
    if (!unsaved.any())
        return;
    const DrawSettings settings = DrawSettings::load(ctx_.dir.settingsFile());
    bool filesBehind = readBoardFile() != st_.board;
    for (int k = 1; k <= 5; ++k) {
        const QByteArray& stored = settings.drawn[k - 1];
        if ((unsaved.counts[k - 1] && stored != Decimal(st_.prizeItems[k - 1].已抽名额)) ||
            (unsaved.restart && !unsaved.counts[k - 1] && !stored.isEmpty()))
            filesBehind = true;
    }

    const QList<UnsavedFile> failed = saveDraws();
    if (!failed.isEmpty()) {
        ctx_.dialogs.ShowMessageBox((unsaved.roundEnded
                                         ? Gbk(u"上次抽奖的一轮已经结束，但结果没能保存。")
                                         : Gbk(u"上次抽奖没有正常结束，其中的结果还没有保存。")) +
                                        unsavedText(failed),
                                    MsgStyle::Stop);
    } else if (filesBehind) {
        const bool winners =
            std::any_of(unsaved.counts.cbegin(), unsaved.counts.cend(), [](bool c) { return c; });
        QByteArray what = Gbk(u"上次的“重新开始”没有完成，现已完成。");
        if (winners && unsaved.roundEnded)
            what = Gbk(
                u"上次抽奖的一轮已经结束，但结果没能保存，现已补记到“中奖名单.txt”和各奖项的已抽名额中。");
        else if (winners)
            what =
                Gbk(u"上次抽奖在本轮结束前中断，已揭晓的中奖人已补记到“中奖名单.txt”和各奖项的已抽名额中。");
        ctx_.dialogs.ShowMessageBox(what, MsgStyle::Information);
    }
}

// ---- Restart ------------------------------------------------------------------------

void StageWindow::RestartDraw()
{
    // The marks go first, with a restart entry in the draw log, so a restart cut off at any
    // point is finished at the next start.
    const bool open = participants_.open();
    bool cleared = open || !participants_.exists();
    QByteArray why = TextToGbk(participants_.error());
    if (open && !drawLog_.restart()) {
        why = TextToGbk(drawLog_.error());
        // A commit whose last sync failed is reported as failed yet stands: a log that holds the
        // restart alone says that every mark is clear.
        QList<DrawLogEntry> log;
        cleared = drawLog_.read(log) && log == QList<DrawLogEntry>{DrawLogEntry{}};
    }
    participants_.close();
    if (!cleared) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"无法重新开始，中奖标记没有清除：") + why, MsgStyle::Stop);
        return;
    }
    st_.unsaved.restart = true;

    // The reload reads the files and plays the restart over them: counts 0, the board its title.
    ReloadDrawSettings();
    st_.roundWinners = BoardText::listCaption();
    winnersList_->setCaption(st_.roundWinners);
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    // A draw under way keeps the Start/Pause spot and the item lock until its round ends: Start
    // over it would begin a second draw, and its Pause must stay within reach.
    if (!isDrawing()) {
        statusLabel_->setVisible(false);
        startButton_->setVisible(true);
        for (int k = 1; k <= 5; ++k)
            itemRadio(k)->setEnabled(true);
    }
    photoLoader_->cancel();
    photoFrame_->setPicture(Media::defaultPhoto());
    nameLine_->setCaption(Gbk(u"幸运星"));
    const QList<UnsavedFile> unsaved = saveDraws();
    ctx_.sound.Mp3Play(-1, ctx_.dir.backMusicFile());
    if (!unsaved.isEmpty())
        ctx_.dialogs.ShowMessageBox(
            Gbk(u"“重新开始”没有完成：无法保存文件") + fileList(unsaved) +
                Gbk(u"。中奖标记已清除；请排除下面的问题后再按一次“重新开始”，下次启动时也会补做。\r\n\r\n") +
                reasons(unsaved),
            MsgStyle::Stop);
    applyPendingReload();
}
