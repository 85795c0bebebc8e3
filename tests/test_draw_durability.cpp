// The draws killed in the middle: whatever moment the kill lands on, the register, the
// settings and the winners board are whole, and once the program has started again every winner
// already shown is marked, on the board with its number and counted; the board, the counts and
// the marks agree.
#include "draw/DrawLog.h"
#include "tests/support/KilledChild.h"
#include "tests/support/SessionFixture.h"

#include <QProcess>
#include <QSet>

#include <random>

namespace {

const char16_t* const kItemKeys[] = {u"项目名称", u"名额", u"单次名额", u"奖品"};
const char16_t* const kDrawKeys[] = {u"抽奖方式", u"抽奖形式", u"抽奖速度", u"活动语句"};

QByteArray section(int item) { return gbk(u"项目") + QByteArray::number(item - 1); }

QString hexText(const QByteArray& gbk)
{
    return gbkToText(gbk) + u" ("_s + QString::fromLatin1(gbk.toHex()) + u')';
}

// A winner the child reported as shown.
struct Shown {
    int item = 0;
    int drawn = 0;
    QByteArray name;
};

} // namespace

class DrawDurabilityTest : public QObject {
    Q_OBJECT
private slots:
    void killedDrawLeavesWholeFiles();

private:
    // Each check reports what it found wrong; run names the kill.
    void checkRegister(const QString& dbFile, const QList<QByteArray>& names, const QList<Shown>& shown,
                       QSet<QByteArray>& marked, int run);
    void checkSettings(const QString& ini, const QMap<QByteArray, QByteArray>& expected, int run);
    // The board's winner lines go to winners ("N、name").
    void checkBoard(const QByteArray& board, const QList<QByteArray>& names,
                    const QList<QByteArray>& headings, QList<QByteArray>& winners, int run);
    void checkAgreement(const EventFixture& f, const QList<Shown>& shown, const QSet<QByteArray>& marked,
                        const QList<QByteArray>& boardWinners, int run);
};

void DrawDurabilityTest::checkRegister(const QString& dbFile, const QList<QByteArray>& names,
                                       const QList<Shown>& shown, QSet<QByteArray>& marked, int run)
{
    RecordDb db;
    QVERIFY2(db.RecordDbOpen(dbFile), qPrintable(u"run %1: %2"_s.arg(run).arg(db.errorString())));
    QCOMPARE(db.RecordDbCount(), int(names.size()));
    QList<QByteArray> read;
    marked.clear();
    db.RecordDbGoFirst();
    db.RecordDbFind([&](const RecordView& r) {
        read << r.fields.value(0);
        if (r.deleted)
            marked.insert(r.fields.value(0));
        return false;
    });
    QVERIFY2(db.errorString().isEmpty(), qPrintable(db.errorString()));
    QCOMPARE(read, names);
    for (const Shown& w : shown)
        QVERIFY2(
            marked.contains(w.name),
            qPrintable(u"run %1: winner %2 was shown but is not marked"_s.arg(run).arg(hexText(w.name))));
    // The start completed what was cut off, so nothing is left to save.
    QList<DrawLogEntry> log;
    QVERIFY(DrawLog(db).readEntries(log));
    QVERIFY2(log.isEmpty(),
             qPrintable(u"run %1: %2 entries left in the draw log"_s.arg(run).arg(log.size())));
}

