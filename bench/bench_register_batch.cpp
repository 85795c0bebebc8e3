/*
 * Times the register's batch work: importing photo files as new participants, looking up files
 * that are already registered, deleting one participant with renumbering, and, apart, the photo
 * copy and record add behind one import, each registered through BENCHMARK_IN_BOTH_PLACES with a
 * BenchPlace. A register per record count is written once into a static temporary directory and
 * copied into a fresh Program directory, so every run starts from the same records. Photo file
 * sets are cached per place and count in the same way. Set-up and checks run between PauseTiming
 * and ResumeTiming, and a run whose counts come out wrong is skipped with an error.
 */
#include "bench/BenchFiles.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "platform/FileIo.h"
#include "platform/RecordDb.h"
#include "register/ParticipantRemoval.h"
#include "register/PhotoImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString nameOf(int i) { return u"参选人%1"_s.arg(i); }

// A register of n participants ("参选人i", photo "参选人i.jpg"), built once and copied for each run.
const QString& pristineRegister(int records)
{
    // Keyed by record count, so each size is built once and kept until exit; later runs only copy
    // it.
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    std::unique_ptr<QTemporaryDir>& dir = dirs[records];
    if (!dir) {
        dir =
            std::make_unique<QTemporaryDir>(benchDirTemplate(BenchPlace::Memory, u"bench_register_batch"_s));
        writeBenchRegister(dir->filePath(u"database.edb"_s), records, [](int i) -> QList<QByteArray> {
            return {textToGbk(nameOf(i)), gbk(u"市场部"), textToGbk(nameOf(i) + u".jpg"_s)};
        });
    }
    // One static string serves every count, so the next call with another count overwrites it.
    // Callers use the returned reference at once.
    static QString path;
    path = dir->filePath(u"database.edb"_s);
    return path;
}

// A program directory in the place holding a fresh copy of the register.
struct Program {
    QTemporaryDir tmp;
    // Declared after tmp, so it is built from tmp.path() only once tmp exists.
    ProgramDir dir{tmp.path()};
    Program(BenchPlace place, int records) : tmp(benchDirTemplate(place, u"bench_register_batch"_s))
    {
        // QFile::copy refuses to overwrite, and the new temporary directory holds no register yet,
        // so the copy can succeed.
        if (!QFile::copy(pristineRegister(records), dir.databaseFile()))
            qFatal("bench: cannot copy the register");
    }
};

// Picture files of about a small photo's size, in the place; none of them is registered yet.
const QStringList& newPhotoFiles(BenchPlace place, int files)
{
    static std::map<std::pair<BenchPlace, int>, std::pair<std::unique_ptr<QTemporaryDir>, QStringList>> sets;
    auto& [dir, paths] = sets[{place, files}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(benchDirTemplate(place, u"bench_photos"_s));
        // 40 KiB of one repeated byte: the size of a small photo, not a readable picture.
        const QByteArray picture(40 * 1024, 'p');
        for (int i = 1; i <= files; ++i) {
            paths << dir->filePath(u"新人%1.jpg"_s.arg(i));
            if (!WriteWholeFile(paths.last(), picture))
                qFatal("bench: cannot write a photo");
        }
    }
    return paths;
}

