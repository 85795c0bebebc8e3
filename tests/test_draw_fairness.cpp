// Fairness of the winner pick, driven through the draw session with a seeded source:
// uniform picks on both of its paths, everyone eligible can win, the no-repeat modes, and a
// reveal that finds nobody to draw.
#include "tests/support/SessionFixture.h"

#include <QFileInfo>
#include <QSet>

#include <functional>
#include <map>

namespace {

const QByteArray kEightyPercent = gbk(u"80%参选人均已中奖，候参选人太少，请添加参选人或者重新开始！");

// Chi-square statistic of counts against equal expectations over the given names.
double chiSquare(const std::map<QByteArray, int>& counts, const QList<QByteArray>& names, int total)
{
    const double expected = double(total) / double(names.size());
    double sum = 0;
    for (const QByteArray& n : names) {
        const auto it = counts.find(n);
        const double d = (it == counts.end() ? 0 : it->second) - expected;
        sum += d * d / expected;
    }
    return sum;
}

// The chi-square value that chance exceeds once in a thousand, with 9 degrees of freedom.
constexpr double kChi2For9Dof = 27.88;

QString describe(const std::map<QByteArray, int>& counts)
{
    QStringList parts;
    for (const auto& [name, n] : counts)
        parts << gbkToText(name) + u'=' + QString::number(n);
    return parts.join(u", "_s);
}

QList<QByteArray> registerNames(int count)
{
    QList<QByteArray> names;
    for (int i = 1; i <= count; ++i)
        names << gbk(u"参选人") + QByteArray::number(i);
    return names;
}

// Marks records of the register through a connection of the test's own, as an earlier
// run of the program would have left them.
void markRecords(SessionFixture& f, const QList<int>& records)
{
    RecordDb other;
    QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
    for (int n : records) {
        other.RecordDbGoTo(n);
        QVERIFY(other.RecordDbMarkDeleted());
    }
}

// Start, one rolling tick, Pause, then reveal ticks until the round ends or the reveal stops.
// beforePick runs before each tick that draws a winner; each winner shown is collected.
QList<QByteArray> drawRound(SessionFixture& f, int item, const std::function<void()>& beforePick = {},
                            const std::function<void(const QByteArray&)>& afterPick = {})
{
    QList<QByteArray> winners;
    f.startRound(item);
    if (!f.rollPeriod)
        return winners; // Start refused
    f.rollAndPause(1);
    const qint32& drawn = f.draw().prizeItems[item - 1].已抽名额;
    for (int ticks = 0; f.session.isRevealing() && ticks < 10000; ++ticks) {
        if (beforePick && f.draw().revealCountdown == 1)
            beforePick();
        const qint32 before = drawn;
        f.session.revealTick();
        if (drawn != before) {
            winners << f.draw().lastWinner;
            if (afterPick)
                afterPick(winners.last());
        }
    }
    return winners;
}

// The winner lines of a board text ("N、name"), in order.
QList<QByteArray> boardWinners(const QByteArray& board)
{
    QList<QByteArray> names;
    const QByteArray sep = gbk(u"、");
    for (const QByteArray& line : board.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype at = l.indexOf(sep);
        bool number = false;
        if (at > 0)
            l.left(at).toInt(&number);
        if (number)
            names << l.mid(at + sep.size());
    }
    return names;
}

} // namespace

class DrawFairnessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstWinnersAreUniform();
    void fallbackPickIsUniform();
    void everyoneCanWinEveryItem_data();
    void everyoneCanWinEveryItem();
    void noRepeatAcrossItemsUntilRestart();
    void noRepeatWithinItem();
    void nobodyLeftToDraw_data();
    void nobodyLeftToDraw();
    void registerEmptiedDuringReveal_data();
    void registerEmptiedDuringReveal();
};

void DrawFairnessTest::initTestCase()
{
    // Every mark is a synced commit and these tests make thousands; they are about which record
    // is picked, not about durability, so their program directories go to memory where there is
    // such a place.
    if (QFileInfo(u"/dev/shm"_s).isDir() && QFileInfo(u"/dev/shm"_s).isWritable())
        qputenv("TMPDIR", "/dev/shm");
}