void DrawDurabilityTest::checkSettings(const QString& ini, const QMap<QByteArray, QByteArray>& expected,
                                       int run)
{
    // Line by line: sections and key=value lines only, the six sections once each.
    const QByteArray bytes = ReadWholeFile(ini);
    QList<QByteArray> sections;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            sections << line.mid(1, line.size() - 2);
        else
            QVERIFY2(line.contains('='),
                     qPrintable(u"run %1: setting.ini line %2"_s.arg(run).arg(hexText(line))));
    }
    QCOMPARE(sections.size(), 6);
    QCOMPARE(QSet<QByteArray>(sections.cbegin(), sections.cend()).size(), 6);

    // The 20 item keys and the draw keys hold what was written; a drawn count is absent (after a
    // restart) or a count within the quota.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QList<QByteArray> at = it.key().split('/');
        QCOMPARE(IniReadKey(ini, at[0], at[1]), it.value());
    }
    for (int k = 1; k <= 5; ++k) {
        const QByteArray drawn = IniReadKey(ini, section(k), gbk(u"已抽名额"));
        if (drawn.isEmpty())
            continue;
        bool number = false;
        const int n = drawn.toInt(&number);
        const int quota = IniReadKey(ini, section(k), gbk(u"名额")).toInt();
        QVERIFY2(number && n >= 1 && n <= quota,
                 qPrintable(u"run %1: item %2 drawn %3"_s.arg(run).arg(k).arg(QString::fromLatin1(drawn))));
    }
}

void DrawDurabilityTest::checkBoard(const QByteArray& board, const QList<QByteArray>& names,
                                    const QList<QByteArray>& headings, QList<QByteArray>& winners, int run)
{
    winners.clear();
    // The title, then for each heading and winner "\r\n\r\n" and its line; no line end at the end.
    const QByteArray title = gbk(u" 幸运星榜单");
    QVERIFY2(board.startsWith(title),
             qPrintable(u"run %1: board %2"_s.arg(run).arg(hexText(board.left(40)))));
    const QByteArray sep = gbk(u"、");
    const QByteArray gap = "\r\n\r\n";
    qsizetype at = title.size();
    while (at < board.size()) {
        QVERIFY2(board.mid(at, gap.size()) == gap,
                 qPrintable(u"run %1: board at byte %2"_s.arg(run).arg(at)));
        at += gap.size();
        const qsizetype next = board.indexOf(gap, at);
        const QByteArray line = board.mid(at, next < 0 ? -1 : next - at);
        at += line.size();
        QVERIFY2(!line.contains('\r') && !line.contains('\n'),
                 qPrintable(u"run %1: board line %2"_s.arg(run).arg(hexText(line))));
        const qsizetype mark = line.indexOf(sep);
        bool number = false;
        const int n = mark > 0 ? line.left(mark).toInt(&number) : 0;
        const bool winnerLine = number && n >= 1 && n <= 20 && names.contains(line.mid(mark + sep.size()));
        QVERIFY2(winnerLine || headings.contains(line),
                 qPrintable(u"run %1: board line %2"_s.arg(run).arg(hexText(line))));
        if (winnerLine)
            winners << line;
    }
}

void DrawDurabilityTest::checkAgreement(const EventFixture& f, const QList<Shown>& shown,
                                        const QSet<QByteArray>& marked, const QList<QByteArray>& boardWinners,
                                        int run)
{
    // Every shown winner is on the board with its number.
    const QByteArray sep = gbk(u"、");
    for (const Shown& w : shown)
        QVERIFY2(boardWinners.contains(QByteArray::number(w.drawn) + sep + w.name),
                 qPrintable(u"run %1: winner %2 of item %3 shown as %4 is not on the board"_s.arg(run)
                                .arg(hexText(w.name))
                                .arg(w.item)
                                .arg(w.drawn)));
    // The board names exactly the marked, once each.
    QSet<QByteArray> onBoard;
    for (const QByteArray& line : boardWinners)
        onBoard.insert(line.mid(line.indexOf(sep) + sep.size()));
    QCOMPARE(onBoard.size(), boardWinners.size());
    QCOMPARE(onBoard, marked);
    // The counts add up to the board's winners and hold every shown winner.
    int counted = 0;
    for (int k = 1; k <= 5; ++k) {
        const int drawn = f.ini(k, u"已抽名额").toInt();
        counted += drawn;
        for (const Shown& w : shown)
            QVERIFY2(
                w.item != k || w.drawn <= drawn,
                qPrintable(u"run %1: item %2 counts %3 but showed winner %4"_s.arg(run).arg(k).arg(drawn).arg(
                    w.drawn)));
    }
    QCOMPARE(counted, int(boardWinners.size()));
}

