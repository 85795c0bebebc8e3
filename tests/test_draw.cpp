// The draw on the stage, driven through its handlers and its controls: what Start, rolling,
// Pause, the timed reveal and the round end show and play. The rules alone are tested against the
// draw session (test_draw_session and the fairness, recovery and durability tests).
#include "tests/support/StageFixture.h"

#include <QDir>

namespace {
// Both labels show this caption while a winner is being read. Tests compare against it to tell a
// revealed name from the waiting state.
const QByteArray kReading = gbk(u"读取中…");
}

// Each private slot runs as one test case under QTEST_MAIN. A slot ending in _data supplies rows,
// and the slot of the same name runs once per row, reading the row with QFETCH.
class DrawTest : public QObject {
    Q_OBJECT
private slots:
    void startRefusals_data();
    void startRefusals();
    void startLocksItemsAndRolls();
    void drawTunesAlternate();
    void pauseOfferedAtFifteenthTick();
    void rollingDisplay_data();
    void rollingDisplay();
    void photoAndNameStayTogether();
    void pauseStartsTheReveal();
    void soundIcons();
    void revealTiming();
    void roundOfThreeWinners();
    void roundEndedByQuota();
    void eightyPercentRule_data();
    void eightyPercentRule();
    void eightyPercentStopEndsTheRound();
    void winnerNameOutsideDisplayModes();
    void revealShowsTheWinnersName_data();
    void revealShowsTheWinnersName();
    void rollingReachesEveryRecord();
    void winnersListHiddenAtNextStart();
    void wholeRoundWithRealTimers();
    void everyComponentThroughTheMouse();
    void itemStartAndPauseByKeyboard();
};

void DrawTest::startRefusals_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("participants"); // -1: no database file
    QTest::addColumn<QByteArray>("drawn");
    QTest::addColumn<QString>("message");
    // The three refusal texts: no item chosen; no participants, both for a missing file and for an
    // empty one; and an item already at its quota.
    const QString noItem = u"请选择抽奖项目。"_s, empty = u"参选人为空，请先添加参选人并设置抽奖参数。"_s,
                  done = u"该奖项已抽奖完毕！"_s;
    QTest::newRow("no item, empty register") << 0 << 0 << QByteArray() << noItem;
    QTest::newRow("no database file") << 2 << -1 << QByteArray() << empty;
    QTest::newRow("empty register") << 2 << 0 << QByteArray() << empty;
    // Item 2 is refused at 4 drawn, and still refused above that, at 6.
    QTest::newRow("quota reached") << 2 << 5 << QByteArray("4") << done;
    QTest::newRow("drawn above quota") << 2 << 5 << QByteArray("6") << done;
}

void DrawTest::startRefusals()
{
    QFETCH(int, item);
    QFETCH(int, participants);
    QFETCH(QByteArray, drawn);
    QFETCH(QString, message);
    StageFixture f;
    f.writeDefaultSettings();
    // The drawn count goes into item 2's settings before load, so the stage reads it at start-up.
    if (!drawn.isEmpty())
        f.setItem(2, u"已抽名额", drawn);
    // -1 skips the register, leaving no database file at all.
    if (participants >= 0)
        f.makeRegister(participants);
    f.load();
    // Item 0 stands for no item chosen: Start is clicked without any radio.
    if (item > 0)
        f.startRound(item);
    else
        f.stage->OnStartClicked();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(gbkToText(f.dialogs.shown[0].text), message);
    // Every refusal uses the same box style, 64.
    QCOMPARE(f.dialogs.shown[0].style, 64);
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
    QVERIFY(f.sound.mp3Playing()); // the idle tune goes on
    QVERIFY(f.shown(u"按钮EX_开始"));
    // A period of 0 means the roll timer never started.
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
}

void DrawTest::startLocksItemsAndRolls()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(5);
    f.load();
    // Forgets the calls made at load, so kinds().first() below is the first sound call of Start
    // itself.
    f.sound.clear();
    f.startRound(3);
    QVERIFY(f.stage->prizeBox(3)->isChecked());
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(f.stage->itemRadio(k)->isEnabled(), k == 3);
    QVERIFY(!f.sound.hasPlayer()); // the idle tune is gone until a restart
    QCOMPARE(f.sound.loopingWavs(), QList<QByteArray>{Media::drawTuneA()});
    // Start stops all sound before looping its tune; in the recorder that also drops the idle
    // tune's player.
    QCOMPARE(f.sound.kinds().first(), RecordingSound::Kind::StopAll);
    QVERIFY(f.shown(u"标签EX_过度状态"));
    QCOMPARE(f.label(u"标签EX_过度状态")->caption(), gbk(u"正在\r\n抽奖"));
    QVERIFY(!f.shown(u"按钮EX_开始"));
    QVERIFY(!f.shown(u"标签EX_中奖名单"));
    QCOMPARE(f.label(u"标签EX_中奖名单")->caption(), gbk(u"本次中奖名单"));
    QVERIFY(f.shown(u"图片框EX_静音") && !f.shown(u"图片框EX_声音"));
    // The speed written by writeDefaultSettings, "100", is the roll period seen here.
    QCOMPARE(f.timer(u"时钟1")->period(), 100);
}

