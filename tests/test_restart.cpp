// The draw restart: what it resets, what it leaves, and draws that go on across it.
#include "tests/support/FaultInjection.h"
#include "tests/support/StageFixture.h"

class RestartTest : public QObject {
    Q_OBJECT
private slots:
    void restartAfterRounds();
    void restartWithNothingDrawn();
    void restartWhileRolling();
    void restartDuringReveal();
    void firstRoundAfterRestartHasItsHeading();
    void restartAfterEightyPercentStop();
    void restartKeepsTheOldBoardBesideIt_data();
    void restartKeepsTheOldBoardBesideIt();
    void oldBoardThatCannotBeKeptIsNotReplaced();
    void restartLeavesTheDrawAlone();
    void noSecondDrawAfterRestartDuringReveal();
};

void RestartTest::restartAfterRounds()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(3);
    f.runRound(2);
    QCOMPARE(f.markedNames().size(), 5);
    const int lastRoundItem = f.ctx.state.lastRoundItem;
    f.sound.clear();
    f.stage->RestartDraw();

    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.markedNames().isEmpty());
    QVERIFY(!f.db.isOpen());
    QVERIFY(!ReadWholeFile(f.t.dir.settingsFile()).contains(Gbk(u"已抽名额")));
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(f.ctx.state.prizeItems[k - 1].已抽名额, 0);
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
        QVERIFY(!f.stage->prizeBox(k)->isChecked());
    }
    QCOMPARE(f.ini(3, u"名额"), QByteArray("8"));
    QCOMPARE(f.ini(3, u"项目名称"), Gbk(u"二等奖"));
    QCOMPARE(f.stage->itemRadio(3)->caption(), Gbk(u" 二等奖(0/8)"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), Gbk(u" 幸运星榜单"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()).size(), 11);
    QCOMPARE(f.boardText(), Gbk(u" 幸运星榜单"));
    QCOMPARE(f.label(u"标签EX_中奖名单")->caption(), Gbk(u"本次中奖名单"));
    QVERIFY(f.shown(u"标签EX_中奖名单")); // its visibility is left as it was
    QVERIFY(f.shown(u"图片框EX_静音") && !f.shown(u"图片框EX_声音"));
    QVERIFY(!f.shown(u"标签EX_过度状态"));
    QVERIFY(f.shown(u"按钮EX_开始"));
    QCOMPARE(f.get<PictureEx>(u"图片框EX_照片")->picture(), Media::defaultPhoto());
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), Gbk(u"幸运星"));
    QCOMPARE(f.sound.mp3Path(), f.t.dir.backMusicFile());
    QVERIFY(f.sound.mp3Playing());
    QCOMPARE(f.ctx.state.lastRoundItem, qint16(lastRoundItem));
    QCOMPARE(f.ctx.state.selectedItem, qint16(2));

    // Everybody can win again, and the mute icon pauses the idle tune again.
    f.stage->OnMuteIconClicked();
    QVERIFY(f.sound.mp3Paused());
    f.stage->OnSoundIconClicked();
    f.runRound(2);
    QCOMPARE(f.markedNames().size(), 2);
}

void RestartTest::restartWithNothingDrawn()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.load();
    QCOMPARE(f.sound.count(RecordingSound::Kind::Mp3Play), 1);
    f.stage->RestartDraw(); // no database file: the other steps still run
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), Gbk(u" 幸运星榜单"));
    QCOMPARE(f.sound.count(RecordingSound::Kind::Mp3Play), 2);
    QVERIFY(!QFile::exists(f.t.dir.databaseFile()));
}

