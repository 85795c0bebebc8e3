// What the draw keeps when the program is ended in the middle of a round or the disk fails: every
// shown winner reaches the board and the counts, and a failure stops the reveal with a word that
// tells what happened, leaving the draw ready for the next Start. Driven through the draw session,
// and once through the stage for what it shows of a mark that failed.
#include "tests/support/FaultInjection.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/StageFixture.h"

#include <sys/stat.h>

using FaultInjection::DatabaseFault;

namespace {

const QByteArray kTitle = gbk(u" 幸运星榜单");

// An event ready to draw: the default settings, 30 participants, the board with its title.
template <class Fixture> void prepare(Fixture& f)
{
    f.writeDefaultSettings();
    f.makeRegister(30);
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), kTitle));
    f.load();
}

// Reveal ticks until the given number of winners of the item have been drawn.
void revealWinners(SessionFixture& f, int item, int winners)
{
    while (f.draw().prizeItems[item - 1].已抽名额 < winners && f.session.isRevealing())
        f.session.revealTick();
}

// The winners of the round in the order drawn, from the winners list.
QList<QByteArray> roundWinners(const SessionFixture& f)
{
    QList<QByteArray> names;
    const QList<QByteArray> lines = f.session.drawState().roundWinners.split('\n');
    for (qsizetype i = 2; i < lines.size(); i += 2) {
        const QByteArray line = lines[i].trimmed();
        if (!line.startsWith(gbk(u"恭喜")))
            names << line;
    }
    return names;
}

QByteArray boardOf(const QByteArray& heading, const QList<QByteArray>& winners)
{
    QByteArray board = kTitle + "\r\n\r\n" + heading;
    for (int i = 0; i < winners.size(); ++i)
        board += "\r\n\r\n" + QByteArray::number(i + 1) + gbk(u"、") + winners[i];
    return board;
}

QList<DrawLogEntry> drawLog(const EventFixture& f)
{
    RecordDb reader;
    QList<DrawLogEntry> log;
    if (reader.RecordDbOpen(f.t.dir.databaseFile()))
        DrawLog(reader).readEntries(log);
    return log;
}

} // namespace

class DrawRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void interruptedRoundCompletedAtNextStart_data();
    void interruptedRoundCompletedAtNextStart();
    void unsavedCountSavedAtNextRoundEnd();
    void readFailureStopsTheReveal_data();
    void readFailureStopsTheReveal();
    void failedMarkDrawsNobody();
    void markCommittedDespiteFailedSyncIsShown();
    void restartWhoseMarksFail_data();
    void restartWhoseMarksFail();
    void failedRestart_data();
    void failedRestart();
    void unreadableBoardIsNotOverwritten_data();
    void unreadableBoardIsNotOverwritten();
    void readOnlySettingsAreTheCauseTold();
};

void DrawRecoveryTest::initTestCase() { FaultInjection::installDatabaseFaults(); }

void DrawRecoveryTest::cleanup()
{
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    FaultInjection::failRenamesOnto({});
}

void DrawRecoveryTest::interruptedRoundCompletedAtNextStart_data()
{
    QTest::addColumn<bool>("roundEnded"); // else the program ends after two of three reveals
    QTest::newRow("in the middle of the round") << false;
    QTest::newRow("between the round end's two writes") << true;
}