void DrawTest::drawTunesAlternate()
{
    StageFixture f;
    f.writeDefaultSettings();
    // 40 records keep the 80 % rule out of the way: three rounds of item 5, at five a round, mark
    // 15, well under 32.
    f.makeRegister(40);
    f.load();
    const QList<QByteArray> expected{Media::drawTuneA(), Media::drawTuneB(), Media::drawTuneA()};
    for (const QByteArray& tune : expected) {
        f.startRound(5);
        // Each Start loops exactly one tune: A, then B, then A over the three rounds.
        QCOMPARE(f.sound.loopingWavs(), QList<QByteArray>{tune});
        f.rollAndPause();
        f.revealUntilStopped();
        QVERIFY(f.shown(u"按钮EX_开始"));
    }
}

void DrawTest::pauseOfferedAtFifteenthTick()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(3);
    f.load();
    f.startRound(1);
    // Fourteen ticks leave Pause hidden. The fifteenth shows it and hides the status label, and
    // roundCounter has counted all 15.
    for (int i = 0; i < 14; ++i)
        f.stage->OnRollTick();
    QVERIFY(!f.shown(u"按钮EX_暂停"));
    QVERIFY(f.shown(u"标签EX_过度状态"));
    f.stage->OnRollTick();
    QVERIFY(f.shown(u"按钮EX_暂停"));
    QVERIFY(!f.shown(u"标签EX_过度状态"));
    QCOMPARE(f.draw().roundCounter, 15);
}

void DrawTest::rollingDisplay_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("photoFile");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("nameLine");
    QTest::addColumn<bool>("photoShown"); // the photo frame holds the participant's photo
    // One participant, 阿松, whose remark "备注阿松" is the one makeRegister writes.
    const QByteArray name = gbk(u"阿松"), remark = gbk(u"备注阿松");
    QTest::newRow("name") << QByteArray("1") << true << name << name << false;
    QTest::newRow("photo") << QByteArray("2") << true << gbk(u"我是幸运星！") << name << true;
    QTest::newRow("photo missing") << QByteArray("2") << false << gbk(u"我是幸运星！") << name << false;
    QTest::newRow("remark") << QByteArray("3") << true << remark << name << false;
    // With an unknown mode, 9, the display reads "我是幸运星！" and the name line "幸运星", with neither
    // name nor remark.
    QTest::newRow("no display mode") << QByteArray("9") << true << gbk(u"我是幸运星！") << gbk(u"幸运星")
                                     << false;
}

void DrawTest::rollingDisplay()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, photoFile);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, nameLine);
    QFETCH(bool, photoShown);
    StageFixture f;
    // The speed is the default "100"; the display mode comes from the row.
    f.writeDefaultSettings("100", mode);
    f.makeRegister({gbk(u"阿松")});
    QImage photo(40, 50, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // photos/ exists in every row, so "photo" and "photo missing" differ only by the file itself.
    QVERIFY(QDir().mkpath(f.t.dir.photosDir()));
    if (photoFile)
        QVERIFY(photo.save(f.t.dir.photosDir() + u"/阿松.jpg"_s, "JPG"));
    f.load();
    // With a single record, the one roll tick below must land on 阿松.
    f.startRound(5);
    f.stage->OnRollTick();
    QCOMPARE(f.label(u"标签EX_显示")->caption(), display);
    // A photo is read off the window thread; its name comes with it.
    QTRY_COMPARE(f.label(u"标签EX_幸运星")->caption(), nameLine);
    const QByteArray picture = f.get<PictureEx>(u"图片框EX_照片")->picture();
    // Three outcomes: the file's own bytes; an empty frame for mode 2 without the file; the
    // built-in photo for every other mode.
    if (photoShown)
        QCOMPARE(picture, ReadWholeFile(f.t.dir.photosDir() + u"/阿松.jpg"_s));
    else if (mode == "2")
        QVERIFY(picture.isEmpty()); // a missing photo clears the frame
    else
        QCOMPARE(picture, Media::defaultPhoto());
    QCOMPARE(f.draw().roundCounter, 1);
}

