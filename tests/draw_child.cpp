// Runs whole draws through the draw session, as fast as they go, over the program directory named
// on the command line, until it is killed; test_draw_durability kills it at random moments.
// Each line on stdout is written after the step it reports has returned:
//   S        the session has started up
//   W <item> <drawn> <hex>  the reveal tick that showed this winner of the item, with the
//            item's drawn count, has returned (name bytes in hex)
//   R        a restart is about to clear the marks (written before it starts)
#include "draw/DrawSession.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace {

// One write per line: a kill never leaves half a line in the pipe.
void say(const QByteArray& line)
{
    const QByteArray l = line + '\n';
    if (::write(STDOUT_FILENO, l.constData(), size_t(l.size())) != l.size())
        std::_Exit(3);
}

[[noreturn]] void fail(const QByteArray& why)
{
    std::fprintf(stderr, "draw_child: %s\n", why.constData());
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        fail("usage: draw_child <program directory> <seed>");
    const ProgramDir dir(QFile::decodeName(argv[1]));
    const quint64 seed = QByteArray(argv[2]).toULongLong();

    RecordDb db;
    RandomSource random(seed);
    ScriptedDialogs dialogs;
    DrawSession session(dir, db, random, dialogs);
    session.resumeAtStartUp();
    // The test completes an interrupted draw itself before each start; a box here would mean
    // something was left over.
    if (!dialogs.shown.isEmpty())
        fail("a box was shown at start-up: " + dialogs.shown.first().text.toHex());
    say("S");

    const DrawState& draw = session.drawState();
    std::mt19937 items{std::uint32_t(seed)};
    QElapsedTimer alive;
    alive.start();
    // Bounded, so a child whose test died does not run on.
    while (alive.elapsed() < 60000) {
        QList<int> open;
        for (int k = 1; k <= 5; ++k) {
            const PrizeItem& p = draw.prizeItems[k - 1];
            if (p.已抽名额 < p.名额)
                open << k;
        }
        if (open.isEmpty()) {
            say("R");
            session.restartDraws();
            continue;
        }
        const int k = open[std::uniform_int_distribution<int>(0, int(open.size()) - 1)(items)];
        session.selectItem(k);
        if (!session.beginDraw() || !dialogs.shown.isEmpty())
            fail("Start refused");
        for (int i = 0; i < 15; ++i)
            session.rollTick();
        session.pauseRolling();
        const qint32& drawn = draw.prizeItems[k - 1].已抽名额;
        while (session.isRevealing()) {
            const qint32 before = drawn;
            session.revealTick();
            if (drawn != before)
                say("W " + QByteArray::number(k) + ' ' + QByteArray::number(drawn) + ' ' +
                    draw.lastWinner.toHex());
        }
        if (!dialogs.shown.isEmpty())
            fail("a box was shown during the reveal: " + dialogs.shown.first().text.toHex());
    }
    return 0;
}