void RestartTest::restartWhileRolling()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    f.load();
    f.startRound(4);
    for (int i = 0; i < 5; ++i)
        f.stage->OnRollTick();
    f.stage->RestartDraw();
    // The rolling goes on with its tune beside the idle tune; the spot and the item lock stay
    // the draw's until its round ends.
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    QCOMPARE(f.sound.loopingWavs(), QList<QByteArray>{Media::drawTuneA()});
    QVERIFY(f.sound.mp3Playing());
    QVERIFY(!f.shown(u"按钮EX_开始"));
    QVERIFY(f.shown(u"标签EX_过度状态"));
    QVERIFY(!f.stage->itemRadio(1)->isEnabled() && f.stage->itemRadio(4)->isEnabled());
    QCOMPARE(f.ctx.state.roundCounter, 5);
    for (int i = 0; i < 10; ++i)
        f.stage->OnRollTick();
    QVERIFY(f.shown(u"按钮EX_暂停"));
    QVERIFY(!f.shown(u"按钮EX_开始") && !f.shown(u"标签EX_过度状态"));
    // Pause leads to a reveal that counts from the reset state.
    f.stage->OnPauseClicked();
    f.revealUntilStopped();
    QCOMPARE(f.ctx.state.prizeItems[3].已抽名额, 4);
    QCOMPARE(f.ini(4, u"已抽名额"), QByteArray("4"));
}

void RestartTest::restartDuringReveal()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(5);
    f.startRound(5);
    f.rollAndPause();
    for (int i = 0; i < 4 + 5; ++i) // two winners of the second round
        f.stage->OnRevealTick();
    QCOMPARE(f.ctx.state.prizeItems[4].已抽名额, 7);
    f.stage->RestartDraw();
    QCOMPARE(f.ctx.state.prizeItems[4].已抽名额, 0);
    QVERIFY(f.timer(u"时钟2")->period() > 0);
    f.revealUntilStopped();
    // Three more winners, counted from 0, and saved at the round end.
    QCOMPARE(f.ctx.state.prizeItems[4].已抽名额, 3);
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("3"));
    QCOMPARE(f.markedNames().size(), 3);
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).startsWith(Gbk(u" 幸运星榜单\r\n\r\n1、")));
}

void RestartTest::firstRoundAfterRestartHasItsHeading()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(4); // unfinished: lastRoundItem 4
    f.stage->RestartDraw();
    f.runRound(4);
    // The board starts afresh: its first winner stands under the item's heading.
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).startsWith(Gbk(u" 幸运星榜单\r\n\r\n三等奖\r\n\r\n1、")));
}

void RestartTest::restartAfterEightyPercentStop()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(5);
    f.load();
    f.runRound(5); // 4 of 5 drawn, then the rule stops the fifth reveal
    QCOMPARE(f.timer(u"时钟2")->period(), 0);
    f.dialogs.shown.clear();
    f.stage->RestartDraw();
    QVERIFY(f.shown(u"按钮EX_开始"));
    QVERIFY(f.markedNames().isEmpty());
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
    f.runRound(2);
    QCOMPARE(f.markedNames().size(), 2);
}

void RestartTest::restartKeepsTheOldBoardBesideIt_data()
{
    QTest::addColumn<QByteArray>("board"); // the board file before the event; "-": none
    QTest::addColumn<int>("rounds");       // rounds of item 2 drawn before the restart
    QTest::addColumn<bool>("kept");
    const QByteArray title = Gbk(u" 幸运星榜单");
    QTest::newRow("winners drawn") << title << 2 << true;
    QTest::newRow("a board from before, with bytes that are no text")
        << title + Gbk(u"\r\n\r\n特等奖\r\n\r\n1、老客户\n手写") + QByteArray("\xff\x80\0z", 5) << 0 << true;
    QTest::newRow("the title alone") << title << 0 << false;
    QTest::newRow("no board file") << QByteArray("-") << 0 << false;
}

