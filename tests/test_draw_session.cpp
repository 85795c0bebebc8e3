// The draw's rules against the draw session alone, no window: the rolling speed, the board's
// headings and closing lines, the round end's saves and the restart's.
#include "draw/BoardText.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/SessionFixture.h"

#include <QDir>
#include <QFileInfo>

class DrawSessionTest : public QObject {
    Q_OBJECT
private slots:
    void rollingSpeed_data();
    void rollingSpeed();
    void boardHeadings();
    void headingsFollowTheBoard_data();
    void headingsFollowTheBoard();
    void firstItemClosingNamesTheWinner();
    void closingCountAfterStoredCountsWereDeleted();
    void boardKeptAsBytes();
    void unsavedBoardIsReported();
    void toldInTheOrderOfTheDraw();
    void restartDuringReveal();
    void firstRoundAfterRestartHasItsHeading();
    void restartAfterEightyPercentStop();
    void restartKeepsTheOldBoardBesideIt_data();
    void restartKeepsTheOldBoardBesideIt();
    void oldBoardThatCannotBeKeptIsNotReplaced();
    void unreadableSettingsAreToldAtStartUp_data();
    void unreadableSettingsAreToldAtStartUp();
};

void DrawSessionTest::rollingSpeed_data()
{
    QTest::addColumn<QByteArray>("speed");
    QTest::addColumn<int>("period");
    QTest::newRow("fast") << QByteArray("50") << 50;
    QTest::newRow("slow") << QByteArray("200") << 200;
    QTest::newRow("other number") << QByteArray("150") << 150;
    QTest::newRow("absent falls back") << QByteArray() << 100;
    QTest::newRow("zero falls back") << QByteArray("0") << 100;
    QTest::newRow("negative falls back") << QByteArray("-50") << 100;
    QTest::newRow("not a number falls back") << QByteArray("fast") << 100;
}

void DrawSessionTest::rollingSpeed()
{
    QFETCH(QByteArray, speed);
    QFETCH(int, period);
    SessionFixture f;
    f.writeDefaultSettings(speed);
    if (speed.isEmpty())
        QVERIFY(IniDeleteKey(f.t.dir.settingsFile(), gbk(u"抽奖"), gbk(u"抽奖速度")));
    f.makeRegister(3);
    f.load();
    f.startRound(5);
    QCOMPARE(f.rollPeriod.value_or(0), period);
}

void DrawSessionTest::boardHeadings()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(60);
    f.load();
    f.runRound(5); // the first round after start-up has its heading; unfinished: lastRoundItem 5
    QVERIFY(f.boardText().startsWith(gbk(u"\r\n\r\n鼓励奖\r\n\r\n1、")));
    f.runRound(5); // the same item goes on under its heading
    QCOMPARE(f.boardText().count(gbk(u"鼓励奖")), 1);
    f.runRound(1); // finishes item 1, so lastRoundItem stays 5
    QCOMPARE(f.boardText().count(gbk(u"特等奖")), 1);
    QCOMPARE(f.draw().lastRoundItem, qint16(5));
    f.runRound(5); // its winners do not go on under 特等奖: a heading of their own
    QCOMPARE(f.boardText().count(gbk(u"鼓励奖")), 2);
    QVERIFY(f.boardText().contains(gbk(u"\r\n\r\n鼓励奖\r\n\r\n11、")));
    QVERIFY(f.boardText().endsWith(gbk(u"15、") + f.draw().lastWinner));
}

void DrawSessionTest::headingsFollowTheBoard_data()
{
    QTest::addColumn<bool>("newStart"); // else a restart
    QTest::addColumn<QByteArray>("boardAfter");
    QTest::newRow("after a restart: the title, then the heading")
        << false << gbk(u" 幸运星榜单\r\n\r\n三等奖\r\n\r\n1、");
    QTest::newRow("after a new start: the item goes on under its heading")
        << true << gbk(u"\r\n\r\n三等奖\r\n\r\n1、");
}

void DrawSessionTest::headingsFollowTheBoard()
{
    QFETCH(bool, newStart);
    QFETCH(QByteArray, boardAfter);
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(40);
    f.load();
    f.runRound(4);
    if (newStart)
        f.startAgain();
    else
        f.session.restartDraws();
    f.runRound(4);
    const QByteArray board = ReadWholeFile(f.t.dir.boardFile());
    QVERIFY2(board.startsWith(boardAfter), board.constData());
    QCOMPARE(board.count(gbk(u"三等奖")), 1);
    QCOMPARE(board.count(gbk(u"、")), newStart ? 8 : 4);
}

