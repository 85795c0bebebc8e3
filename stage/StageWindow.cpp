#include "stage/StageWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "kit/Components.h"
#include "platform/Dialogs.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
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

#include <cmath>

using namespace Qt::StringLiterals;

StageState InitGlobals() { return StageState{}; }

namespace {
// The rolling period used when the speed key is absent or not a positive number: the
// settings' default speed, so the stage never sits in a rolling state with no tick.
constexpr int kDefaultRollPeriodMs = 100;
constexpr int kRevealPeriodMs = 1000;
constexpr int kMarqueePeriodMs = 200;
constexpr int kTicksBeforePause = 15;
// Random tries before the pick lists the unmarked records outright; both ways are uniform.
constexpr int kPickTries = 64;

QByteArray Decimal(qint64 n) { return QByteArray::number(n); }
} // namespace

StageWindow::StageWindow(StageContext& context, QWidget* parent)
    : WindowEx(parent), ctx_(context), st_(context.state)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray title = Gbk(u"澜岫抽奖器");
    setWindowTitle(GbkToText(title));
    setTitle(title);
    const QImage icon = QImage::fromData(Media::stageIcon());
    setTitleIcon(icon);
    setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    setBackground(Media::stageBackground());
    setCaptionButtons({CaptionButton::Custom, CaptionButton::Minimise, CaptionButton::Maximise,
                       CaptionButton::Close});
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

    // The skin: pictures the form holds at load.
    photoFrame_->setPicture(Media::defaultPhoto());
    muteIcon_->setPicture(Media::muteIcon());
    soundIcon_->setPicture(Media::soundIcon());
    startButton_->setFaces(Media::startFaces());
    pauseButton_->setFaces(Media::pauseFaces());
    winnersList_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    board_->setReadOnly(true);

    buildMenu();
    connectHandlers();
    setUpPresentation();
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
    marqueeTimer_->setPeriod(kMarqueePeriodMs);
}

QByteArray StageWindow::itemSection(int item) const { return Gbk(u"项目") + Decimal(item - 1); }

void StageWindow::setRadioCaption(int item)
{
    const PrizeItem& p = st_.prizeItems[item - 1];
    itemRadio(item)->setCaption(" " + p.项目名称 + "(" + Decimal(p.已抽名额) + "/" + Decimal(p.名额) + ")");
}