void DrawRecoveryTest::interruptedRoundCompletedAtNextStart()
{
    QFETCH(bool, roundEnded);
    SessionFixture f;
    prepare(f);
    f.draw().lastRoundItem = 5;
    f.startRound(3); // 二等奖: three a round
    f.rollAndPause();
    if (roundEnded) {
        // The count is saved, the board is not: as a kill between the two writes leaves them.
        FaultInjection::failRenamesOnto({u"中奖名单.txt"_s});
        f.revealUntilStopped();
        QCOMPARE(f.ini(3, u"已抽名额"), QByteArray("3"));
        FaultInjection::failRenamesOnto({});
    } else {
        revealWinners(f, 3, 2);
    }
    const QList<QByteArray> shown = roundWinners(f);
    QCOMPARE(shown.size(), roundEnded ? 3 : 2);
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), kTitle);

    f.startAgain();
    const QByteArray board = boardOf(gbk(u"二等奖"), shown);
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), board);
    QCOMPARE(f.boardText(), board);
    QCOMPARE(f.ini(3, u"已抽名额"), QByteArray::number(shown.size()));
    QCOMPARE(f.draw().prizeItems[2].已抽名额, shown.size());
    QCOMPARE(f.session.itemCaption(3), gbk(u" 二等奖(") + QByteArray::number(shown.size()) + "/8)");
    const QList<QByteArray> marked = f.markedNames();
    QCOMPARE(QSet<QByteArray>(marked.cbegin(), marked.cend()),
             QSet<QByteArray>(shown.cbegin(), shown.cend()));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Information));
    // The box tells what happened: the round was cut off, or it ended and only its saving failed.
    const QString told = gbkToText(f.dialogs.shown[0].text);
    QVERIFY2(told.contains(u"中断"_s) != roundEnded, qPrintable(told));
    QVERIFY2(told.contains(u"已经结束"_s) == roundEnded, qPrintable(told));
    QVERIFY(drawLog(f).isEmpty());

    // Nothing is left to do at the start after that.
    f.startAgain();
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), board);
}

void DrawRecoveryTest::unsavedCountSavedAtNextRoundEnd()
{
    SessionFixture f;
    prepare(f);
    FaultInjection::failRenamesOnto({u"setting.ini"_s});
    f.runRound(2);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"“setting.ini”"_s));
    QVERIFY(f.ini(2, u"已抽名额").isEmpty());
    QVERIFY(ReadWholeFile(f.t.dir.boardFile()).contains(gbk(u"\r\n\r\n2、"))); // the board was saved
    QVERIFY(!f.session.isDrawing());

    FaultInjection::failRenamesOnto({});
    f.runRound(4);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.ini(2, u"已抽名额"), QByteArray("2"));
    QCOMPARE(f.ini(4, u"已抽名额"), QByteArray("4"));
    QVERIFY(drawLog(f).isEmpty());
}

void DrawRecoveryTest::readFailureStopsTheReveal_data()
{
    QTest::addColumn<int>("winnersBefore"); // winners of the round drawn before the failure
    QTest::addColumn<int>("countdown");     // the tick the read fails at
    QTest::newRow("at the 80 % rule") << 0 << 1;
    QTest::newRow("at the pick") << 0 << 0;
    QTest::newRow("at the pick of the second winner") << 1 << 0;
}

void DrawRecoveryTest::readFailureStopsTheReveal()
{
    QFETCH(int, winnersBefore);
    QFETCH(int, countdown);
    SessionFixture f;
    prepare(f);
    f.startRound(2); // two a round
    f.rollAndPause();
    revealWinners(f, 2, winnersBefore);
    while (f.draw().revealCountdown - 1 != countdown)
        f.session.revealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::Read);
    f.session.revealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::None);

    // A stop box that says what failed, never the 80 % box; nobody more drawn.
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    const QString text = gbkToText(f.dialogs.shown[0].text);
    QVERIFY2(text.startsWith(u"读取参选人数据库失败"_s), qPrintable(text));
    QCOMPARE(f.draw().prizeItems[1].已抽名额, winnersBefore);
    QCOMPARE(f.markedNames().size(), winnersBefore);
    // Ready for the next Start, the round's winners so far saved.
    QVERIFY(!f.session.isRevealing());
    QVERIFY(!f.session.isDrawing());
    QCOMPARE(f.ini(2, u"已抽名额"), winnersBefore ? QByteArray("1") : QByteArray());
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()).contains(gbk(u"\r\n\r\n1、")), winnersBefore > 0);
    QCOMPARE(text.contains(u"已保存"_s), winnersBefore > 0);

    f.runRound(2);
    QCOMPARE(f.draw().prizeItems[1].已抽名额, winnersBefore + 2);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void DrawRecoveryTest::failedMarkDrawsNobody()
{
    StageFixture f;
    prepare(f);
    f.startRound(5);
    f.rollAndPause();
    for (int i = 0; i < 3; ++i)
        f.stage->OnRevealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::JournalWrite);
    f.stage->OnRevealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    // As the box says: nobody won, nobody is marked.
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"没有中奖"_s));
    QVERIFY(f.markedNames().isEmpty());
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 0);
    QCOMPARE(f.boardText(), kTitle);
    QVERIFY(drawLog(f).isEmpty());
    QVERIFY(f.shown(u"按钮EX_开始"));
    QVERIFY(!f.stage->prizeBox(5)->isChecked());
}