void RestartTest::restartKeepsTheOldBoardBesideIt()
{
    QFETCH(QByteArray, board);
    QFETCH(int, rounds);
    QFETCH(bool, kept);
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    if (board != "-")
        QVERIFY(WriteWholeFile(f.t.dir.boardFile(), board));
    f.load();
    for (int i = 0; i < rounds; ++i)
        f.runRound(2);
    const QByteArray before = ReadWholeFile(f.t.dir.boardFile());
    const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
    f.stage->RestartDraw();
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), Gbk(u" 幸运星榜单"));
    const QStringList keptFiles = QDir(f.t.dir.root()).entryList({u"中奖名单-*.txt"_s}, QDir::Files);
    QCOMPARE(keptFiles.size(), kept ? 1 : 0);
    if (!kept)
        return;
    // Named by the time of the restart, holding the old board's bytes as they were.
    const QDateTime at = QDateTime::fromString(keptFiles[0].mid(5, 15), u"yyyyMMdd-HHmmss"_s);
    QVERIFY2(at.isValid() && at >= from.addMSecs(-from.time().msec()) && at <= to, qPrintable(keptFiles[0]));
    QCOMPARE(keptFiles[0], u"中奖名单-"_s + at.toString(u"yyyyMMdd-HHmmss"_s) + u".txt"_s);
    QCOMPARE(ReadWholeFile(f.t.dir.root() + u'/' + keptFiles[0]), before);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void RestartTest::oldBoardThatCannotBeKeptIsNotReplaced()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(2);
    const QByteArray before = ReadWholeFile(f.t.dir.boardFile());
    // Its copy cannot be written, whichever second the restart falls in.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList keptNames;
    for (int s = 0; s < 5; ++s)
        keptNames << QFileInfo(f.t.dir.keptBoardFile(now.addSecs(s))).fileName();
    FaultInjection::failRenamesOnto(keptNames);
    f.stage->RestartDraw();
    FaultInjection::failRenamesOnto({});
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), before);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(GbkToText(f.dialogs.shown[0].text).contains(u"中奖名单-"_s));

    f.stage->RestartDraw(); // with the disk mended
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), Gbk(u" 幸运星榜单"));
    const QStringList kept = QDir(f.t.dir.root()).entryList({u"中奖名单-*.txt"_s}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ReadWholeFile(f.t.dir.root() + u'/' + kept[0]), before);
}

void RestartTest::restartLeavesTheDrawAlone()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    f.load();
    f.runRound(2);
    f.startRound(3);
    for (int i = 0; i < 20; ++i)
        f.stage->OnRollTick();
    const StageState before = f.ctx.state;
    const QByteArray display = f.label(u"标签EX_显示")->caption();
    f.stage->RestartDraw();
    const StageState& after = f.ctx.state;
    QCOMPARE(after.tuneToggle, before.tuneToggle);
    QCOMPARE(after.selectedItem, before.selectedItem);
    QCOMPARE(after.lastRoundItem, before.lastRoundItem);
    QCOMPARE(after.roundCounter, before.roundCounter);
    QCOMPARE(after.revealCountdown, before.revealCountdown);
    QCOMPARE(f.label(u"标签EX_显示")->caption(), display);
    QVERIFY(!f.shown(u"标签EX_中奖名单")); // hidden by the Start, and left so
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    QVERIFY(f.shown(u"按钮EX_暂停") && !f.shown(u"按钮EX_开始"));
}

void RestartTest::noSecondDrawAfterRestartDuringReveal()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.startRound(5); // five a round
    f.rollAndPause();
    for (int i = 0; i < 4; ++i) // the first winner
        f.stage->OnRevealTick();
    f.stage->RestartDraw();
    // The running reveal keeps the spot and the item lock: Start is not offered, and pressed
    // anyway it says why and starts nothing.
    QVERIFY(!f.shown(u"按钮EX_开始"));
    QVERIFY(f.shown(u"标签EX_过度状态"));
    for (int k = 1; k <= 4; ++k)
        QVERIFY(!f.stage->itemRadio(k)->isEnabled());
    f.stage->OnStartClicked();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Information));
    QCOMPARE(f.timer(u"时钟1")->period(), 0);
    QVERIFY(f.sound.loopingWavs().isEmpty());

    // The reveal ends its round as it would have: four more winners, counted from the restart.
    f.revealUntilStopped();
    QCOMPARE(f.ctx.state.prizeItems[4].已抽名额, 4);
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("4"));
    QCOMPARE(f.markedNames().size(), 4);
    QVERIFY(f.shown(u"按钮EX_开始") && !f.shown(u"标签EX_过度状态"));
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
    f.runRound(3);
    QCOMPARE(f.ctx.state.prizeItems[2].已抽名额, 3);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

QTEST_MAIN(RestartTest)
#include "test_restart.moc"
