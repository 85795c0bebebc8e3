// The draw's widget-free rules: how the draw log completes the board and the counts read from
// the files, whatever moment a crash left them in.
#include "common/GbkText.h"
#include "draw/BoardText.h"
#include "draw/UnsavedDraws.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// "R" is a restart; "k:n" the n-th winner of item k, named "w<k>-<n>", with the heading of item k
// before item 2's first winner.
QList<DrawLogEntry> logOf(const QString& text)
{
    // Entries are split on commas and empty pieces are skipped, so an empty text gives an empty
    // log and "2:1,,2:2" gives two winners.
    QList<DrawLogEntry> log;
    for (const QString& e : text.split(u',', Qt::SkipEmptyParts)) {
        if (e == u"R"_s) {
            // An entry built with no item, drawn number or lines stands for a restart; the check
            // at the end of replayDrawLog counts only entries with an item above 0 as winners.
            log.append(DrawLogEntry{});
            continue;
        }
        // For "3:2", item is 3 and drawn is 2.
        const int item = e.section(u':', 0, 0).toInt(), drawn = e.section(u':', 1, 1).toInt();
        const QByteArray name = "w" + QByteArray::number(item) + '-' + QByteArray::number(drawn);
        // Only item 2's first winner carries a heading, so "2:1,2:2" gives a heading line and then
        // two winner lines, while item 3's winners in these rows have no heading.
        QByteArray lines = item == 2 && drawn == 1 ? BoardText::headingLine(gbk(u"一等奖")) : QByteArray();
        lines += BoardText::winnerLine(drawn, name);
        log.append({item, drawn, lines});
    }
    return log;
}

// Concatenates the log's board lines in log order, so the starting board, the log and the expected
// board are all built from the same lines and compare byte for byte.
QByteArray linesOf(const QString& text)
{
    QByteArray lines;
    for (const DrawLogEntry& e : logOf(text))
        lines += e.boardLines;
    return lines;
}

} // namespace

class DrawRulesTest : public QObject {
    Q_OBJECT
private slots:
    void replayDrawLog_data();
    void replayDrawLog();
    void lastHeadingOfTheBoard_data();
    void lastHeadingOfTheBoard();
};

// Each row is a crash moment: the board file already holds none, some or all of the log's lines,
// and after the replay it must hold each line exactly once.
void DrawRulesTest::replayDrawLog_data()
{
    QTest::addColumn<QString>("boardHolds"); // winners already on the board file
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("expectedLines"); // winners on the board after the replay
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<bool>("restart");
    // The counts stored before the replay: item 1 has 1 and item 2 has 5.
    const QList<int> before{1, 5, 0, 0, 0};
    QTest::newRow("empty log") << u"2:1"_s << QString() << u"2:1"_s << before << false;
    QTest::newRow("board holds none")
        << QString() << u"2:1,2:2"_s << u"2:1,2:2"_s << QList<int>{1, 2, 0, 0, 0} << false;
    // Item 2 ends at 2, taken from the log's last drawn number rather than the 5 in the file, and
    // item 1 keeps its 1 because the log has no entry for it.
    QTest::newRow("board holds the first")
        << u"2:1"_s << u"2:1,2:2"_s << u"2:1,2:2"_s << QList<int>{1, 2, 0, 0, 0} << false;
    QTest::newRow("board holds all") << u"2:1,2:2"_s << u"2:1,2:2"_s << u"2:1,2:2"_s
                                     << QList<int>{1, 2, 0, 0, 0} << false;
    QTest::newRow("two items") << u"2:1"_s << u"2:1,3:1,3:2"_s << u"2:1,3:1,3:2"_s
                               << QList<int>{1, 1, 2, 0, 0} << false;
    // A restart drops every stored count and every board line, the hand-edited ones included.
    QTest::newRow("restart alone") << u"2:1"_s << u"R"_s << QString() << QList<int>{0, 0, 0, 0, 0} << true;
    // After the restart only item 3's two winners count, so item 2's stored 5 becomes 0.
    QTest::newRow("restart, then a round")
        << u"2:1"_s << u"R,3:1,3:2"_s << u"3:1,3:2"_s << QList<int>{0, 0, 2, 0, 0} << true;
}

