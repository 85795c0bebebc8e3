// The draw restart on the stage: what it resets, what it leaves, and draws that go on across it.
#include "tests/support/StageFixture.h"

class RestartTest : public QObject {
    Q_OBJECT
private slots:
    void restartAfterRounds();
    void restartWithNothingDrawn();
    void restartWhileRolling();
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
    const int lastRoundItem = f.draw().lastRoundItem;
    f.sound.clear();
    f.stage->RestartDraw();

    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.markedNames().isEmpty());
    QVERIFY(!f.db.isOpen());
    QVERIFY(!ReadWholeFile(f.t.dir.settingsFile()).contains(gbk(u"已抽名额")));
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(f.draw().prizeItems[k - 1].已抽名额, 0);
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
        QVERIFY(!f.stage->prizeBox(k)->isChecked());
    }
    QCOMPARE(f.ini(3, u"名额"), QByteArray("8"));
    QCOMPARE(f.ini(3, u"项目名称"), gbk(u"二等奖"));
    QCOMPARE(f.stage->itemRadio(3)->caption(), gbk(u" 二等奖(0/8)"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()).size(), 11);
    QCOMPARE(f.boardText(), gbk(u" 幸运星榜单"));
    QCOMPARE(f.label(u"标签EX_中奖名单")->caption(), gbk(u"本次中奖名单"));
    QVERIFY(f.shown(u"标签EX_中奖名单")); // its visibility is left as it was
    QVERIFY(f.shown(u"图片框EX_静音") && !f.shown(u"图片框EX_声音"));
    QVERIFY(!f.shown(u"标签EX_过度状态"));
    QVERIFY(f.shown(u"按钮EX_开始"));
    QCOMPARE(f.get<PictureEx>(u"图片框EX_照片")->picture(), Media::defaultPhoto());
    QCOMPARE(f.label(u"标签EX_幸运星")->caption(), gbk(u"幸运星"));
    QCOMPARE(f.sound.mp3Path(), f.t.dir.backMusicFile());
    QVERIFY(f.sound.mp3Playing());
    QCOMPARE(f.draw().lastRoundItem, qint16(lastRoundItem));
    QCOMPARE(f.draw().selectedItem, qint16(2));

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
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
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
    QCOMPARE(f.draw().roundCounter, 5);
    for (int i = 0; i < 10; ++i)
        f.stage->OnRollTick();
    QVERIFY(f.shown(u"按钮EX_暂停"));
    QVERIFY(!f.shown(u"按钮EX_开始") && !f.shown(u"标签EX_过度状态"));
    // Pause leads to a reveal that counts from the reset state.
    f.stage->OnPauseClicked();
    f.revealUntilStopped();
    QCOMPARE(f.draw().prizeItems[3].已抽名额, 4);
    QCOMPARE(f.ini(4, u"已抽名额"), QByteArray("4"));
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
    const StageState stageBefore = f.ctx.state;
    const DrawState before = f.draw();
    const QByteArray display = f.label(u"标签EX_显示")->caption();
    f.stage->RestartDraw();
    const DrawState& after = f.draw();
    QCOMPARE(f.ctx.state.tuneToggle, stageBefore.tuneToggle);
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
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 4);
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("4"));
    QCOMPARE(f.markedNames().size(), 4);
    QVERIFY(f.shown(u"按钮EX_开始") && !f.shown(u"标签EX_过度状态"));
    for (int k = 1; k <= 5; ++k)
        QVERIFY(f.stage->itemRadio(k)->isEnabled());
    f.runRound(3);
    QCOMPARE(f.draw().prizeItems[2].已抽名额, 3);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

QTEST_MAIN(RestartTest)
#include "test_restart.moc"
