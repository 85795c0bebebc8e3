// The register window over 100,000 participants: opening it with its first rows painted,
// jumping to the last row, an in-place edit and an add, each with its duplicate search.
#include "bench/GuiBench.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "kit/Components.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "register/ParticipantModel.h"
#include "register/RegisterWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecords = 100000;

// One program directory with a register of 100,000, built once. On tmpfs where there is one:
// every add is a synced commit.
struct Program {
    QTemporaryDir dir{InMemoryDirTemplate(u"bench_register_window"_s)};
    RecordDb db;
    RecordingSound sound;
    RandomSource random{1};
    ScriptedDialogs dialogs;
    StageContext ctx{ProgramDir(dir.path()), db, sound, random, dialogs, InitGlobals(), {}};

    Program()
    {
        WriteBenchRegister(ctx.dir.databaseFile(), kRecords, [](int i) -> QList<QByteArray> {
            const QByteArray name = Gbk(u"参选人") + QByteArray::number(i);
            return {name, Gbk(u"市场部"), name + ".jpg"};
        });
    }
};

Program& program()
{
    static Program p;
    return p;
}

void paint(QTableView* grid)
{
    grid->grab(); // paints whatever the view shows, exposed or not
}

void BM_OpenShowFirstRows(benchmark::State& state)
{
    Program& p = program();
    for (auto _ : state) {
        std::unique_ptr<RegisterWindow> w(RegisterWindow::Load(p.ctx));
        w->show();
        paint(w->grid());
        state.PauseTiming();
        if (w->model()->rowCount() != kRecords)
            state.SkipWithError("wrong count");
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_JumpToLastRow(benchmark::State& state)
{
    Program& p = program();
    std::unique_ptr<RegisterWindow> w(RegisterWindow::Load(p.ctx));
    w->show();
    for (auto _ : state) {
        state.PauseTiming();
        // From the top, with nothing read near the end and the database closed.
        w->RefreshRegisterGrid();
        w->grid()->scrollToTop();
        paint(w->grid());
        state.ResumeTiming();
        w->grid()->scrollToBottom();
        paint(w->grid());
    }
    if (w->grid()->rowAt(w->grid()->viewport()->height() - 1) != kRecords - 1)
        state.SkipWithError("not at the last row");
}

void BM_EditName(benchmark::State& state)
{
    Program& p = program();
    std::unique_ptr<RegisterWindow> w(RegisterWindow::Load(p.ctx));
    w->show();
    const QModelIndex cell = w->model()->index(kRecords / 2, 0);
    int n = 0;
    for (auto _ : state) {
        w->model()->setData(cell, u"改名%1"_s.arg(++n));
        QCoreApplication::processEvents(); // the edit handler: duplicate search, keep in step, refresh
        state.PauseTiming();
        if (p.dialogs.shown.size() != 1 || p.dialogs.shown.first().text != Gbk(u"姓名与照片名同步修改成功！"))
            state.SkipWithError("edit not accepted");
        p.dialogs.shown.clear();
        state.ResumeTiming();
    }
}

void BM_AddParticipant(benchmark::State& state)
{
    Program& p = program();
    std::unique_ptr<RegisterWindow> w(RegisterWindow::Load(p.ctx));
    w->show();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->nameBox()->setText(TextToGbk(u"新人%1"_s.arg(++n)));
        state.ResumeTiming();
        w->AddParticipant();
    }
    if (!p.dialogs.shown.isEmpty())
        state.SkipWithError("add refused");
}

} // namespace

// Fixed counts: the untimed set-up of each iteration costs more than what is measured.
BENCHMARK(BM_OpenShowFirstRows)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_JumpToLastRow)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EditName)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AddParticipant)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