void DrawRecoveryTest::markCommittedDespiteFailedSyncIsShown()
{
    SessionFixture f;
    prepare(f);
    f.startRound(2);
    f.rollAndPause();
    for (int i = 0; i < 3; ++i)
        f.session.revealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::SyncAfterCommit);
    f.session.revealTick();
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    // The mark stands, so the winner is shown and counted like any other.
    QVERIFY(f.dialogs.shown.isEmpty());
    const QList<QByteArray> marked = f.markedNames();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(f.draw().lastWinner, marked[0]);
    QCOMPARE(f.draw().prizeItems[1].已抽名额, 1);
    f.revealUntilStopped();
    QCOMPARE(f.markedNames().size(), 2);
    QCOMPARE(f.ini(2, u"已抽名额"), QByteArray("2"));
}

void DrawRecoveryTest::restartWhoseMarksFail_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("not written") << int(DatabaseFault::JournalWrite) << false;
    QTest::newRow("written, reported failed") << int(DatabaseFault::SyncAfterCommit) << true;
}

void DrawRecoveryTest::restartWhoseMarksFail()
{
    QFETCH(int, fault);
    QFETCH(bool, cleared);
    SessionFixture f;
    prepare(f);
    f.runRound(3);
    const QByteArray board = ReadWholeFile(f.t.dir.boardFile());
    FaultInjection::setDatabaseFault(DatabaseFault(fault));
    f.session.restartDraws();
    FaultInjection::setDatabaseFault(DatabaseFault::None);
    // Either the restart goes on as usual, or it says so and changes nothing.
    QCOMPARE(f.dialogs.shown.size(), cleared ? 0 : 1);
    QCOMPARE(f.markedNames().size(), cleared ? 0 : 3);
    QCOMPARE(f.ini(3, u"已抽名额"), cleared ? QByteArray() : QByteArray("3"));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), cleared ? kTitle : board);
    QCOMPARE(f.draw().prizeItems[2].已抽名额, cleared ? 0 : 3);
}

void DrawRecoveryTest::failedRestart_data()
{
    QTest::addColumn<bool>("startAgain"); // else the operator presses the restart once more
    QTest::newRow("restart pressed again") << false;
    QTest::newRow("program started again") << true;
}

void DrawRecoveryTest::failedRestart()
{
    QFETCH(bool, startAgain);
    SessionFixture f;
    prepare(f);
    f.runRound(3);
    FaultInjection::failRenamesOnto({u"setting.ini"_s});
    f.session.restartDraws();
    FaultInjection::failRenamesOnto({});
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"“setting.ini”"_s));
    // The restart is shown as done; the file still has the count.
    QVERIFY(f.markedNames().isEmpty());
    QCOMPARE(f.draw().prizeItems[2].已抽名额, 0);
    QCOMPARE(f.session.itemCaption(3), gbk(u" 二等奖(0/8)"));
    QCOMPARE(f.ini(3, u"已抽名额"), QByteArray("3"));

    f.dialogs.shown.clear();
    if (startAgain) {
        f.startAgain();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Information));
    } else {
        f.session.restartDraws();
        QVERIFY(f.dialogs.shown.isEmpty());
    }
    QVERIFY(!ReadWholeFile(f.t.dir.settingsFile()).contains(gbk(u"已抽名额")));
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), kTitle);
    QCOMPARE(f.draw().prizeItems[2].已抽名额, 0);
    QVERIFY(drawLog(f).isEmpty());
}