// A photo is read and decoded off the window thread: until it is ready the frame and the name
// line still show the one before, together, and a winner's name shows at once over the built-in
// photo, never over the photo of whoever rolled last.
void DrawTest::photoAndNameStayTogether()
{
    StageFixture f;
    // Display mode 2, with a red photo for 阿松 and a blue one for 朵朵, so the frame's image shows
    // whose photo is up.
    f.writeDefaultSettings("100", "2");
    const QByteArray a = gbk(u"阿松"), b = gbk(u"朵朵");
    f.makeRegister({a, b});
    QVERIFY(QDir().mkpath(f.t.dir.photosDir()));
    QImage photo(40, 50, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QVERIFY(photo.save(f.t.dir.photosDir() + u"/阿松.jpg"_s, "JPG"));
    photo.fill(Qt::blue);
    QVERIFY(photo.save(f.t.dir.photosDir() + u"/朵朵.jpg"_s, "JPG"));
    const QByteArray photoA = ReadWholeFile(f.t.dir.photosDir() + u"/阿松.jpg"_s);
    const QByteArray photoB = ReadWholeFile(f.t.dir.photosDir() + u"/朵朵.jpg"_s);
    f.load();
    const PictureEx* frame = f.get<PictureEx>(u"图片框EX_照片");
    LabelEx* nameLine = f.label(u"标签EX_幸运星");
    // The fixture's own database is opened so the test can go to a record and show it without
    // running a round.
    QVERIFY(f.db.RecordDbOpen(f.t.dir.databaseBase()));

    f.db.RecordDbGoTo(1);
    f.stage->ShowCurrentParticipant();
    QTRY_COMPARE(nameLine->caption(), a);
    QCOMPARE(frame->picture(), photoA);

    f.db.RecordDbGoTo(2);
    f.stage->ShowCurrentParticipant();
    QCOMPARE(nameLine->caption(), a); // B's photo is not ready yet
    QCOMPARE(frame->picture(), photoA);
    QTRY_COMPARE(nameLine->caption(), b);
    QCOMPARE(frame->picture(), photoB);
    // The decoded frame is B's blue photo, not A's red one.
    QCOMPARE(frame->image().pixelColor(20, 25).blue(), 254);

    // The reveal of A: the name at once, the built-in photo until A's own is ready.
    f.startRound(1);
    f.rollAndPause();
    // Four reveal ticks run the countdown of 4 down to the first winner (3, 2, 1, 0), as
    // revealTiming traces.
    for (int tick = 0; tick < 4; ++tick)
        f.stage->OnRevealTick();
    QCOMPARE(f.markedNames().size(), 1);
    const QByteArray winner = f.markedNames().first();
    QCOMPARE(nameLine->caption(), winner);
    // The name is already the winner's while the frame still holds the built-in photo; the
    // winner's own photo arrives after.
    QCOMPARE(frame->picture(), Media::defaultPhoto());
    QTRY_COMPARE(frame->picture(), winner == a ? photoA : photoB);
    QCOMPARE(nameLine->caption(), winner);
}

void DrawTest::pauseStartsTheReveal()
{
    StageFixture f;
    f.writeDefaultSettings("100", "2");
    f.makeRegister(10);
    f.load();
    f.startRound(4);
    f.rollAndPause();
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
    // Pause resets the roll counter to 0.
    QCOMPARE(f.draw().roundCounter, 0);
    QVERIFY(f.sound.silent());
    QVERIFY(!f.shown(u"按钮EX_暂停"));
    QVERIFY(f.shown(u"标签EX_过度状态"));
    QCOMPARE(f.label(u"标签EX_过度状态")->caption(), gbk(u"即将\r\n揭晓"));
    QCOMPARE(f.get<PictureEx>(u"图片框EX_照片")->picture(), Media::defaultPhoto());
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), kReading);
    QCOMPARE(f.label(u"标签EX_显示")->caption(), kReading);
    // The countdown starts at 4 and the reveal timer at 1000, so the first winner comes on the
    // fourth reveal tick.
    QCOMPARE(f.draw().revealCountdown, qint16(4));
    QCOMPARE(f.timer(u"时钟2")->period(), 1000);
}

