// The register window over 100,000 participants: opening it with its first rows painted,
// jumping to the last row, an in-place edit and an add, each with its duplicate search, and a
// batch import.
#include "bench/GuiBench.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "kit/EditboxEx.h"
#include "platform/FileIo.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "register/ParticipantModel.h"
#include "register/PhotoStore.h"
#include "register/RegisterWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecords = 100000;
// The record whose name the edits change, in the middle of the register.
constexpr int kEdited = kRecords / 2;

QByteArray nameOf(int i) { return gbk(u"参选人") + QByteArray::number(i); }

// One program directory per place with a register of 100,000, built once; the photo of the
// record the edits rename is a real file, so each rename moves it.
struct Program {
    QTemporaryDir dir;
    RecordDb db;
    RecordingSound sound;
    RandomSource random{1};
    ScriptedDialogs dialogs;
    ProgramContext ctx{ProgramDir(dir.path()), db, sound, random, dialogs};
    QString pristine = dir.filePath(u"pristine.edb"_s);

    explicit Program(BenchPlace place) : dir(benchDirTemplate(place, u"bench_register_window"_s))
    {
        writeBenchRegister(pristine, kRecords, [](int i) -> QList<QByteArray> {
            return {nameOf(i), gbk(u"市场部"), nameOf(i) + ".jpg"};
        });
        restore();
    }

    // The register of 100,000 as built, with the edited record's photo as the only one.
    void restore()
    {
        db.RecordDbClose();
        QFile::remove(ctx.dir.databaseFile());
        if (!QFile::copy(pristine, ctx.dir.databaseFile()) ||
            !QDir(ctx.dir.photosDir()).removeRecursively() || !QDir().mkpath(ctx.dir.photosDir()) ||
            !WriteWholeFile(ctx.dir.photosDir() + u'/' + gbkToText(nameOf(kEdited)) + u".jpg"_s,
                            QByteArray(40 * 1024, 'p')))
            qFatal("bench: cannot lay out the program directory");
    }
};

Program& program(BenchPlace place) { return sharedProgram<Program>(place); }

void paint(QTableView* grid)
{
    grid->grab(); // paints whatever the view shows, exposed or not
}

void BM_OpenShowFirstRows(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    for (auto _ : state) {
        std::unique_ptr<RegisterWindow> w(RegisterWindow::load(p.ctx));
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

void BM_JumpToLastRow(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    std::unique_ptr<RegisterWindow> w(RegisterWindow::load(p.ctx));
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

// The writes an accepted name edit must make, alone: the name and the photo name, each a synced
// commit, and the photo file's rename with the sync of photos/. The baseline of BM_EditName.
void BM_EditWritesAlone(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    RecordDb& db = p.db;
    PhotoStore photos(p.ctx.dir);
    db.RecordDbOpen(p.ctx.dir.databaseFile());
    db.RecordDbGoTo(kEdited);
    QByteArray photo = db.RecordDbReadField(3);
    int n = 0;
    for (auto _ : state) {
        const QByteArray name = gbk(u"改名") + QByteArray::number(++n);
        if (!db.RecordDbWriteField(1, name) || !photos.renameFile(photo, name + ".jpg") ||
            !db.RecordDbWriteField(3, name + ".jpg"))
            state.SkipWithError("not written");
        photo = name + ".jpg";
    }
    db.RecordDbClose();
}

// An accepted name edit in the grid: the write of the cell, then the edit handler's duplicate
// search, the photo's rename, the photo name's write and the grid's refresh.
void BM_EditName(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    std::unique_ptr<RegisterWindow> w(RegisterWindow::load(p.ctx));
    w->show();
    // On view, as a row the operator double-clicks is.
    const QModelIndex cell = w->model()->index(kEdited - 1, 0);
    w->grid()->scrollTo(cell);
    paint(w->grid());
    int n = 0;
    for (auto _ : state) {
        w->model()->setData(cell, u"改名%1"_s.arg(++n));
        QCoreApplication::processEvents(); // the edit handler: duplicate search, keep in step, refresh
        state.PauseTiming();
        if (p.dialogs.shown.size() != 1 ||
            p.dialogs.shown.first().text != gbk(u"姓名与照片名同步修改成功！") ||
            !QFile::exists(p.ctx.dir.photosDir() + u"/改名%1.jpg"_s.arg(n)))
            state.SkipWithError("edit not accepted");
        p.dialogs.shown.clear();
        state.ResumeTiming();
    }
}

void BM_AddParticipant(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    std::unique_ptr<RegisterWindow> w(RegisterWindow::load(p.ctx));
    w->show();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->nameBox()->setText(textToGbk(u"新人%1"_s.arg(++n)));
        state.ResumeTiming();
        w->AddParticipant();
    }
    if (!p.dialogs.shown.isEmpty())
        state.SkipWithError("add refused");
}

// A batch import through the window as the operator runs it: 10,000 new photos into the
// register of 100,000, the panel's progress painted, without the closing pause. The baseline is
// bench_register_batch's BM_ImportBatch, the same import without the window.
void BM_BatchImport(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    const int files = int(state.range(0));
    QTemporaryDir sources(benchDirTemplate(place, u"bench_register_window_photos"_s));
    QStringList paths;
    const QByteArray picture(40 * 1024, 'p');
    for (int i = 1; i <= files; ++i) {
        paths << sources.filePath(u"新人%1.jpg"_s.arg(i));
        if (!WriteWholeFile(paths.last(), picture))
            qFatal("bench: cannot write a photo");
    }
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        std::unique_ptr<RegisterWindow> w(RegisterWindow::load(p.ctx));
        w->setBatchPause([](int) {});
        w->show();
        QCoreApplication::processEvents();
        p.dialogs.chosenFileLists = {paths};
        state.ResumeTiming();
        w->BatchUploadPhotos();
        state.PauseTiming();
        if (w->model()->rowCount() != kRecords + files || !p.dialogs.shown.isEmpty())
            state.SkipWithError("not all imported");
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    p.restore();
    state.counters["files/s"] =
        benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Fixed counts: the untimed set-up of each iteration costs more than what is measured.
BENCHMARK_IN_BOTH_PLACES(BM_OpenShowFirstRows,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(20); });
BENCHMARK_IN_BOTH_PLACES(BM_JumpToLastRow, [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(20); });
BENCHMARK_IN_BOTH_PLACES(BM_EditWritesAlone,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(50); });
BENCHMARK_IN_BOTH_PLACES(BM_EditName, [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(50); });
BENCHMARK_IN_BOTH_PLACES(BM_AddParticipant,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(50); });
BENCHMARK_IN_BOTH_PLACES(BM_BatchImport,
                         [](auto* b) { b->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1); });

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
