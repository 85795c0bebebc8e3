// A stage killed in the middle of its draws: whatever moment the kill lands on, the register, the
// settings and the winners board are whole, and every winner already shown is still marked.
#include "tests/support/StageFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>

#include <random>

namespace {

const char16_t* const kItemKeys[] = {u"项目名称", u"名额", u"单次名额", u"奖品"};
const char16_t* const kDrawKeys[] = {u"抽奖方式", u"抽奖形式", u"抽奖速度", u"活动语句"};

QByteArray section(int item) { return Gbk(u"项目") + QByteArray::number(item - 1); }

QString hexText(const QByteArray& gbk) { return GbkToText(gbk) + u" ("_s + QString::fromLatin1(gbk.toHex()) + u')'; }

} // namespace

class DrawDurabilityTest : public QObject {
    Q_OBJECT
private slots:
    void killedDrawLeavesWholeFiles();

private:
    // Each check reports what it found wrong; run names the kill.
    void checkRegister(const QString& dbFile, const QList<QByteArray>& names, const QSet<QByteArray>& shown,
                       int run);
    void checkSettings(const QString& ini, const QMap<QByteArray, QByteArray>& expected, int run);
    void checkBoard(const QByteArray& board, const QList<QByteArray>& names, const QList<QByteArray>& headings,
                    int run);
};

void DrawDurabilityTest::checkRegister(const QString& dbFile, const QList<QByteArray>& names,
                                       const QSet<QByteArray>& shown, int run)
{
    RecordDb db;
    QVERIFY2(db.RecordDbOpen(dbFile), qPrintable(u"run %1: %2"_s.arg(run).arg(db.lastError())));
    QCOMPARE(db.RecordDbCount(), int(names.size()));
    QList<QByteArray> read;
    QSet<QByteArray> marked;
    db.RecordDbGoFirst();
    db.RecordDbFind([&](const RecordView& r) {
        read << r.fields.value(0);
        if (r.deleted)
            marked.insert(r.fields.value(0));
        return false;
    });
    QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
    QCOMPARE(read, names);
    for (const QByteArray& w : shown)
        QVERIFY2(marked.contains(w), qPrintable(u"run %1: winner %2 was shown but is not marked"_s.arg(run).arg(hexText(w))));
}

void DrawDurabilityTest::checkSettings(const QString& ini, const QMap<QByteArray, QByteArray>& expected, int run)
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
            QVERIFY2(line.contains('='), qPrintable(u"run %1: setting.ini line %2"_s.arg(run).arg(hexText(line))));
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
        const QByteArray drawn = IniReadKey(ini, section(k), Gbk(u"已抽名额"));
        if (drawn.isEmpty())
            continue;
        bool number = false;
        const int n = drawn.toInt(&number);
        const int quota = IniReadKey(ini, section(k), Gbk(u"名额")).toInt();
        QVERIFY2(number && n >= 1 && n <= quota,
                 qPrintable(u"run %1: item %2 drawn %3"_s.arg(run).arg(k).arg(QString::fromLatin1(drawn))));
    }
}

void DrawDurabilityTest::checkBoard(const QByteArray& board, const QList<QByteArray>& names,
                                    const QList<QByteArray>& headings, int run)
{
    // The title, then for each heading and winner "\r\n\r\n" and its line; no line end at the end.
    const QByteArray title = Gbk(u" 幸运星榜单");
    QVERIFY2(board.startsWith(title), qPrintable(u"run %1: board %2"_s.arg(run).arg(hexText(board.left(40)))));
    const QByteArray sep = Gbk(u"、");
    const QByteArray gap = "\r\n\r\n";
    qsizetype at = title.size();
    while (at < board.size()) {
        QVERIFY2(board.mid(at, gap.size()) == gap, qPrintable(u"run %1: board at byte %2"_s.arg(run).arg(at)));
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
    }
}

void DrawDurabilityTest::killedDrawLeavesWholeFiles()
{
    // The program directory as an event would have it: the default settings, a register of 300
    // (enough that the 80 % rule never stops the default 45 winners) and the board with its title
    // alone, as the register's initialise leaves it. From then on every writer replaces the board
    // whole, so it always exists and starts with the title.
    StageFixture f;
    f.writeDefaultSettings();
    QList<QByteArray> names;
    for (int i = 1; i <= 300; ++i)
        names << Gbk(u"嘉宾") + QByteArray::number(i);
    f.makeRegister(names);
    QVERIFY(WriteWholeFile(f.t.dir.boardFile(), Gbk(u" 幸运星榜单")));
    QMap<QByteArray, QByteArray> expected;
    for (int k = 1; k <= 5; ++k)
        for (const char16_t* key : kItemKeys) {
            expected[section(k) + '/' + Gbk(key)] = IniReadKey(f.t.dir.settingsFile(), section(k), Gbk(key));
            QVERIFY(!expected.last().isEmpty());
        }
    QList<QByteArray> headings;
    for (int k = 1; k <= 5; ++k)
        headings << expected[section(k) + '/' + Gbk(u"项目名称")];
    for (const char16_t* key : kDrawKeys)
        expected[Gbk(u"抽奖") + '/' + Gbk(key)] = IniReadKey(f.t.dir.settingsFile(), Gbk(u"抽奖"), Gbk(key));

    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> runMs(50, 400);
    QSet<QByteArray> sinceRestart; // winners shown since the last restart line, over all runs
    int winners = 0, restarts = 0;
    for (int run = 0; run < 25; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"SDL_AUDIODRIVER"_s, u"dummy"_s);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(DRAW_CHILD), {f.t.tmp.path(), QString::number(rng())});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QByteArray out;
        while (!out.contains('\n') && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        QVERIFY2(out.startsWith("S\n"), out.constData());

        // Let it draw, reading as it goes so the pipe never fills, then kill it.
        const QDeadlineTimer deadline(runMs(rng));
        while (!deadline.hasExpired() && child.state() == QProcess::Running)
            child.waitForReadyRead(int(deadline.remainingTime()));
        child.kill();
        QVERIFY(child.waitForFinished(20000));
        out += child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 qPrintable(u"run %1: the child ended by itself with %2"_s.arg(run).arg(child.exitCode())));

        // Whole lines only; a kill can only cut the output between lines.
        const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            if (line == "R") {
                sinceRestart.clear();
                ++restarts;
            } else if (line.startsWith("W ")) {
                sinceRestart.insert(QByteArray::fromHex(line.mid(2)));
                ++winners;
            } else {
                QFAIL(qPrintable(u"run %1: child wrote %2"_s.arg(run).arg(QString::fromLatin1(line))));
            }
        }

        checkRegister(f.t.dir.databaseFile(), names, sinceRestart, run);
        if (QTest::currentTestFailed())
            return;
        checkSettings(f.t.dir.settingsFile(), expected, run);
        if (QTest::currentTestFailed())
            return;
        checkBoard(ReadWholeFile(f.t.dir.boardFile()), names, headings, run);
        if (QTest::currentTestFailed())
            return;
    }
    // The kills landed in the middle of real work: many winners, and restarts among them.
    QVERIFY2(winners > 200, qPrintable(QString::number(winners)));
    QVERIFY2(restarts > 2, qPrintable(QString::number(restarts)));
}

QTEST_MAIN(DrawDurabilityTest)
#include "test_draw_durability.moc"