void DrawTest::soundIcons()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    f.load();
    // True when exactly one of the two icons is shown.
    auto oneIcon = [&f] { return f.shown(u"图片框EX_静音") != f.shown(u"图片框EX_声音"); };

    // Before the first Start the icons pause and resume the idle tune.
    f.stage->OnMuteIconClicked();
    QVERIFY(f.sound.mp3Paused());
    QVERIFY(oneIcon() && f.shown(u"图片框EX_声音"));
    f.stage->OnSoundIconClicked();
    QVERIFY(f.sound.mp3Playing());
    QVERIFY(oneIcon() && f.shown(u"图片框EX_静音"));

    // While rolling, mute stops the tune and unmute starts the chosen one from its beginning.
    f.startRound(2);
    f.stage->OnMuteIconClicked();
    QVERIFY(f.sound.silent());
    f.stage->OnSoundIconClicked();
    QCOMPARE(f.sound.loopingWavs(), QList<QByteArray>{Media::drawTuneA()});
    QVERIFY(oneIcon());

    // After the first Start there is no idle tune: outside rolling the icons only swap.
    f.rollAndPause();
    f.revealUntilStopped();
    f.stage->OnMuteIconClicked();
    f.stage->OnSoundIconClicked();
    QVERIFY(f.sound.silent());
    QVERIFY(oneIcon() && f.shown(u"图片框EX_静音"));
}

void DrawTest::revealTiming()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.startRound(2); // one round of item 2 draws two winners
    f.rollAndPause();
    // Forgets the sounds of Start and Pause, so the cue counts below start from 0.
    f.sound.clear();

    f.stage->OnRevealTick(); // 3: the countdown cue
    QCOMPARE(f.sound.countPlays(Media::countdownCue()), 1);
    QCOMPARE(f.sound.countPlays(Media::revealCue()), 0);
    // A stray caption, so the next tick is seen to write "读取中…" itself.
    f.label(u"标签EX_幸运星")->setCaption("x");
    f.stage->OnRevealTick(); // 2: "读取中…"
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), kReading);
    QCOMPARE(f.label(u"标签EX_显示")->caption(), kReading);
    f.stage->OnRevealTick(); // 1: the 80 % rule lets it go on
    QVERIFY(f.dialogs.shown.isEmpty());
    // At countdown 1 the rule is checked: 0 of 30 drawn passes, with no box and nothing drawn yet.
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 0);
    f.stage->OnRevealTick(); // 0: the first winner
    QCOMPARE(f.sound.countPlays(Media::revealCue()), 1);
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 1);
    const QByteArray first = f.label(u"标签EX_显示")->caption();
    QVERIFY(first != kReading);
    // Each winner sets the countdown back to 5, so the next winner needs five ticks: 4, 3 (cue), 2
    // ("读取中…"), 1, 0.
    QCOMPARE(f.draw().revealCountdown, qint16(5));

    // The name stays until the third tick brings "读取中…"; the next winner comes at the fifth.
    for (int i = 0; i < 2; ++i)
        f.stage->OnRevealTick();
    QCOMPARE(f.label(u"标签EX_显示")->caption(), first);
    QCOMPARE(f.sound.countPlays(Media::countdownCue()), 2);
    f.stage->OnRevealTick();
    QCOMPARE(f.label(u"标签EX_显示")->caption(), kReading);
    f.stage->OnRevealTick();
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 1);
    f.stage->OnRevealTick();
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 2);
    QCOMPARE(f.timer(u"时钟2")->period(), 0); // the round ended
    // The countdown is left at 5 once the round has its two winners.
    QCOMPARE(f.draw().revealCountdown, qint16(5));
}