void DrawSessionTest::firstItemClosingNamesTheWinner()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.setItem(1, u"名额", "3");
    f.setItem(1, u"单次名额", "2");
    f.makeRegister(20);
    f.load();
    f.runRound(1);
    const QByteArray list = f.draw().roundWinners;
    const QByteArray second = f.draw().lastWinner;
    QVERIFY(list.endsWith(gbk(u"\r\n\r\n   恭喜") + second + gbk(u"荣获特等奖。")));
    QCOMPARE(list.count(gbk(u"恭喜")), 1);
}

void DrawSessionTest::closingCountAfterStoredCountsWereDeleted()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(60);
    f.load();
    f.runRound(4);                                                                  // 4 winners, saved
    QVERIFY(IniDeleteKey(f.t.dir.settingsFile(), gbk(u"项目3"), gbk(u"已抽名额"))); // a settings reset
    f.runRound(4);
    QVERIFY(f.draw().roundWinners.endsWith(gbk(u"恭喜以上8位荣获三等奖。")));
}

void DrawSessionTest::boardKeptAsBytes()
{
    // A hand-edited board: bare LF line ends and bytes that are no GBK text.
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    const QByteArray edited =
        gbk(u" 幸运星榜单\n手写\n") + "\xff\x80" + gbk(u"\r\n\r\n一等奖\r\n\r\n1、某人");
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), edited));
    f.load();
    f.runRound(2); // goes on under the board's last heading
    const QByteArray board = ReadWholeFile(f.t.dir.boardFile());
    QVERIFY(board.startsWith(edited + gbk(u"\r\n\r\n1、")));
    QCOMPARE(board.size(), edited.size() + 2 * gbk(u"\r\n\r\n1、").size() + f.markedNames().join().size());
    QCOMPARE(f.draw().board, board);
}

void DrawSessionTest::unsavedBoardIsReported()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(20);
    f.load();
    QVERIFY(QDir().mkpath(f.t.dir.boardFile())); // a folder where the board file goes
    f.runRound(2);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, 16);
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"中奖名单.txt"_s));
    // What is in memory stays, and the count was saved.
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 2);
    QCOMPARE(f.ini(2, u"已抽名额"), QByteArray("2"));
    QVERIFY(f.boardText().contains(gbk(u"2、")));
    QVERIFY(!f.session.isDrawing());
}

void DrawSessionTest::toldInTheOrderOfTheDraw()
{
    // Five participants, five winners a round: four are drawn, then the 80 % rule stops the fifth
    // reveal. Each winner is told once marked and logged; the 80 % box comes once the round has
    // ended and is saved.
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(5);
    f.load();
    QStringList told;
    QObject::connect(&f.session, &DrawSession::winnerDrawn, &f.session, [&f, &told] {
        RecordDb reader;
        QList<DrawLogEntry> log;
        const bool logged = reader.RecordDbOpen(f.t.dir.databaseFile()) && DrawLog(reader).readEntries(log) &&
                            !log.isEmpty() && log.last().drawn == f.draw().prizeItems[4].已抽名额;
        told << (f.markedNames().contains(f.draw().lastWinner) && logged ? u"winner, on disk"_s
                                                                         : u"winner"_s);
    });
    QObject::connect(&f.session, &DrawSession::drawEnded, &f.session, [&told] { told << u"ended"_s; });
    f.dialogs.whileOpen = [&f, &told] {
        const bool saved =
            f.ini(5, u"已抽名额") == "4" && ReadWholeFile(f.t.dir.boardFile()) == f.boardText();
        told << (saved ? u"box, round saved"_s : u"box"_s);
    };
    f.runRound(5);
    QCOMPARE(told, QStringList({u"winner, on disk"_s, u"winner, on disk"_s, u"winner, on disk"_s,
                                u"winner, on disk"_s, u"ended"_s, u"box, round saved"_s}));
    QCOMPARE(gbkToText(f.dialogs.shown.value(0).text),
             u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！"_s);
}

void DrawSessionTest::restartDuringReveal()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(5);
    f.startRound(5);
    f.rollAndPause();
    for (int i = 0; i < 4 + 5; ++i) // two winners of the second round
        f.session.revealTick();
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 7);
    f.session.restartDraws();
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 0);
    QVERIFY(f.session.isRevealing());
    f.revealUntilStopped();
    // Three more winners, counted from 0, and saved at the round end.
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 3);
    QCOMPARE(f.ini(5, u"已抽名额"), QByteArray("3"));
    QCOMPARE(f.markedNames().size(), 3);
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).startsWith(gbk(u" 幸运星榜单\r\n\r\n1、")));
}