// The whole batch: the register check, then every file looked up, copied and added.
void BM_ImportBatch(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    const QStringList& files = newPhotoFiles(place, int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // The register copy and, at the reset below, the directory's deletion stay outside the
        // measured time.
        auto program = std::make_unique<Program>(place, records);
        RecordDb db;
        ParticipantRegister participants(db, program->dir);
        PhotoImport import(program->dir, participants);
        int shown = 0;
        state.ResumeTiming();
        if (!import.openRegister())
            state.SkipWithError("no register");
        const ImportResult result =
            import.importFiles(files, [&shown](int imported, int) { shown = imported; });
        state.PauseTiming();
        // For {100000, 1000}, all 1000 files must be imported and reported, and the register must
        // hold 101000 records.
        if (result.imported != files.size() || shown != files.size() ||
            db.RecordDbCount() != records + files.size())
            state.SkipWithError("not all imported");
        program.reset();
        state.ResumeTiming();
    }
    state.counters["files/s"] =
        benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// A batch of files that are all registered already: only the lookups.
void BM_ImportAllRegistered(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    const int files = int(state.range(1));
    Program program(place, records);
    QStringList paths;
    for (int i = 1; i <= files; ++i)
        paths << u"/nowhere/"_s + nameOf(records - i + 1) + u".jpg"_s;
    RecordDb db;
    ParticipantRegister participants(db, program.dir);
    PhotoImport import(program.dir, participants);
    import.openRegister();
    for (auto _ : state)
        if (import.importFiles(paths, {}).skipped != files)
            state.SkipWithError("not all found");
}

// One delete as the register makes it: open, find by name, remove with renumbering, and the
// reopen and count a grid refresh makes; at the first, middle and last record. The counters
// split the time between the four.
void BM_Delete(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    const int position = int(state.range(1));
    Program program(place, records);
    const QByteArray name = textToGbk(nameOf(position));
    QElapsedTimer clock;
    double openMs = 0, findMs = 0, removeMs = 0, refreshMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removed first because QFile::copy will not overwrite; the pristine copy gives each
        // delete its target record back.
        QFile::remove(program.dir.databaseFile());
        QFile::copy(pristineRegister(records), program.dir.databaseFile());
        RecordDb db;
        ParticipantRegister participants(db, program.dir);
        ParticipantRemoval removal(program.dir, participants);
        state.ResumeTiming();
        clock.start();
        db.RecordDbOpen(program.dir.databaseBase());
        openMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        const auto target = removal.find(name);
        findMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        // A name that is not found counts as a failure, and removal is not tried.
        if (!target || !removal.removeNoted(*target))
            state.SkipWithError("not removed");
        removeMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        db.RecordDbClose();
        db.RecordDbOpen(program.dir.databaseFile());
        benchmark::DoNotOptimize(db.RecordDbCount());
        db.RecordDbClose();
        refreshMs += clock.nsecsElapsed() / 1e6;
    }
    // Averages per iteration in milliseconds: 10 iterations whose opens total 25,000,000 ns give
    // open_ms 2.5.
    const double n = double(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["find_ms"] = findMs / n;
    state.counters["remove_ms"] = removeMs / n;
    state.counters["reopen_ms"] = refreshMs / n;
}

// The two writes of one imported file, apart: the photo copy and the record add, each synced.
void BM_PhotoCopy(benchmark::State& state, BenchPlace place)
{
    Program program(place, 1000);
    PhotoStore store(program.dir);
    // One source file, copied under a new name each iteration (参选人1.jpg, 参选人2.jpg, …), so no two
    // copies share a target name.
    const QString source = newPhotoFiles(place, 1000).first();
    int i = 0;
    for (auto _ : state)
        if (!store.copyIn(source, textToGbk(nameOf(++i) + u".jpg"_s)))
            state.SkipWithError("copy failed");
}

void BM_RecordAdd(benchmark::State& state, BenchPlace place)
{
    Program program(place, int(state.range(0)));
    RecordDb db;
    db.RecordDbOpen(program.dir.databaseFile());
    // Each add appends to the same register, so it grows by one record per iteration from its
    // 100000.
    for (auto _ : state)
        if (!db.RecordDbAdd({"x", {}, "x.jpg"}))
            state.SkipWithError("add failed");
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_PhotoCopy, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RecordAdd, [](auto* b) { b->Arg(100000)->Unit(benchmark::kMillisecond); });
// One iteration each, because a batch of up to 10000 files is measured in seconds.
BENCHMARK_IN_BOTH_PLACES(BM_ImportBatch, [](auto* b) {
    b->Args({1000, 1000})
        ->Args({100000, 1000})
        ->Args({100000, 10000})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
});
BENCHMARK_IN_BOTH_PLACES(BM_ImportAllRegistered, [](auto* b) {
    b->Args({100000, 100})->Unit(benchmark::kMillisecond);
});
BENCHMARK_IN_BOTH_PLACES(BM_Delete, [](auto* b) {
    // Deletes at the first, middle and last of 100000 records.
    b->Args({100000, 1})->Args({100000, 50000})->Args({100000, 100000})->Unit(benchmark::kMillisecond);
});

BENCHMARK_MAIN();