void DrawTest::roundOfThreeWinners()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(40);
    f.load();
    // A last item other than 3, so this round opens a new heading on the board.
    f.draw().lastRoundItem = 5;
    const QByteArray boardBefore = f.boardText();
    f.runRound(3); // 二等奖: quota 8, three a round

    const PrizeItem& item = f.draw().prizeItems[2];
    QCOMPARE(item.已抽名额, 3);
    QCOMPARE(f.ini(3, u"已抽名额"), QByteArray("3"));
    // The radio's caption shows drawn over quota.
    QCOMPARE(f.stage->itemRadio(3)->caption(), gbk(u" 二等奖(3/8)"));
    const QList<QByteArray> winners = f.markedNames();
    QCOMPARE(winners.size(), 3);

    QByteArray expectedBoard = boardBefore + gbk(u"\r\n\r\n二等奖");
    QByteArray expectedList = gbk(u"本次中奖名单");
    const QByteArray list = f.label(u"标签EX_中奖名单")->caption();
    for (int i = 1; i <= 3; ++i) {
        // The list holds the winners in the order drawn; take that order from it.
        const QList<QByteArray> lines = list.split('\n');
        // The caption is "本次中奖名单\r\n\r\nA\r\n\r\nB…". Split on '\n' it gives "本次中奖名单\r", "\r",
        // "A\r", "\r", "B\r", so winner i is at 2 * i, and trimmed drops its '\r'.
        const QByteArray name = lines.value(2 * i).trimmed();
        QVERIFY2(winners.contains(name), name.constData());
        expectedList += "\r\n\r\n" + name;
        expectedBoard += "\r\n\r\n" + QByteArray::number(i) + gbk(u"、") + name;
    }
    expectedList += gbk(u"\r\n\r\n   恭喜以上3位荣获二等奖。");
    QCOMPARE(list, expectedList);
    QCOMPARE(f.boardText(), expectedBoard);
    // The board file holds the same text as the board control.
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), expectedBoard);
    QVERIFY(f.shown(u"标签EX_中奖名单"));
    // A round that leaves the quota unfilled unchecks the item's prize box.
    QVERIFY(!f.stage->prizeBox(3)->isChecked());
    // lastRoundItem becomes 3, so the next round of item 3 adds no heading.
    QCOMPARE(f.draw().lastRoundItem, qint16(3));
    QCOMPARE(f.draw().roundCounter, 0);
    QVERIFY(f.shown(u"按钮EX_开始"));
    QVERIFY(!f.shown(u"标签EX_过度状态"));
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());

    // The next round of the same item goes on at 4 without a heading line.
    f.runRound(3);
    const QByteArray board = f.boardText();
    // One heading for both rounds, with numbers going on from 4 to 6.
    QCOMPARE(board.count(gbk(u"二等奖")), 1);
    QVERIFY(board.contains(gbk(u"\r\n\r\n4、")) && board.contains(gbk(u"\r\n\r\n6、")));
    // Two rounds of three: 3 + 3 = 6.
    QCOMPARE(f.ini(3, u"已抽名额"), QByteArray("6"));
}

void DrawTest::roundEndedByQuota()
{
    StageFixture f;
    f.writeDefaultSettings();
    // 6 of item 3's 8 are already drawn, so a round of three can draw only two: 6 + 2 = 8.
    f.setItem(3, u"已抽名额", "6");
    f.makeRegister(40);
    f.load();
    f.draw().lastRoundItem = 2;
    f.runRound(3);
    QCOMPARE(f.draw().prizeItems[2].已抽名额, 8);
    QCOMPARE(f.markedNames().size(), 2);
    // Reaching the quota leaves the prize box checked.
    QVERIFY(f.stage->prizeBox(3)->isChecked());
    // lastRoundItem stays at the 2 set before the round.
    QCOMPARE(f.draw().lastRoundItem, qint16(2));
    QVERIFY(f.label(u"标签EX_中奖名单")->caption().endsWith(gbk(u"恭喜以上2位荣获二等奖。")));
    // A finished item refuses the next Start.
    f.startRound(3);
    QCOMPARE(gbkToText(f.dialogs.shown.last().text), u"该奖项已抽奖完毕！"_s);
}

void DrawTest::eightyPercentRule_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("drawn"); // sum over the five items before the reveal
    QTest::addColumn<bool>("stops");
    // The reply scripted for the box; 0 where no box is expected.
    QTest::addColumn<int>("answer");
    // 8 of 10 is exactly 80 % and stops, while 7 of 10 goes on. With 9 records 80 % is 7.2, so 8
    // stops and 7 goes on.
    QTest::newRow("10 records, 8 drawn") << 10 << 8 << true << int(MsgAnswer::Yes);
    QTest::newRow("10 records, 7 drawn") << 10 << 7 << false << 0;
    QTest::newRow("9 records, 8 drawn") << 9 << 8 << true << int(MsgAnswer::No);
    QTest::newRow("9 records, 7 drawn") << 9 << 7 << false << 0;
}

