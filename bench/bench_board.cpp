// A settings reload (start-up, a save in the settings window, a restart) with a winners board
// near its 2 MiB limit, beside the same reload with an empty board: the time the window thread
// is held, until the events the reload queued are handled too. Each runs in memory and on the
// disk.
#include "bench/GuiBench.h"
#include "bench/StageBench.h"
#include "common/GbkText.h"
#include "kit/EditboxEx.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The board as round ends write it: a heading, then numbered winners, until near the limit.
QByteArray bigBoard()
{
    QByteArray board = gbk(u" 幸运星榜单");
    for (int item = 0; board.size() < kBoardFileLimit - 4096; ++item) {
        board += "\r\n\r\n" + gbk(u"鼓励奖") + QByteArray::number(item);
        for (int n = 1; n <= 500; ++n)
            board +=
                "\r\n\r\n" + QByteArray::number(n) + gbk(u"、参选人") + QByteArray::number(item * 500 + n);
    }
    return board.left(kBoardFileLimit - 4096);
}

struct Program : StageBench {
    explicit Program(BenchPlace place) : StageBench(place, u"bench_board"_s)
    {
        IniWriteKey(dir.settingsFile(), gbk(u"抽奖"), gbk(u"抽奖形式"), "1");
        WriteWholeFile(dir.boardFile(), {});
        stage = showBenchStage(ctx);
    }
};

Program& program(BenchPlace place) { return sharedProgram<Program>(place); }

// Each iteration finds the board changed (another winner at its end), so the box is filled
// anew: the figure is the longest the window thread is held at a time, by the reload or by any
// one event it queued, until the box holds the whole board.
void reload(benchmark::State& state, BenchPlace place, const QByteArray& board, bool boardShown)
{
    Program& p = program(place);
    auto* box = p.stage->form().get<EditboxEx>(u"编辑框EX_榜单"_s);
    box->setVisible(boardShown);
    qint64 longestNs = 0, fillNs = 0;
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray written = board + (iteration++ % 2 ? gbk(u"\r\n\r\n1、参选人") : QByteArray());
        if (!WriteWholeFile(p.dir.boardFile(), written))
            state.SkipWithError("cannot write the board");
        state.ResumeTiming();
        QElapsedTimer all, step;
        all.start();
        step.start();
        p.stage->ReloadDrawSettings();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        longestNs = qMax(longestNs, step.nsecsElapsed());
        // The window's turns until the box holds the board, each one timed.
        const int lines = int(written.count("\r\n")) + 1;
        while (boardShown && box->editor()->document()->blockCount() < lines) {
            step.start();
            QCoreApplication::processEvents();
            longestNs = qMax(longestNs, step.nsecsElapsed());
        }
        fillNs = qMax(fillNs, all.nsecsElapsed());
        if (p.ctx.session.drawState().board != written || box->text() != written)
            state.SkipWithError("the board was not read whole");
    }
    state.counters["longest_hold_ms"] = longestNs / 1e6;
    state.counters["until_filled_ms"] = fillNs / 1e6;
    state.counters["board_KiB"] = board.size() / 1024.0;
}

void BM_ReloadEmptyBoard(benchmark::State& state, BenchPlace place) { reload(state, place, {}, false); }
void BM_ReloadBigBoard(benchmark::State& state, BenchPlace place) { reload(state, place, bigBoard(), false); }
void BM_ReloadBigBoardShown(benchmark::State& state, BenchPlace place)
{
    reload(state, place, bigBoard(), true);
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_ReloadEmptyBoard, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK_IN_BOTH_PLACES(BM_ReloadBigBoard, [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(6); });
BENCHMARK_IN_BOTH_PLACES(BM_ReloadBigBoardShown,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(6); });

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
