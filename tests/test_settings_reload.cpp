// Reading "setting.ini" and "中奖名单.txt" into the stage.
#include "tests/support/StageFixture.h"

#include <QSignalSpy>

class SettingsReloadTest : public QObject {
    Q_OBJECT
private slots:
    void quotaReading_data();
    void quotaReading();
    void drawnAboveQuotaLeavesBoxUnchecked();
    void modesOnlyExactTexts_data();
    void modesOnlyExactTexts();
    void displayModeSwitchesVisibility();
    void boardFile_data();
    void boardFile();
    void reloadLeavesDrawStateAlone();
    void savesReachTheStageAsEvents();
};

void SettingsReloadTest::quotaReading_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("quota");
    QTest::newRow("plain") << QByteArray("12") << 12;
    // The quota is kept in 16 bits: 40000 - 65536 = -25536, and 70000 - 65536 = 4464.
    QTest::newRow("16-bit wrap 40000") << QByteArray("40000") << -25536;
    QTest::newRow("16-bit wrap 70000") << QByteArray("70000") << 4464;
    // Full-width digits, space and minus sign read as their ASCII forms.
    QTest::newRow("full-width digits") << gbk(u"１２") << 12;
    QTest::newRow("full-width space and sign") << gbk(u"　－３") << -3;
    // A leading non-digit gives 0, while digits after leading blanks are read up to the first
    // other character, so "  8人" gives 8.
    QTest::newRow("letters first") << QByteArray("abc12") << 0;
    QTest::newRow("digits then letters") << QByteArray("  8人") << 8;
    QTest::newRow("empty") << QByteArray() << 0;
}

void SettingsReloadTest::quotaReading()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, quota);
    StageFixture f;
    f.setItem(2, u"项目名称", gbk(u"一等奖"));
    f.setItem(2, u"名额", stored);
    f.load();
    QCOMPARE(int(f.draw().prizeItems[1].名额), quota);
    // The caption has the form " name(drawn/quota)", with a leading space; nothing is drawn here,
    // so drawn is 0.
    QCOMPARE(f.stage->itemRadio(2)->caption(), gbk(u" 一等奖(0/") + QByteArray::number(quota) + ")");
    // With 0 drawn, the box is checked only for quota 0. Quotas -3 and -25536 leave it unchecked,
    // so being above the quota does not check it.
    QCOMPARE(f.stage->prizeBox(2)->isChecked(), quota == 0);
}

void SettingsReloadTest::drawnAboveQuotaLeavesBoxUnchecked()
{
    StageFixture f;
    f.setItem(3, u"名额", "5");
    f.setItem(3, u"已抽名额", "7");
    f.setItem(4, u"名额", "5");
    f.setItem(4, u"已抽名额", "5");
    f.load();
    // Item 3 has no name set, so the caption is only the counts; 7 drawn against a quota of 5
    // stays unchecked, while 5 of 5 is checked.
    QCOMPARE(f.stage->itemRadio(3)->caption(), QByteArray(" (7/5)"));
    QVERIFY(!f.stage->prizeBox(3)->isChecked());
    QVERIFY(f.stage->prizeBox(4)->isChecked());
}

void SettingsReloadTest::modesOnlyExactTexts_data()
{
    QTest::addColumn<QByteArray>("noRepeat");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<int>("noRepeatMode");
    QTest::addColumn<int>("displayMode");
    QTest::newRow("valid") << QByteArray("1") << QByteArray("3") << 1 << 3;
    QTest::newRow("out of range") << QByteArray("3") << QByteArray("4") << 2 << 2;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 2 << 2;
    QTest::newRow("full-width") << gbk(u"１") << gbk(u"１") << 2 << 2;
}

void SettingsReloadTest::modesOnlyExactTexts()
{
    QFETCH(QByteArray, noRepeat);
    QFETCH(QByteArray, display);
    QFETCH(int, noRepeatMode);
    QFETCH(int, displayMode);
    StageFixture f;
    // Both modes load as 2 first, so a rejected text shows up as that earlier value kept.
    f.setIni(gbk(u"抽奖方式"), "2");
    f.setIni(gbk(u"抽奖形式"), "2");
    f.load();
    f.setIni(gbk(u"抽奖方式"), noRepeat);
    f.setIni(gbk(u"抽奖形式"), display);
    // Reads the file again into the stage that is already loaded.
    f.stage->ReloadDrawSettings();
    QCOMPARE(int(f.draw().noRepeatMode), noRepeatMode);
    QCOMPARE(int(f.draw().displayMode), displayMode);
    // Modes 1 and 3 show the display line alone; mode 2 the photo frame and the name line.
    const bool photo = displayMode == 2;
    // Display mode 2 shows the photo frame and the name line; modes 1 and 3 show the display line
    // instead.
    QCOMPARE(f.shown(u"标签EX_显示"), !photo);
    QCOMPARE(f.shown(u"图片框EX_照片"), photo);
    QCOMPARE(f.shown(u"标签EX_幸运星"), photo);
}

