// The cost of revealing a winner as the board grows: the reveal tick alone, and a whole
// one-winner round driven through the handlers (Start, 15 rolling ticks, Pause, four reveal
// ticks with the round end's writes). The board is kept as bytes and the edit box only gains the
// new lines, so neither should grow with the board beyond writing the file. Each runs in memory
// and on the disk, where the round end's synced writes cost what they cost at an event.
#include "bench/GuiBench.h"
#include "bench/StageBench.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "draw/DrawLog.h"
#include "kit/Timer.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kParticipants = 20000;

struct Program : StageBench {
    explicit Program(BenchPlace place) : StageBench(place, u"bench_reveal"_s)
    {
        writeBenchRegister(dir.databaseFile(), kParticipants, [](int i) -> QList<QByteArray> {
            return {textToGbk(u"参选人%1"_s.arg(i)), gbk(u"市场部")};
        });

        const QString ini = dir.settingsFile();
        const QByteArray item = gbk(u"项目0");
        IniWriteKey(ini, item, gbk(u"项目名称"), gbk(u"鼓励奖"));
        IniWriteKey(ini, item, gbk(u"名额"), "30000");
        IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖方式"), "2");
        IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖形式"), "1");
        IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖速度"), "50");

        stage = showBenchStage(ctx);
        stage->OnItemRadio1Clicked();
    }

    // A board of the given number of winner lines, nobody marked, and item 1 drawing perRound
    // winners a round.
    void reset(int boardLines, int perRound)
    {
        // No draw under way: the one a benchmark before left running is dropped.
        for (const QString& timer : {u"时钟1"_s, u"时钟2"_s})
            stage->form().get<Timer>(timer)->setPeriod(0);
        ctx.session.drawState().phase = DrawPhase::Idle;
        dialogs.shown.clear();
        QByteArray board = gbk(u" 幸运星榜单\r\n\r\n鼓励奖");
        for (int i = 1; i <= boardLines; ++i)
            board += "\r\n\r\n" + QByteArray::number(i) + gbk(u"、") + textToGbk(u"来宾%1"_s.arg(i));
        WriteWholeFile(dir.boardFile(), board);
        IniWriteKey(dir.settingsFile(), gbk(u"项目0"), gbk(u"单次名额"), QByteArray::number(perRound));
        IniDeleteKey(dir.settingsFile(), gbk(u"项目0"), gbk(u"已抽名额"));
        db.RecordDbOpen(dir.databaseBase());
        db.RecordDbUndelete(true);
        DrawLog(db).forgetEntries();
        stage->ReloadDrawSettings();
        ctx.session.drawState().lastRoundItem = 1;
    }
};

Program& program(BenchPlace place) { return sharedProgram<Program>(place); }

// The tick that draws, shows, marks and logs one winner, in a round that goes on.
void BM_RevealWinnerTick(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    p.reset(int(state.range(0)), 30000);
    p.stage->OnStartClicked();
    p.stage->OnPauseClicked();
    for (auto _ : state) {
        p.ctx.session.drawState().revealCountdown = 1;
        p.stage->OnRevealTick();
    }
    if (p.ctx.session.drawState().prizeItems[0].已抽名额 != qint32(state.iterations()) ||
        !p.dialogs.shown.isEmpty())
        state.SkipWithError("not one winner a tick");
}

void BM_OneWinnerRound(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    p.reset(int(state.range(0)), 1);
    for (auto _ : state) {
        p.stage->OnStartClicked();
        for (int i = 0; i < 15; ++i)
            p.stage->OnRollTick();
        p.stage->OnPauseClicked();
        for (int i = 0; i < 4; ++i)
            p.stage->OnRevealTick();
    }
    if (p.ctx.session.drawState().prizeItems[0].已抽名额 != qint32(state.iterations()) ||
        !p.dialogs.shown.isEmpty())
        state.SkipWithError("not one winner a round");
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_RevealWinnerTick, [](auto* b) {
    b->Arg(0)->Arg(12000)->Iterations(400)->Unit(benchmark::kMillisecond);
});
BENCHMARK_IN_BOTH_PLACES(BM_OneWinnerRound, [](auto* b) {
    b->Arg(0)->Arg(12000)->Iterations(100)->Unit(benchmark::kMillisecond);
});

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