void DrawRulesTest::replayDrawLog()
{
    QFETCH(QString, boardHolds);
    QFETCH(QString, log);
    QFETCH(QString, expectedLines);
    QFETCH(QList<int>, counts);
    QFETCH(bool, restart);
    // A hand-edited board: a bare LF and a byte that is no GBK stay as they are.
    const QByteArray base = BoardText::title() + "\nhand\xff";
    QByteArray board = base + linesOf(boardHolds);
    // The items start zeroed, and only items 1 and 2 get counts.
    PrizeItems items{};
    items[0].已抽名额 = 1;
    items[1].已抽名额 = 5; // a count the file holds beyond the log's
    // The replay changes board and items in place and returns what still has to be saved.
    const UnsavedDraws unsaved = ::replayDrawLog(logOf(log), board, items);

    // On a restart the board becomes the title alone; otherwise the hand-edited start stays
    // untouched ahead of the replayed lines.
    QCOMPARE(board, (restart ? BoardText::title() : base) + linesOf(expectedLines));
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(items[k - 1].已抽名额, counts[k - 1]);
    QCOMPARE(unsaved.restart, restart);
    // Any entry, a lone restart included, leaves something unsaved.
    QCOMPARE(unsaved.any(), !log.isEmpty());
    for (const DrawLogEntry& e : logOf(log)) {
        if (e.item > 0)
            QVERIFY(unsaved.counts[e.item - 1] && unsaved.board);
    }
}

// The "-" marker stands for no heading, because an empty QByteArray is itself a valid result, as
// in the last row.
void DrawRulesTest::lastHeadingOfTheBoard_data()
{
    QTest::addColumn<QByteArray>("board");
    QTest::addColumn<QByteArray>("heading"); // "-": none
    const QByteArray title = BoardText::title(), first = gbk(u"一等奖"), third = gbk(u"三等奖");
    const auto winners = [](int from, int to) {
        QByteArray lines;
        for (int n = from; n <= to; ++n)
            lines += BoardText::winnerLine(n, gbk(u"某人"));
        return lines;
    };
    // A title, item 3's heading, then five winners.
    const QByteArray thirdRound = title + BoardText::headingLine(third) + winners(1, 5);
    QTest::newRow("a new board") << QByteArray() << QByteArray("-");
    QTest::newRow("the title alone, after a restart") << title << QByteArray("-");
    QTest::newRow("winners under no heading") << title + winners(1, 2) << QByteArray("-");
    QTest::newRow("one item's winners") << thirdRound << third;
    QTest::newRow("back to an item after another")
        << thirdRound + BoardText::headingLine(first) + winners(1, 1) << first;
    // A winner whose name is the same text as a heading is still a winner line, so the last
    // heading is found by the form of the line and not by its text.
    QTest::newRow("a winner named like an item")
        << title + BoardText::headingLine(third) + BoardText::winnerLine(1, first) << third;
    // Lines with no title in front still give their heading.
    QTest::newRow("lines appended to a board") << BoardText::headingLine(first) + winners(6, 6) << first;
    QTest::newRow("an item without a name")
        << title + BoardText::headingLine({}) + winners(1, 2) << QByteArray();
}

void DrawRulesTest::lastHeadingOfTheBoard()
{
    QFETCH(QByteArray, board);
    QFETCH(QByteArray, heading);
    const std::optional<QByteArray> last = BoardText::lastHeading(board);
    // There must be a heading exactly when the row does not hold the marker.
    QCOMPARE(last.has_value(), heading != "-");
    if (last)
        QCOMPARE(*last, heading);
}

QTEST_MAIN(DrawRulesTest)
#include "test_draw_rules.moc"