void DrawFairnessTest::firstWinnersAreUniform()
{
    // Ten winners a round. Before each pick the item's drawn count goes back to 0 in memory, so
    // the mode-1 rule clears every mark and each pick is among all ten, independent of the last.
    SessionFixture f;
    f.writeDefaultSettings("100", "1", "1");
    f.setItem(5, u"单次名额", "10");
    const QList<QByteArray> names = registerNames(10);
    f.makeRegister(names);
    f.load();

    std::map<QByteArray, int> counts;
    int total = 0, sameAsPrevious = 0;
    QByteArray previous;
    qint32& drawn = f.draw().prizeItems[4].已抽名额;
    for (int round = 0; round < 500; ++round) {
        if (round % 4 == 0)
            f.session.restartDraws(); // keeps the board short
        const QList<QByteArray> winners = drawRound(f, 5, [&drawn] { drawn = 0; });
        QCOMPARE(winners.size(), 10);
        for (const QByteArray& w : winners) {
            QVERIFY2(names.contains(w), qPrintable(gbkToText(w)));
            ++counts[w];
            ++total;
            sameAsPrevious += w == previous;
            previous = w;
        }
    }
    QVERIFY(f.dialogs.shown.isEmpty());
    const double chi2 = chiSquare(counts, names, total);
    QVERIFY2(chi2 < kChi2For9Dof, qPrintable(u"chi2 %1: %2"_s.arg(chi2).arg(describe(counts))));
    // The last winner is eligible again: one pick in ten repeats it (about 500 of 5000).
    QVERIFY2(sameAsPrevious > 400 && sameAsPrevious < 600, qPrintable(QString::number(sameAsPrevious)));
}

void DrawFairnessTest::fallbackPickIsUniform()
{
    // Ten unmarked records among 1000: a random try lands on one only once in a hundred, so about
    // half the picks give up on trying and choose from the listed unmarked records. After each
    // pick a connection of the test's own clears the winner's mark again.
    SessionFixture f;
    f.writeDefaultSettings();
    f.setItem(5, u"名额", "30000");
    f.setItem(5, u"单次名额", "10");
    const QList<QByteArray> all = registerNames(1000);
    f.makeRegister(all);
    const QList<int> unmarked{1, 2, 137, 333, 500, 501, 748, 901, 999, 1000};
    QList<QByteArray> eligible;
    QList<int> others;
    for (int n = 1; n <= all.size(); ++n) {
        if (unmarked.contains(n))
            eligible << all[n - 1];
        else
            others << n;
    }
    markRecords(f, others);
    f.load();

    std::map<QByteArray, int> counts;
    std::map<QByteArray, int> recordOf;
    for (int i = 0; i < eligible.size(); ++i)
        recordOf[eligible[i]] = unmarked[i];
    RecordDb other;
    QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
    int picks = 0;
    for (int round = 0; round < 200; ++round) {
        if (round % 5 == 0) {
            // The drawn count back to 0 as a settings reset and save leave it, so the 80 % rule
            // does not end the draws; the save also reloads the board, kept short here.
            QVERIFY(IniDeleteKey(f.t.dir.settingsFile(), gbk(u"项目4"), gbk(u"已抽名额")));
            QVERIFY(WriteWholeFile(f.t.dir.boardFile(), gbk(u" 幸运星榜单")));
            f.session.reloadDrawSettings();
        }
        bool unmarkedAgain = true;
        const QList<QByteArray> winners = drawRound(f, 5, {}, [&](const QByteArray& w) {
            if (const auto it = recordOf.find(w); it != recordOf.end()) {
                other.RecordDbGoTo(it->second);
                unmarkedAgain = other.RecordDbUndelete() && unmarkedAgain;
            }
        });
        QCOMPARE(winners.size(), 10);
        QVERIFY(unmarkedAgain);
        for (const QByteArray& w : winners) {
            QVERIFY2(recordOf.count(w), qPrintable(gbkToText(w))); // never a marked record
            ++counts[w];
            ++picks;
        }
    }
    QVERIFY(f.dialogs.shown.isEmpty());
    const double chi2 = chiSquare(counts, eligible, picks);
    QVERIFY2(chi2 < kChi2For9Dof, qPrintable(u"chi2 %1: %2"_s.arg(chi2).arg(describe(counts))));
}

void DrawFairnessTest::everyoneCanWinEveryItem_data()
{
    QTest::addColumn<QByteArray>("noRepeat");
    QTest::newRow("no repeat within an item") << QByteArray("1");
    QTest::newRow("no repeat across items") << QByteArray("2");
}