void DrawTest::eightyPercentRule()
{
    QFETCH(int, records);
    QFETCH(int, drawn);
    QFETCH(bool, stops);
    QFETCH(int, answer);
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(records);
    f.countRegisterOpenings();
    f.load();
    f.startRound(5);
    // The drawn counts in memory, spread over the items as the rule sums them all.
    f.draw().prizeItems[0].已抽名额 = 1;
    // Item 1 gets 1 and item 5 the rest, for example 1 + 7 = 8, so the row's count is reached only
    // by summing over the items.
    f.draw().prizeItems[4].已抽名额 = drawn - 1;
    f.dialogs.answers = {answer};
    f.rollAndPause();
    // Three ticks take the countdown from 4 to 1, where the rule is checked.
    for (int i = 0; i < 3; ++i)
        f.stage->OnRevealTick();
    QCOMPARE(f.timer(u"时钟2")->period() == 0, stops);
    if (stops) {
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(gbkToText(f.dialogs.shown[0].text),
                 u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"_s);
        // This box has style 68; a Yes asks the counted loader for the register.
        QCOMPARE(f.dialogs.shown[0].style, 68);
        QCOMPARE(f.registerOpenings, answer == MsgAnswer::Yes ? 1 : 0);
        // A stop closes the record database.
        QVERIFY(!f.db.isOpen());
        // The countdown stays at 1, the tick where the stop came.
        QCOMPARE(f.draw().revealCountdown, qint16(1));
        // The round ends without winners: Start is back, the items unlocked, nothing is written.
        QVERIFY(f.shown(u"按钮EX_开始") && !f.shown(u"按钮EX_暂停"));
        QVERIFY(!f.shown(u"标签EX_过度状态"));
        QVERIFY(f.stage->itemRadio(1)->isEnabled());
        QVERIFY(!f.shown(u"标签EX_中奖名单"));
        QVERIFY(f.ini(5, u"已抽名额").isEmpty());
    } else {
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(f.db.isOpen());
    }
}

void DrawTest::eightyPercentStopEndsTheRound()
{
    // Five participants, five winners a round: the rule stops the fifth reveal. The four winners
    // are saved as at a round end, and once participants are added the event goes on.
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(5);
    f.countRegisterOpenings();
    // Yes to the box, so the register is asked for once.
    f.dialogs.answers = {MsgAnswer::Yes};
    f.load();
    // Before the fifth reveal 4 of 5 are drawn, exactly 80 %, so the rule stops the round with
    // four winners.
    f.runRound(5);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(gbkToText(f.dialogs.shown[0].text),
             u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"_s);
    QCOMPARE(f.registerOpenings, 1);
    QVERIFY(f.label(u"标签EX_中奖名单")->caption().endsWith(gbk(u"\r\n\r\n   恭喜以上4位荣获鼓励奖。")));
    // The four winners are saved as the drawn count.
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("4"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), f.boardText());
    QVERIFY(f.boardText().contains(gbk(u"\r\n\r\n4、")));
    QVERIFY(f.shown(u"按钮EX_开始") && !f.shown(u"标签EX_过度状态"));
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
    QVERIFY(!f.stage->prizeBox(5)->isChecked());
    // The stop left the stage's database closed.
    QVERIFY(!f.db.isOpen());

    // Five more participants: the next round goes on from 5 until the rule stops it at 8 of 10.
    RecordDb adder;
    QVERIFY(adder.RecordDbOpen(f.t.dir.databaseFile()));
    for (int i = 6; i <= 10; ++i)
        QVERIFY(adder.RecordDbAdd({gbk(u"新人") + QByteArray::number(i), {}, {}}));
    // Closed before the next round starts.
    adder.RecordDbClose();
    f.dialogs.shown.clear();
    f.dialogs.answers = {MsgAnswer::No};
    // With 10 records, reveals go on until 8 are drawn (80 %). This round adds winners 5 to 8 and
    // stops before a ninth.
    f.runRound(5);
    QCOMPARE(f.dialogs.shown.size(), 1); // stopped again by the rule
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 8);
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("8"));
    QCOMPARE(f.markedNames().size(), 8);
    const QByteArray board = ReadWholeFile(f.t.dir.boardFile());
    // Same item, so the heading appears once.
    QCOMPARE(board.count(gbk(u"鼓励奖")), 1);
    QVERIFY(board.contains(gbk(u"\r\n\r\n5、")) && board.contains(gbk(u"\r\n\r\n8、")));
    QVERIFY(f.label(u"标签EX_中奖名单")->caption().endsWith(gbk(u"恭喜以上4位荣获鼓励奖。")));
    QVERIFY(f.shown(u"按钮EX_开始"));
}