void DrawRecoveryTest::unreadableBoardIsNotOverwritten_data()
{
    QTest::addColumn<bool>("fifo");    // else a regular file over the limit
    QTest::addColumn<bool>("restart"); // the operator restarts the draw after the round
    QTest::newRow("FIFO") << true << false;
    QTest::newRow("over the limit") << false << false;
    QTest::newRow("over the limit, then restart") << false << true;
}

void DrawRecoveryTest::unreadableBoardIsNotOverwritten()
{
    QFETCH(bool, fifo);
    QFETCH(bool, restart);
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(30);
    const QString path = f.t.dir.boardFile();
    const QByteArray oversized = kTitle + QByteArray(kBoardFileLimit, 'x');
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(WriteWholeFile(path, oversized));
    const auto untouched = [&] {
        struct stat st {};
        if (fifo)
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == oversized;
    };

    f.load();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    QVERIFY(gbkToText(f.dialogs.shown[0].text).contains(u"中奖名单.txt"_s));
    QVERIFY(f.boardText().isEmpty());

    f.dialogs.shown.clear();
    f.runRound(2);
    const QList<QByteArray> shown = roundWinners(f);
    QCOMPARE(shown.size(), 2);
    QVERIFY(untouched());
    // Reported as a failed save, with its cause; the winners wait in the draw log.
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Stop));
    const QString said = gbkToText(f.dialogs.shown[0].text);
    QVERIFY(said.contains(u"“中奖名单.txt”"_s));
    QVERIFY2(said.contains(u"载入时无法读取"_s) && !said.contains(u"磁盘"_s), qPrintable(said));
    const QList<DrawLogEntry> log = drawLog(f);
    QCOMPARE(log.size(), 3); // and the round's end
    QCOMPARE(log.last().item, -2);
    QVERIFY(!f.session.isDrawing());

    if (restart) {
        f.dialogs.shown.clear();
        f.session.restartDraws();
        QVERIFY(untouched());
        QCOMPARE(f.dialogs.shown.size(), 2); // the reload's word, then the restart's
        QVERIFY(f.markedNames().isEmpty());
    }

    // The operator puts a readable board in its place; the next start completes it.
    const QByteArray earlier = kTitle + "\r\n\r\n" + gbk(u"特等奖") + "\r\n\r\n1" + gbk(u"、老客户");
    QVERIFY(QFile::remove(path));
    QVERIFY(WriteWholeFile(path, earlier));
    f.startAgain();
    const QByteArray board =
        restart ? kTitle : earlier + boardOf(gbk(u"一等奖"), shown).sliced(kTitle.size());
    QCOMPARE(ReadWholeFile(path), board);
    QCOMPARE(f.boardText(), board);
    QCOMPARE(f.ini(2, u"已抽名额"), restart ? QByteArray() : QByteArray("2"));
    QVERIFY(drawLog(f).isEmpty());
    for (const auto& box : f.dialogs.shown)
        QCOMPARE(box.style, int(MsgStyle::Information));

    // Saving works again.
    f.dialogs.shown.clear();
    f.runRound(3);
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(ReadWholeFile(path), f.boardText());
}

void DrawRecoveryTest::readOnlySettingsAreTheCauseTold()
{
    SessionFixture f;
    prepare(f);
    const QByteArray ini = QFile::encodeName(f.t.dir.settingsFile());
    QCOMPARE(::chmod(ini.constData(), 0444), 0);
    f.runRound(2);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QString said = gbkToText(f.dialogs.shown[0].text);
    QVERIFY2(said.contains(u"只读"_s) && !said.contains(u"磁盘"_s), qPrintable(said));

    // The round ended; only its save is still to do.
    f.startAgain();
    QCOMPARE(f.dialogs.shown.size(), 1);
    said = gbkToText(f.dialogs.shown[0].text);
    QVERIFY2(said.contains(u"只读"_s) && !said.contains(u"没有正常结束"_s), qPrintable(said));

    QCOMPARE(::chmod(ini.constData(), 0644), 0);
    f.startAgain();
    QCOMPARE(f.ini(2, u"已抽名额"), QByteArray("2"));
    QVERIFY(drawLog(f).isEmpty());
}

QTEST_MAIN(DrawRecoveryTest)
#include "test_draw_recovery.moc"