void DrawSessionTest::firstRoundAfterRestartHasItsHeading()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    f.load();
    f.runRound(4); // unfinished: lastRoundItem 4
    f.session.restartDraws();
    f.runRound(4);
    // The board starts afresh: its first winner stands under the item's heading.
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).startsWith(gbk(u" 幸运星榜单\r\n\r\n三等奖\r\n\r\n1、")));
}

void DrawSessionTest::restartAfterEightyPercentStop()
{
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(5);
    f.load();
    f.runRound(5); // 4 of 5 drawn, then the rule stops the fifth reveal
    QVERIFY(!f.session.isRevealing());
    f.dialogs.shown.clear();
    f.session.restartDraws();
    QVERIFY(!f.session.isDrawing());
    QVERIFY(f.markedNames().isEmpty());
    f.runRound(2);
    QCOMPARE(f.markedNames().size(), 2);
}

void DrawSessionTest::restartKeepsTheOldBoardBesideIt_data()
{
    QTest::addColumn<QByteArray>("board"); // the board file before the event; "-": none
    QTest::addColumn<int>("rounds");       // rounds of item 2 drawn before the restart
    QTest::addColumn<bool>("kept");
    const QByteArray title = gbk(u" 幸运星榜单");
    QTest::newRow("winners drawn") << title << 2 << true;
    QTest::newRow("a board from before, with bytes that are no text")
        << title + gbk(u"\r\n\r\n特等奖\r\n\r\n1、老客户\n手写") + QByteArray("\xff\x80\0z", 5) << 0 << true;
    QTest::newRow("the title alone") << title << 0 << false;
    QTest::newRow("no board file") << QByteArray("-") << 0 << false;
}

void DrawSessionTest::restartKeepsTheOldBoardBesideIt()
{
    QFETCH(QByteArray, board);
    QFETCH(int, rounds);
    QFETCH(bool, kept);
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    if (board != "-")
        QVERIFY(WriteWholeFile(f.t.dir.boardFile(), board));
    f.load();
    for (int i = 0; i < rounds; ++i)
        f.runRound(2);
    const QByteArray before = ReadWholeFile(f.t.dir.boardFile());
    const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
    f.session.restartDraws();
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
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

void DrawSessionTest::oldBoardThatCannotBeKeptIsNotReplaced()
{
    SessionFixture f;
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
    f.session.restartDraws();
    FaultInjection::failRenamesOnto({});
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), before);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"中奖名单-"_s));

    f.session.restartDraws(); // with the disk mended
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), gbk(u" 幸运星榜单"));
    const QStringList kept = QDir(f.t.dir.root()).entryList({u"中奖名单-*.txt"_s}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ReadWholeFile(f.t.dir.root() + u'/' + kept[0]), before);
}

void DrawSessionTest::unreadableSettingsAreToldAtStartUp_data()
{
    QTest::addColumn<QString>("kind"); // what stands under the name "setting.ini"
    QTest::addColumn<QString>("why");  // in the box; empty: no box
    QTest::newRow("the settings") << u"settings"_s << QString();
    QTest::newRow("nothing") << u"none"_s << QString();
    QTest::newRow("a folder") << u"folder"_s << u"不是普通文件"_s;
    QTest::newRow("too large") << u"large"_s << u"超过 1024 KB"_s;
}

void DrawSessionTest::unreadableSettingsAreToldAtStartUp()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    SessionFixture f;
    f.makeRegister(3);
    if (kind == u"settings")
        f.writeDefaultSettings();
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(f.t.dir.settingsFile()));
    else if (kind == u"large")
        QVERIFY(WriteWholeFile(f.t.dir.settingsFile(), QByteArray(kSettingsFileLimit + 1, ' ')));
    f.load();
    QStringList stops;
    for (const ScriptedDialogs::Shown& s : f.dialogs.shown)
        if (s.style == MsgStyle::Stop)
            stops << gbkToText(s.text);
    if (why.isEmpty()) {
        QCOMPARE(stops, QStringList());
        return;
    }
    QCOMPARE(stops.size(), 1);
    QVERIFY2(stops[0].startsWith(u"无法读取“setting.ini”，奖项和抽奖设置没有载入："_s), qPrintable(stops[0]));
    QVERIFY2(stops[0].contains(why), qPrintable(stops[0]));
    // Read as empty meanwhile, and said again at the next start while it stays so.
    QCOMPARE(f.draw().prizeItems[0].名额, qint16(0));
    f.session.reloadDrawSettings();
    QCOMPARE(f.dialogs.shown.size(), 1);
    f.startAgain();
    QCOMPARE(f.dialogs.shown.size(), 1);
}

QTEST_GUILESS_MAIN(DrawSessionTest)
#include "test_draw_session.moc"