void DrawTest::winnerNameOutsideDisplayModes()
{
    StageFixture f;
    f.writeDefaultSettings();
    // Deleting the display key leaves displayMode at 0, outside the three modes.
    QVERIFY(IniDeleteKey(f.t.dir.settingsFile(), gbk(u"抽奖"), gbk(u"抽奖形式")));
    f.makeRegister({gbk(u"青禾"), gbk(u"糖糖"), gbk(u"圆圆"), gbk(u"笑笑"), gbk(u"邮差")});
    f.load();
    QCOMPARE(f.draw().displayMode, qint16(0));
    f.runRound(1);
    const QByteArray winner = f.markedNames().value(0);
    QVERIFY(!winner.isEmpty());
    QVERIFY(!f.boardText().contains(kReading));
    // The board gets the winner's name, never the waiting caption.
    QVERIFY(f.boardText().endsWith(gbk(u"1、") + winner));
    // A one-winner list names the winner inside the sentence itself.
    QVERIFY(f.label(u"标签EX_中奖名单")->caption().endsWith(gbk(u"   恭喜") + winner + gbk(u"荣获特等奖。")));
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), winner); // not "读取中…"
}

void DrawTest::revealShowsTheWinnersName_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("remarkOnDisplay");
    QTest::newRow("name") << QByteArray("1") << false;
    QTest::newRow("photo") << QByteArray("2") << false;
    QTest::newRow("remark") << QByteArray("3") << true;
}

void DrawTest::revealShowsTheWinnersName()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, remarkOnDisplay);
    StageFixture f;
    f.writeDefaultSettings("100", mode);
    f.makeRegister({gbk(u"青禾"), gbk(u"糖糖"), gbk(u"圆圆"), gbk(u"笑笑"), gbk(u"邮差"), gbk(u"阿松")});
    f.load();
    // A last item other than 2, so the board opens with the 一等奖 heading.
    f.draw().lastRoundItem = 5;
    f.runRound(2); // two winners
    const QList<QByteArray> marked = f.markedNames();
    QCOMPARE(marked.size(), 2);
    const QList<QByteArray> list = f.label(u"标签EX_中奖名单")->caption().split('\n');
    const QByteArray first = list.value(2).trimmed(), second = list.value(4).trimmed();
    QVERIFY(marked.contains(first) && marked.contains(second) && first != second);
    // After the round the name line keeps the last winner.
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), second);
    if (remarkOnDisplay)
        QCOMPARE(f.label(u"标签EX_显示")->caption(), gbk(u"备注") + second);
    // The board starts empty in a fresh directory, so this is its whole text.
    QCOMPARE(f.boardText(), gbk(u"\r\n\r\n一等奖\r\n\r\n1、") + first + gbk(u"\r\n\r\n2、") + second);
}

void DrawTest::rollingReachesEveryRecord()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(40);
    {
        RecordDb other; // winners of an earlier round roll too
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        // Marks records 1, 5, 9 and so on up to 37: ten of the 40.
        for (int n = 1; n <= 40; n += 4) {
            other.RecordDbGoTo(n);
            QVERIFY(other.RecordDbMarkDeleted());
        }
    }
    f.load();
    f.startRound(5);
    QSet<QByteArray> seen;
    // Stops as soon as all 40 have shown, or after 1000 ticks.
    for (int i = 0; i < 1000 && seen.size() < 40; ++i) {
        f.stage->OnRollTick();
        seen.insert(f.label(u"标签EX_显示")->caption());
    }
    // In the default name mode every record shows its own name, so 40 distinct captions means
    // every record came up, marked ones too.
    QCOMPARE(seen.size(), 40);
}

void DrawTest::winnersListHiddenAtNextStart()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    f.load();
    f.runRound(2);
    QVERIFY(f.shown(u"标签EX_中奖名单"));
    f.startRound(3);
    QVERIFY(!f.shown(u"标签EX_中奖名单"));
    // Start also resets the caption to its heading alone.
    QCOMPARE(f.label(u"标签EX_中奖名单")->caption(), gbk(u"本次中奖名单"));
}

void DrawTest::wholeRoundWithRealTimers()
{
    StageFixture f;
    // Speed "50" with the real timers running; the waits below give the roll and the reveal room
    // to end on their own.
    f.writeDefaultSettings("50");
    f.makeRegister(10);
    f.load();
    f.stage->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.stage));
    QTest::mouseClick(f.stage->itemRadio(1), Qt::LeftButton);
    QCOMPARE(f.draw().selectedItem, qint16(1));
    QTest::mouseClick(f.get<QWidget>(u"按钮EX_开始"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"按钮EX_暂停"), 5000);
    QTest::mouseClick(f.get<QWidget>(u"按钮EX_暂停"), Qt::LeftButton);
    // Start comes back once the reveal has ended on its own.
    QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"按钮EX_开始"), 15000);
    QCOMPARE(f.draw().prizeItems[0].已抽名额, 1);
    QCOMPARE(f.markedNames().size(), 1);
    QCOMPARE(f.ini(1, u"已抽名额"), QByteArray("1"));
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).endsWith(gbk(u"1、") + f.markedNames().value(0)));
}