void StageWindow::ReloadDrawSettings()
{
    const QString ini = ctx_.dir.settingsFile();
    for (int k = 1; k <= 5; ++k) {
        const QByteArray section = itemSection(k);
        PrizeItem& p = st_.prizeItems[k - 1];
        p.项目名称 = IniReadKey(ini, section, Gbk(u"项目名称"));
        p.名额 = Low16(ToInt(IniReadKey(ini, section, Gbk(u"名额"))));
        p.单次名额 = Low16(ToInt(IniReadKey(ini, section, Gbk(u"单次名额"))));
        p.已抽名额 = ToInt(IniReadKey(ini, section, Gbk(u"已抽名额")));
        p.奖品 = IniReadKey(ini, section, Gbk(u"奖品"));
    }
    const QByteArray draw = Gbk(u"抽奖");
    sloganLabel_->setCaption(IniReadKey(ini, draw, Gbk(u"活动语句")));

    QByteArray boardBytes = ReadWholeFile(ctx_.dir.boardFile());
    if (const qsizetype zero = boardBytes.indexOf('\0'); zero >= 0)
        boardBytes.truncate(zero);
    board_->setText(boardBytes);

    for (int k = 1; k <= 5; ++k) {
        const PrizeItem& p = st_.prizeItems[k - 1];
        setRadioCaption(k);
        prizeBox(k)->setCaption(" " + p.奖品);
        prizeBox(k)->setChecked(qint32(p.名额) == p.已抽名额);
    }

    const QByteArray mode = IniReadKey(ini, draw, Gbk(u"抽奖方式"));
    if (mode == "1")
        st_.noRepeatMode = 1;
    else if (mode == "2")
        st_.noRepeatMode = 2;

    const QByteArray display = IniReadKey(ini, draw, Gbk(u"抽奖形式"));
    if (display == "1" || display == "2" || display == "3") {
        st_.displayMode = qint16(display.toInt());
        const bool photo = st_.displayMode == 2;
        displayLine_->setVisible(!photo);
        photoFrame_->setVisible(photo);
        nameLine_->setVisible(photo);
    }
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
        const ChildLayout::Rect r{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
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

void StageWindow::playDrawTune()
{
    ctx_.sound.PlayWavBytes(st_.tuneToggle == 1 ? Media::drawTuneA() : Media::drawTuneB(), true);
}

void StageWindow::OnStartClicked()
{
    if (st_.selectedItem <= 0) {
        ctx_.dialogs.ShowMessageBox(Gbk(u"请选择抽奖项目。"), MsgStyle::Information);
        return;
    }
    RecordDb& db = ctx_.db;
    db.RecordDbOpen(ctx_.dir.databaseBase());
    if (db.RecordDbCount() == 0) {
        // A register that exists but cannot be read is not an empty one: say what is wrong.
        if (!db.isOpen() && QFileInfo::exists(ctx_.dir.databaseFile()) && !db.lastError().isEmpty())
            ctx_.dialogs.ShowMessageBox(TextToGbk(db.lastError()), MsgStyle::Stop);
        else
            ctx_.dialogs.ShowMessageBox(Gbk(u"参选人为空，请先添加参选人并设置抽奖参数。"), MsgStyle::Information);
        db.RecordDbClose();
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
    winnersList_->setCaption(Gbk(u"本次中奖名单"));
    winnersList_->setVisible(false);
    st_.tuneToggle = 1 - st_.tuneToggle;
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    playDrawTune();

    int period = ToInt(IniReadKey(ctx_.dir.settingsFile(), Gbk(u"抽奖"), Gbk(u"抽奖速度")));
    if (period <= 0)
        period = kDefaultRollPeriodMs;
    rollTimer_->setPeriod(period);
}

void StageWindow::OnRollTick()
{
    RecordDb& db = ctx_.db;
    db.RecordDbOpen(ctx_.dir.databaseBase());
    ctx_.random.RandomSeed();
    db.RecordDbGoTo(ctx_.random.RandomInRange(1, db.RecordDbCount()));
    ShowCurrentParticipant();
    if (++st_.roundCounter == kTicksBeforePause) {
        statusLabel_->setVisible(false);
        pauseButton_->setVisible(true);
    }
}

void StageWindow::ShowCurrentParticipant()
{
    const RecordDb& db = ctx_.db;
    switch (st_.displayMode) {
    case 1: {
        const QByteArray name = db.RecordDbReadField(1);
        displayLine_->setCaption(name);
        nameLine_->setCaption(name);
        break;
    }
    case 2: {
        photoFrame_->setPicture(photoBytes(db.RecordDbReadField(3)));
        nameLine_->setCaption(db.RecordDbReadField(1));
        break;
    }
    case 3:
        displayLine_->setCaption(db.RecordDbReadField(2));
        nameLine_->setCaption(db.RecordDbReadField(1));
        break;
    default:
        break;
    }
}

void StageWindow::OnPauseClicked()
{
    rollTimer_->setPeriod(0);
    st_.roundCounter = 0;
    ctx_.sound.StopAllSound();
    pauseButton_->setVisible(false);
    statusLabel_->setVisible(true);
    statusLabel_->setCaption(Gbk(u"即将\r\n揭晓"));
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
    revealTimer_->setPeriod(0);
    const int answer = ctx_.dialogs.ShowMessageBox(
        Gbk(u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"), MsgStyle::Information | MsgStyle::YesNo);
    if (answer == MsgAnswer::Yes && ctx_.openRegister)
        ctx_.openRegister();
    ctx_.db.RecordDbClose();
}

void StageWindow::applyRevealRule()
{
    ctx_.db.RecordDbOpen(ctx_.dir.databaseBase());
    qint64 drawn = 0;
    for (const PrizeItem& p : st_.prizeItems)
        drawn += p.已抽名额;
    const qint64 records = ctx_.db.RecordDbCount();
    // drawn >= 0.8 * records, in whole numbers
    if (5 * drawn >= 4 * records)
        stopForWantOfCandidates();
}

void StageWindow::revealWinner()
{
    RecordDb& db = ctx_.db;
    const int k = st_.selectedItem;
    PrizeItem& item = st_.prizeItems[k - 1];

    st_.revealCountdown = 5;
    ++st_.roundCounter;
    ctx_.sound.PlayWavBytes(Media::revealCue(), false);
    db.RecordDbOpen(ctx_.dir.databaseBase());
    if (st_.noRepeatMode == 1 && item.已抽名额 == 0)
        db.RecordDbUndelete(true);

    // Uniform among the records that carry no mark. Random tries first; when they keep
    // landing on marked records, list the unmarked ones and choose among them, so the pick
    // always ends.
    ctx_.random.RandomSeed();
    const int count = db.RecordDbCount();
    bool found = false;
    for (int attempt = 0; attempt < kPickTries && count > 0 && !found; ++attempt) {
        db.RecordDbGoTo(ctx_.random.RandomInRange(1, count));
        found = !db.RecordDbIsDeleted();
    }
    if (!found && count > 0) {
        QList<int> unmarked;
        db.RecordDbGoFirst();
        db.RecordDbFind([&unmarked](const RecordView& r) {
            if (!r.deleted)
                unmarked.append(r.number);
            return false;
        });
        if (!unmarked.isEmpty()) {
            db.RecordDbGoTo(unmarked[ctx_.random.RandomInRange(0, int(unmarked.size()) - 1)]);
            found = true;
        }
    }
    if (!found) {
        --st_.roundCounter; // nobody was drawn
        stopForWantOfCandidates();
        return;
    }

    // The mark is committed before the winner can be painted: a winner on screen is a winner
    // on disk.
    if (!db.RecordDbMarkDeleted()) {
        --st_.roundCounter;
        revealTimer_->setPeriod(0);
        ctx_.dialogs.ShowMessageBox(Gbk(u"无法记录中奖人，抽奖已暂停：") + TextToGbk(db.lastError()), MsgStyle::Stop);
        return;
    }
    ShowCurrentParticipant();
    ++item.已抽名额;
    setRadioCaption(k);

    // Outside the three display modes the show step writes nothing, so the name comes from
    // the record itself rather than from whatever the name line still reads.
    const QByteArray winner =
        (st_.displayMode >= 1 && st_.displayMode <= 3) ? nameLine_->caption() : db.RecordDbReadField(1);
    winnersList_->setCaption(winnersList_->caption() + "\r\n\r\n" + winner);
    winnersList_->setVisible(true);

    QByteArray board = board_->text();
    if (st_.roundCounter == 1 && st_.lastRoundItem != k)
        board += "\r\n\r\n" + item.项目名称;
    board += "\r\n\r\n" + Decimal(item.已抽名额) + Gbk(u"、") + winner;
    board_->setText(board);

    if (st_.roundCounter == item.单次名额 || item.已抽名额 >= qint32(item.名额))
        endRound(k, winner);
}

void StageWindow::endRound(int k, const QByteArray& winner)
{
    PrizeItem& item = st_.prizeItems[k - 1];
    const QString ini = ctx_.dir.settingsFile();
    const QByteArray section = itemSection(k);
    const QByteArray drawnKey = Gbk(u"已抽名额");

    QByteArray closing;
    if (k == 1) {
        closing = Gbk(u"\r\n\r\n   恭喜") + winner + Gbk(u"荣获") + item.项目名称 + Gbk(u"。");
    } else {
        const qint64 sinceSaved = qint64(item.已抽名额) - ToInt(IniReadKey(ini, section, drawnKey));
        closing = Gbk(u"\r\n\r\n   恭喜以上") + Decimal(sinceSaved) + Gbk(u"位荣获") + item.项目名称 + Gbk(u"。");
    }
    winnersList_->setCaption(winnersList_->caption() + closing);

    revealTimer_->setPeriod(0);
    st_.roundCounter = 0;
    statusLabel_->setVisible(false);
    startButton_->setVisible(true);

    QStringList unsaved;
    if (!IniWriteKey(ini, section, drawnKey, Decimal(item.已抽名额)))
        unsaved << QFileInfo(ini).fileName();
    if (!WriteWholeFile(ctx_.dir.boardFile(), board_->text()))
        unsaved << QFileInfo(ctx_.dir.boardFile()).fileName();

    if (item.已抽名额 < qint32(item.名额)) {
        prizeBox(k)->setChecked(false);
        st_.lastRoundItem = qint16(k);
    }
    for (int other = 1; other <= 5; ++other)
        if (other != k)
            itemRadio(other)->setEnabled(true);

    // Told last, once the stage is idle again: the results stay on screen and in memory.
    for (const QString& file : unsaved)
        ctx_.dialogs.ShowMessageBox(Gbk(u"无法保存文件“") + TextToGbk(file) +
                                        Gbk(u"”，本轮结果仍显示在舞台上，请检查磁盘后再试。"),
                                    MsgStyle::Stop);
}

// ---- Restart ------------------------------------------------------------------------

void StageWindow::RestartDraw()
{
    RecordDb& db = ctx_.db;
    db.RecordDbOpen(ctx_.dir.databaseBase());
    db.RecordDbUndelete(true);
    db.RecordDbClose();

    const QString ini = ctx_.dir.settingsFile();
    for (int k = 1; k <= 5; ++k)
        IniDeleteKey(ini, itemSection(k), Gbk(u"已抽名额"));

    ReloadDrawSettings();
    winnersList_->setCaption(Gbk(u"本次中奖名单"));
    board_->setText(Gbk(u" 幸运星榜单"));
    muteIcon_->setVisible(true);
    soundIcon_->setVisible(false);
    statusLabel_->setVisible(false);
    startButton_->setVisible(true);
    photoFrame_->setPicture(Media::defaultPhoto());
    nameLine_->setCaption(Gbk(u"幸运星"));
    for (int k = 1; k <= 5; ++k)
        itemRadio(k)->setEnabled(true);
    WriteWholeFile(ctx_.dir.boardFile(), board_->text());
    ctx_.sound.Mp3Play(-1, ctx_.dir.backMusicFile());
}