void DrawFairnessTest::everyoneCanWinEveryItem()
{
    QFETCH(QByteArray, noRepeat);
    SessionFixture f;
    f.writeDefaultSettings("100", "1", noRepeat);
    const QList<QByteArray> names = registerNames(40);
    f.makeRegister(names);
    f.load();
    for (int k = 1; k <= 5; ++k) {
        QSet<QByteArray> won;
        for (int rounds = 0; won.size() < names.size() && rounds < 2000; ++rounds) {
            const PrizeItem& item = f.draw().prizeItems[k - 1];
            if (item.已抽名额 >= item.名额)
                f.session.restartDraws();
            for (const QByteArray& w : drawRound(f, k))
                won.insert(w);
        }
        QCOMPARE(won.size(), names.size());
        f.session.restartDraws();
    }
    QVERIFY(f.dialogs.shown.isEmpty());
}

void DrawFairnessTest::noRepeatAcrossItemsUntilRestart()
{
    // 57 participants: the 80 % rule lets all 45 winners of the default quotas be drawn.
    SessionFixture f;
    f.writeDefaultSettings("100", "1", "2");
    const QList<QByteArray> names = registerNames(57);
    f.makeRegister(names);
    f.load();

    auto drawEverything = [&f] {
        QList<QByteArray> winners;
        // Items interleaved, so every item's rounds are separated by other items' first winners.
        for (int pass = 0; pass < 10; ++pass)
            for (int k = 5; k >= 1; --k) {
                const PrizeItem& item = f.draw().prizeItems[k - 1];
                if (item.已抽名额 < item.名额)
                    winners += drawRound(f, k);
            }
        return winners;
    };

    const QList<QByteArray> first = drawEverything();
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(first.size(), 45);
    const QSet<QByteArray> distinct(first.cbegin(), first.cend());
    QCOMPARE(distinct.size(), 45);
    const QList<QByteArray> marked = f.markedNames();
    QCOMPARE(QSet<QByteArray>(marked.cbegin(), marked.cend()), distinct);
    QCOMPARE(marked.size(), 45);
    // The board lists the same winners in the order drawn, and the file holds the board.
    QCOMPARE(boardWinners(f.boardText()), first);
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), f.boardText());
    for (int k = 1; k <= 5; ++k) {
        const PrizeItem& item = f.draw().prizeItems[k - 1];
        QCOMPARE(item.已抽名额, qint32(item.名额));
        QCOMPARE(f.ini(k, u"已抽名额"), QByteArray::number(item.名额));
    }

    // After a restart earlier winners can win again: 45 more among 57 must reuse at least 33.
    f.session.restartDraws();
    const QList<QByteArray> second = drawEverything();
    QCOMPARE(second.size(), 45);
    const QSet<QByteArray> again(second.cbegin(), second.cend());
    QCOMPARE(again.size(), 45);
    QVERIFY(QSet<QByteArray>(again).intersect(distinct).size() >= 33);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void DrawFairnessTest::noRepeatWithinItem()
{
    SessionFixture f;
    f.writeDefaultSettings("100", "1", "1");
    // 40 participants: the 80 % rule lets a cycle's 30 winners be drawn.
    const QList<QByteArray> names = registerNames(40);
    f.makeRegister(names);
    f.load();

    int firstWinnerWonElsewhere = 0, repeatAfterOtherItemStarted = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Item 5 alone, round after round: its 20 winners are all different.
        QList<QByteArray> item5;
        for (int round = 0; round < 4; ++round)
            item5 += drawRound(f, 5);
        QCOMPARE(item5.size(), 20);
        QCOMPARE(QSet<QByteArray>(item5.cbegin(), item5.cend()).size(), 20);

        // Item 3's first winner is drawn from everyone, item 5's winners included; its later
        // winners of the round differ from it.
        const QList<QByteArray> item3 = drawRound(f, 3);
        QCOMPARE(item3.size(), 3);
        QCOMPARE(QSet<QByteArray>(item3.cbegin(), item3.cend()).size(), 3);
        firstWinnerWonElsewhere += item5.contains(item3[0]);

        // Item 2's first winner clears the marks again, so item 3's next round may repeat its
        // first one; without such a first winner in between it may not.
        const QList<QByteArray> item2 = drawRound(f, 2);
        QCOMPARE(item2.size(), 2);
        const QList<QByteArray> item3Again = drawRound(f, 3);
        QCOMPARE(item3Again.size(), 3);
        for (const QByteArray& w : item3Again)
            repeatAfterOtherItemStarted += item3.contains(w);
        const QList<QByteArray> item3Third = drawRound(f, 3);
        QCOMPARE(item3Third.size(), 2); // the quota of 8 is reached
        for (const QByteArray& w : item3Third)
            QVERIFY2(!item3Again.contains(w), qPrintable(gbkToText(w)));
        f.session.restartDraws();
    }
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(firstWinnerWonElsewhere > 0);
    QVERIFY(repeatAfterOtherItemStarted > 0);
}