void DrawTest::everyComponentThroughTheMouse()
{
    StageFixture f;
    f.writeDefaultSettings("50");
    f.makeRegister(20);
    f.load();
    f.stage->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.stage));
    // Clicks at the widget's centre, as a user would.
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    QWidget* const start = f.get<QWidget>(u"按钮EX_开始");
    QWidget* const pause = f.get<QWidget>(u"按钮EX_暂停");
    QWidget* const mute = f.get<QWidget>(u"图片框EX_静音");
    QWidget* const unmute = f.get<QWidget>(u"图片框EX_声音");
    const QPoint spot = start->geometry().center(); // Start, Pause and the status label share it

    // From item 5 down to 1, so item 1 is the one chosen when Start is clicked.
    for (int k = 5; k >= 1; --k) {
        click(f.stage->itemRadio(k));
        QCOMPARE(f.draw().selectedItem, qint16(k));
        QVERIFY(f.stage->itemRadio(k)->isChecked());
    }
    // Before the first Start the icons pause and resume the idle tune.
    click(mute);
    QVERIFY(f.sound.mp3Paused());
    QVERIFY(!f.shown(u"图片框EX_静音") && f.shown(u"图片框EX_声音"));
    click(unmute);
    QVERIFY(f.sound.mp3Playing());
    QVERIFY(f.shown(u"图片框EX_静音") && !f.shown(u"图片框EX_声音"));

    // Before Start, the shared spot belongs to Start.
    QCOMPARE(f.stage->childAt(spot), start);
    click(start);
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    click(mute);
    QVERIFY(f.sound.silent());
    click(unmute);
    QCOMPARE(f.sound.loopingWavs(), QList<QByteArray>{Media::drawTuneA()});

    // A restart while rolling leaves Pause on the spot, and Pause works.
    QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"按钮EX_暂停"), 5000);
    // A restart mid-roll rewrites the board file to its heading alone and leaves the roll running.
    click(f.get<QWidget>(u"标签EX_重新开始"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    QCOMPARE(f.stage->childAt(spot), pause);
    click(pause);
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
    QCOMPARE(f.timer(u"时钟2")->period(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"按钮EX_开始"), 15000);
    // After the reveal, Start is back on the spot.
    QCOMPARE(f.stage->childAt(spot), start);
    QCOMPARE(f.draw().prizeItems[0].已抽名额, 1);
    QCOMPARE(f.markedNames().size(), 1);
    // No box was shown along the way.
    QVERIFY(f.dialogs.shown.isEmpty());
}

// An operator without a mouse: Space and the arrows choose the item, Space starts and pauses;
// while it rolls the arrows reach no other item.
void DrawTest::itemStartAndPauseByKeyboard()
{
    StageFixture f;
    f.writeDefaultSettings("50");
    f.makeRegister(10);
    f.load();
    f.stage->show();
    f.stage->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.stage));
    QWindow* window = f.stage->windowHandle();
    // Gives the widget focus, then sends the key to the window, which delivers it to the focused
    // widget.
    const auto press = [window](QWidget* focused, Qt::Key key) {
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, key);
    };

    press(f.stage->itemRadio(1), Qt::Key_Space);
    QCOMPARE(f.draw().selectedItem, qint16(1));
    // Down on item 1 moves the choice to item 2.
    press(f.stage->itemRadio(1), Qt::Key_Down);
    QCOMPARE(f.draw().selectedItem, qint16(2));
    QVERIFY(f.stage->itemRadio(2)->isChecked());
    press(f.get<QWidget>(u"按钮EX_开始"), Qt::Key_Space);
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    press(f.stage->itemRadio(2), Qt::Key_Down);
    // While rolling, the other items are disabled, so Down and Up leave item 2 chosen.
    press(f.stage->itemRadio(2), Qt::Key_Up);
    QCOMPARE(f.draw().selectedItem, qint16(2));
    QVERIFY(f.stage->itemRadio(2)->isChecked());

    // Fifteen roll ticks by hand bring Pause up.
    for (int tick = 0; tick < 15; ++tick)
        f.stage->OnRollTick();
    press(f.get<QWidget>(u"按钮EX_暂停"), Qt::Key_Space);
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
    QCOMPARE(f.timer(u"时钟2")->period(), 1000);
}

// Builds the application object and runs every private slot of DrawTest.
QTEST_MAIN(DrawTest)
#include "test_draw.moc"
