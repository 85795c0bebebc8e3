// The slogan marquee's cost on a full-screen stage: one second of the running event loop while
// the slogan moves, and one while it rests on the centre. The rest is the baseline: what the
// moving second costs beyond it is the marquee's own. The marquee touches no file, so it runs in
// memory only.
#include "bench/GuiBench.h"
#include "bench/StageBench.h"
#include "common/GbkText.h"
#include "draw/DrawSettings.h"
#include "kit/LabelEx.h"
#include "platform/IniFile.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Program : StageBench {
    LabelEx* slogan = nullptr;

    Program() : StageBench(BenchPlace::Memory, u"bench_marquee"_s)
    {
        IniWriteKey(dir.settingsFile(), keys().抽奖, keys().活动语句, defaults().slogan);
        stage = showBenchStage(ctx);
        stage->resize(1920, 1080);
        slogan = stage->form().get<LabelEx>(u"标签EX_活动语"_s);
        QApplication::processEvents();
    }
};

Program& program() { return sharedProgram<Program>(); }

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void marqueeSecond(benchmark::State& state, bool moving)
{
    Program& p = program();
    StageState& st = p.ctx.state;
    const int centre = (p.stage->width() - p.slogan->width()) / 20 * 10;
    for (auto _ : state) {
        state.PauseTiming();
        // Moving: entering from the right edge, a long way from the centre. Resting: on the centre,
        // with the whole rest still to come.
        st.marqueeState = moving ? 1 : 2;
        p.slogan->move(moving ? p.stage->width() - 10 : centre, p.slogan->y());
        QApplication::processEvents();
        state.ResumeTiming();
        runEventLoopFor(1000);
    }
    if ((p.slogan->x() == centre) == moving)
        state.SkipWithError("the slogan did not do what this benchmark measures");
}

void BM_MarqueeSecondMoving(benchmark::State& state) { marqueeSecond(state, true); }
void BM_MarqueeSecondResting(benchmark::State& state) { marqueeSecond(state, false); }

} // namespace

BENCHMARK(BM_MarqueeSecondResting)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_MarqueeSecondMoving)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
