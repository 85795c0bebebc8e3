// Runs whole draws through the stage's handlers, as fast as they go, over the program directory
// named on the command line, until it is killed; test_draw_durability kills it at random moments.
// Each line on stdout is written after the step it reports has returned:
//   S        the stage is built
//   W <item> <drawn> <hex>  the reveal tick that showed this winner of the item, with the
//            item's drawn count, has returned (name bytes in hex)
//   R        a restart is about to clear the marks (written before it starts)
#include "kit/LabelEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/Timer.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

using namespace Qt::StringLiterals;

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
    QApplication app(argc, argv);
    if (argc != 3)
        fail("usage: draw_child <program directory> <seed>");
    const ProgramDir dir(QFile::decodeName(argv[1]));
    const quint64 seed = QByteArray(argv[2]).toULongLong();

    RecordDb db;
    RecordingSound sound;
    RandomSource random(seed);
    ScriptedDialogs dialogs;
    StageContext ctx{{dir, db, sound, random, dialogs}};
    auto* stage = new StageWindow(ctx);
    stage->OnStageCreated();
    // The test completes an interrupted draw itself before each start; a box here would mean
    // something was left over.
    if (!dialogs.shown.isEmpty())
        fail("a box was shown at start-up: " + dialogs.shown.first().text.toHex());
    const Timer* rolling = stage->form().get<Timer>(u"时钟1"_s);
    const Timer* reveal = stage->form().get<Timer>(u"时钟2"_s);
    const LabelEx* nameLine = stage->form().get<LabelEx>(u"标签EX_幸运星"_s);
    if (!rolling || !reveal || !nameLine)
        fail("stage components missing");
    say("S");

    const std::array<void (StageWindow::*)(), 5> choose{
        &StageWindow::OnItemRadio1Clicked, &StageWindow::OnItemRadio2Clicked,
        &StageWindow::OnItemRadio3Clicked, &StageWindow::OnItemRadio4Clicked,
        &StageWindow::OnItemRadio5Clicked};
    std::mt19937 items{std::uint32_t(seed)};
    QElapsedTimer alive;
    alive.start();
    // Bounded, so a child whose test died does not run on.
    while (alive.elapsed() < 60000) {
        QList<int> open;
        for (int k = 1; k <= 5; ++k) {
            const PrizeItem& p = ctx.state.prizeItems[k - 1];
            if (p.已抽名额 < p.名额)
                open << k;
        }
        if (open.isEmpty()) {
            say("R");
            stage->RestartDraw();
            continue;
        }
        const int k = open[std::uniform_int_distribution<int>(0, int(open.size()) - 1)(items)];
        stage->itemRadio(k)->setChecked(true);
        (stage->*choose[k - 1])();
        stage->OnStartClicked();
        if (rolling->period() <= 0 || !dialogs.shown.isEmpty())
            fail("Start refused");
        for (int i = 0; i < 15; ++i)
            stage->OnRollTick();
        stage->OnPauseClicked();
        const qint32& drawn = ctx.state.prizeItems[k - 1].已抽名额;
        while (reveal->period() > 0) {
            const qint32 before = drawn;
            stage->OnRevealTick();
            if (drawn != before)
                say("W " + QByteArray::number(k) + ' ' + QByteArray::number(drawn) + ' ' +
                    nameLine->caption().toHex());
        }
        if (!dialogs.shown.isEmpty())
            fail("a box was shown during the reveal: " + dialogs.shown.first().text.toHex());
    }
    return 0;
}