void DrawDurabilityTest::killedDrawLeavesWholeFiles()
{
    // The program directory as an event would have it: the default settings, a register of 300
    // (enough that the 80 % rule never stops the default 45 winners) and the board with its title
    // alone, as the register's initialise leaves it. From then on every writer replaces the board
    // whole, so it always exists and starts with the title.
    SessionFixture f;
    f.writeDefaultSettings();
    QList<QByteArray> names;
    for (int i = 1; i <= 300; ++i)
        names << gbk(u"嘉宾") + QByteArray::number(i);
    f.makeRegister(names);
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), gbk(u" 幸运星榜单")));
    QMap<QByteArray, QByteArray> expected;
    for (int k = 1; k <= 5; ++k)
        for (const char16_t* key : kItemKeys) {
            expected[section(k) + '/' + gbk(key)] = IniReadKey(f.t.dir.settingsFile(), section(k), gbk(key));
            QVERIFY(!expected.last().isEmpty());
        }
    QList<QByteArray> headings;
    for (int k = 1; k <= 5; ++k)
        headings << expected[section(k) + '/' + gbk(u"项目名称")];
    for (const char16_t* key : kDrawKeys)
        expected[gbk(u"抽奖") + '/' + gbk(key)] = IniReadKey(f.t.dir.settingsFile(), gbk(u"抽奖"), gbk(key));

    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> runMs(50, 400);
    QList<Shown> sinceRestart; // winners shown since the last restart line, over all runs
    int winners = 0, restarts = 0, recovered = 0;
    for (int run = 0; run < 25; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"SDL_AUDIODRIVER"_s, u"dummy"_s);
        child.setProcessEnvironment(env);
        const QStringList arguments{f.t.tmp.path(), QString::number(rng())};
        QByteArray out;
        runUntilKilled(child, QStringLiteral(DRAW_CHILD), arguments, runMs(rng), run, out);
        if (QTest::currentTestFailed())
            return;

        // Whole lines only; a kill can only cut the output between lines.
        const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            if (line == "R") {
                sinceRestart.clear();
                ++restarts;
            } else if (const QList<QByteArray> w = line.split(' '); w.size() == 4 && w[0] == "W") {
                sinceRestart.append({w[1].toInt(), w[2].toInt(), QByteArray::fromHex(w[3])});
                ++winners;
            } else {
                QFAIL(qPrintable(u"run %1: child wrote %2"_s.arg(run).arg(QString::fromLatin1(line))));
            }
        }

        // The program starts again: what the kill cut off is completed, and said in one box.
        f.startAgain();
        f.db.RecordDbClose();
        QVERIFY2(f.dialogs.shown.size() <= 1, qPrintable(QString::number(f.dialogs.shown.size())));
        if (!f.dialogs.shown.isEmpty()) {
            QCOMPARE(f.dialogs.shown[0].style, int(MsgStyle::Information));
            ++recovered;
        }

        QSet<QByteArray> marked;
        QList<QByteArray> boardWinners;
        checkRegister(f.t.dir.databaseFile(), names, sinceRestart, marked, run);
        if (QTest::currentTestFailed())
            return;
        checkSettings(f.t.dir.settingsFile(), expected, run);
        if (QTest::currentTestFailed())
            return;
        checkBoard(ReadWholeFile(f.t.dir.boardFile()), names, headings, boardWinners, run);
        if (QTest::currentTestFailed())
            return;
        checkAgreement(f, sinceRestart, marked, boardWinners, run);
        if (QTest::currentTestFailed())
            return;
    }
    // The kills landed in the middle of real work: many winners, and restarts among them (how
    // many depends on how busy the machine is, so the floor is low).
    QVERIFY2(winners > 20, qPrintable(QString::number(winners)));
    QVERIFY2(restarts > 0, qPrintable(QString::number(restarts)));
    QVERIFY2(recovered > 2, qPrintable(QString::number(recovered)));
}

QTEST_GUILESS_MAIN(DrawDurabilityTest)
#include "test_draw_durability.moc"