void SettingsReloadTest::displayModeSwitchesVisibility()
{
    StageFixture f;
    f.writeDefaultSettings("100", "2");
    f.load();
    QVERIFY(f.shown(u"图片框EX_照片") && f.shown(u"标签EX_幸运星") && !f.shown(u"标签EX_显示"));
    f.setIni(gbk(u"抽奖形式"), "1");
    f.stage->ReloadDrawSettings();
    QVERIFY(!f.shown(u"图片框EX_照片") && !f.shown(u"标签EX_幸运星") && f.shown(u"标签EX_显示"));
}

void SettingsReloadTest::boardFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("board");
    // A saved board comes back byte for byte, CRLFs included.
    const QByteArray saved = gbk(u" 幸运星榜单\r\n\r\n特等奖\r\n\r\n1、阿松");
    QTest::newRow("saved board") << saved << saved;
    QTest::newRow("zero byte ends it")
        << gbk(u" 幸运星榜单") + QByteArray("\0tail", 5) << gbk(u" 幸运星榜单");
    // An empty file gives an empty board.
    QTest::newRow("empty file") << QByteArray("") << QByteArray();
}

void SettingsReloadTest::boardFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, board);
    StageFixture f;
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), bytes));
    f.load();
    QCOMPARE(f.boardText(), board);
    // A stage loaded again works on the same state: its own board box shows the board too.
    delete f.stage;
    f.load();
    QCOMPARE(f.boardText(), board);
}

void SettingsReloadTest::reloadLeavesDrawStateAlone()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    f.load();
    f.startRound(3);
    f.stage->OnRollTick();
    const QByteArray shownName = f.label(u"标签EX_显示")->caption();
    f.stage->ReloadDrawSettings();
    // A reload mid-roll keeps item 3 selected, the roll timer running, the other items locked and
    // the shown name in place. After one tick the round counter still reads 1.
    QCOMPARE(f.draw().selectedItem, qint16(3));
    QVERIFY(f.timer(u"时钟1")->period() > 0);
    QVERIFY(!f.stage->itemRadio(1)->isEnabled());
    QVERIFY(f.stage->itemRadio(3)->isChecked());
    QCOMPARE(f.label(u"标签EX_显示")->caption(), shownName);
    QCOMPARE(f.draw().roundCounter, 1);
}

void SettingsReloadTest::savesReachTheStageAsEvents()
{
    StageFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    f.load();
    QSignalSpy deferred(&f.ctx.events, &ProgramEvents::settingsDeferred);
    QSignalSpy taken(&f.ctx.events, &ProgramEvents::settingsTaken);

    f.setItem(1, u"项目名称", gbk(u"金奖"));
    // Outside a round the stage takes the save at once: taken rises to 1, deferred stays 0, and
    // the caption shows the new name with quota 1.
    emit f.ctx.events.settingsSaved();
    QCOMPARE(f.stage->itemRadio(1)->caption(), gbk(u" 金奖(0/1)"));
    QCOMPARE(deferred.count(), 0);
    QCOMPARE(taken.count(), 1);

    // In a round, taken once the round has ended.
    f.startRound(3);
    f.setItem(1, u"项目名称", gbk(u"银奖"));
    // In a round the save is deferred and the caption keeps 金奖; taken only rises once the reveal
    // has ended the round.
    emit f.ctx.events.settingsSaved();
    QCOMPARE(deferred.count(), 1);
    QCOMPARE(taken.count(), 1);
    QCOMPARE(f.stage->itemRadio(1)->caption(), gbk(u" 金奖(0/1)"));
    f.rollAndPause();
    f.revealUntilStopped();
    QCOMPARE(taken.count(), 2);
    QCOMPARE(f.stage->itemRadio(1)->caption(), gbk(u" 银奖(0/1)"));

    // A closed stage only waits to be deleted; the next one loaded reads the file.
    f.setItem(1, u"项目名称", gbk(u"铜奖"));
    // After close, a save is neither taken nor deferred, and the draw state keeps the name 银奖.
    f.stage->close();
    emit f.ctx.events.settingsSaved();
    QCOMPARE(taken.count(), 2);
    QCOMPARE(f.draw().prizeItems[0].项目名称, gbk(u"银奖"));
}

QTEST_MAIN(SettingsReloadTest)
#include "test_settings_reload.moc"