void DrawFairnessTest::nobodyLeftToDraw_data()
{
    QTest::addColumn<bool>("marksFromOutside");
    QTest::addColumn<int>("answer");
    // Another connection marks everyone while the session's counts stay at 0.
    QTest::newRow("marked by another connection") << true << int(MsgAnswer::Yes);
    // A settings reset and save between rounds brings the counts back to 0 while the marks stay.
    QTest::newRow("drawn counts deleted and reloaded") << false << int(MsgAnswer::No);
}

void DrawFairnessTest::nobodyLeftToDraw()
{
    QFETCH(bool, marksFromOutside);
    QFETCH(int, answer);
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    f.load();
    if (marksFromOutside) {
        markRecords(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    } else {
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(drawRound(f, 5).size(), 5);
            QVERIFY(IniDeleteKey(f.t.dir.settingsFile(), gbk(u"项目4"), gbk(u"已抽名额")));
            f.session.reloadDrawSettings();
        }
    }
    QCOMPARE(f.markedNames().size(), 10);
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 0);

    const QByteArray boardBefore = f.boardText();
    const QByteArray boardFileBefore = ReadWholeFile(f.t.dir.boardFile());
    f.dialogs.answers = {answer};
    f.startRound(5);
    f.rollAndPause(1);
    for (int i = 0; i < 4; ++i)
        f.session.revealTick();
    QVERIFY(!f.session.isRevealing());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, kEightyPercent);
    QCOMPARE(f.dialogs.shown[0].style, 68);
    QCOMPARE(f.registerOpenings, answer == MsgAnswer::Yes ? 1 : 0);
    QVERIFY(!f.db.isOpen());
    // Nobody was drawn: no count, no line, nothing saved.
    QCOMPARE(f.draw().prizeItems[4].已抽名额, 0);
    QCOMPARE(f.draw().roundCounter, 0);
    QCOMPARE(f.boardText(), boardBefore);
    QCOMPARE(ReadWholeFile(f.t.dir.boardFile()), boardFileBefore);
    QCOMPARE(f.draw().roundWinners, gbk(u"本次中奖名单"));
    QCOMPARE(f.markedNames().size(), 10);

    // The restart is the way back, and the next draw works.
    f.session.restartDraws();
    QVERIFY(f.markedNames().isEmpty());
    QVERIFY(!f.session.isDrawing());
    QCOMPARE(drawRound(f, 5).size(), 5);
    QCOMPARE(f.markedNames().size(), 5);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

void DrawFairnessTest::registerEmptiedDuringReveal_data()
{
    QTest::addColumn<int>("ticksBefore"); // reveal ticks run before the register is emptied
    QTest::newRow("before the 80 % rule") << 2;
    QTest::newRow("between the rule and the pick") << 3;
}

void DrawFairnessTest::registerEmptiedDuringReveal()
{
    QFETCH(int, ticksBefore);
    SessionFixture f;
    f.writeDefaultSettings();
    f.makeRegister(10);
    f.load();
    f.startRound(4);
    f.rollAndPause(1);
    for (int i = 0; i < ticksBefore; ++i)
        f.session.revealTick();
    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        QVERIFY(other.RecordDbClear());
    }
    for (int i = ticksBefore; i < 4 && f.session.isRevealing(); ++i)
        f.session.revealTick();
    QVERIFY(!f.session.isRevealing());
    if (ticksBefore == 2)
        QCOMPARE(f.draw().revealCountdown, qint16(1)); // stopped by the 80 % rule
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, kEightyPercent);
    QCOMPARE(f.dialogs.shown[0].style, 68);
    QCOMPARE(f.draw().prizeItems[3].已抽名额, 0);
    QCOMPARE(f.draw().roundCounter, 0);
    QVERIFY(!f.db.isOpen());

    // Participants added again can be drawn after a restart.
    f.session.restartDraws();
    {
        RecordDb other;
        QVERIFY(other.RecordDbOpen(f.t.dir.databaseFile()));
        for (const QByteArray& n : registerNames(6))
            QVERIFY(other.RecordDbAdd({n}));
    }
    QCOMPARE(drawRound(f, 4).size(), 4);
    QCOMPARE(f.markedNames().size(), 4);
}

QTEST_GUILESS_MAIN(DrawFairnessTest)
#include "test_draw_fairness.moc"
