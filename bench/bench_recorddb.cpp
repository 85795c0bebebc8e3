/*
 * Benchmarks RecordDb over participant registers of 1,000 and 100,000 records, each in memory and
 * on the disk: opening, counting, moving to a random record and reading two fields, a duplicate
 * search, an import and a removal from the front. fileWith builds each register once per place and
 * size and keeps it for the whole run, so every benchmark of that pair reads the same file.
 * Benchmarks that add or remove records bring the count back to the size written, so later ones
 * find what they expect.
 */
#include "platform/RecordDb.h"

#include "bench/BenchFiles.h"
#include "common/GbkText.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// One participant file per place and size, built once.
struct BenchFile {
    // dir is declared before base because base is built from dir.path() and members are
    // initialised in declaration order.
    QTemporaryDir dir;
    QString base = dir.path() + u"/database"_s;
    explicit BenchFile(BenchPlace place) : dir(benchDirTemplate(place, u"bench_recorddb"_s)) {}
};

const QString& fileWith(BenchPlace place, int records)
{
    // Keyed by place and record count; being static, every register lives until exit, when each
    // QTemporaryDir removes its folder.
    static std::map<std::pair<BenchPlace, int>, std::unique_ptr<BenchFile>> files;
    std::unique_ptr<BenchFile>& f = files[{place, records}];
    if (!f) {
        f = std::make_unique<BenchFile>(place);
        // Record i holds a name, a department and a photo name; i = 7 gives 参选人7, 市场部 and
        // 参选人7.jpg.
        writeBenchRegister(f->base, records, [](int i) -> QList<QByteArray> {
            const QString name = u"参选人%1"_s.arg(i);
            return {textToGbk(name), gbk(u"市场部"), textToGbk(name + u".jpg"_s)};
        });
    }
    return f->base;
}

void BM_OpenFirst(benchmark::State& state, BenchPlace place)
{
    const QString& base = fileWith(place, int(state.range(0)));
    RecordDb db;
    for (auto _ : state) {
        // Only the open is timed; the close is paused, so each iteration opens a file that is
        // closed.
        if (!db.RecordDbOpen(base))
            state.SkipWithError("open failed");
        state.PauseTiming();
        db.RecordDbClose();
        state.ResumeTiming();
    }
}

void BM_OpenAgain(benchmark::State& state, BenchPlace place)
{
    const QString& base = fileWith(place, int(state.range(0)));
    RecordDb db;
    // Opened once before the loop, so the timed calls open a base that is already open.
    db.RecordDbOpen(base);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.RecordDbOpen(base));
    if (!db.isOpen())
        state.SkipWithError("not open");
}

void BM_Count(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    RecordDb db;
    db.RecordDbOpen(fileWith(place, records));
    for (auto _ : state)
        benchmark::DoNotOptimize(db.RecordDbCount());
    // After the loop the count must equal the number of records written.
    if (db.RecordDbCount() != records)
        state.SkipWithError("wrong count");
}

// What the rolling display does on each tick.
void BM_GoToRandomReadTwo(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    RecordDb db;
    db.RecordDbOpen(fileWith(place, records));
    std::mt19937 engine(12345);
    // Records are numbered from 1. The 4096 picks are drawn before timing so the engine costs
    // nothing inside the loop; i & 4095 wraps around the table, so iteration 4097 reuses picks[0].
    std::uniform_int_distribution<int> pick(1, records);
    std::vector<int> picks(4096);
    for (int& p : picks)
        p = pick(engine);
    size_t i = 0;
    for (auto _ : state) {
        db.RecordDbGoTo(picks[i++ & 4095]);
        benchmark::DoNotOptimize(db.RecordDbReadField(1));
        benchmark::DoNotOptimize(db.RecordDbReadField(3));
    }
    // The last record's name must be 参选人 followed by the count, which shows GoTo numbers records
    // from 1.
    db.RecordDbGoTo(records);
    if (db.RecordDbReadField(1) != textToGbk(u"参选人%1"_s.arg(records)))
        state.SkipWithError("wrong record");
}

// An add's duplicate search: from record 1, one name near the end and one that no record holds.
void BM_FindEqual(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    RecordDb db;
    db.RecordDbOpen(fileWith(place, records));
    // The present name belongs to the record before the last, so its search crosses nearly the
    // whole register, and the absent one crosses all of it.
    const QByteArray present = textToGbk(u"参选人%1.jpg"_s.arg(records - 1));
    const QByteArray absent = textToGbk(u"没有这个人.jpg"_s);
    bool found = false;
    for (auto _ : state) {
        db.RecordDbGoFirst();
        found = db.RecordDbFindEqual(3, present);
        db.RecordDbGoFirst();
        benchmark::DoNotOptimize(db.RecordDbFindEqual(3, absent));
    }
    if (!found)
        state.SkipWithError("not found");
}

// One file of a batch import: the search for its name over the whole register, then its record.
void BM_ImportOne(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    RecordDb db;
    db.RecordDbOpen(fileWith(place, records));
    int n = 0;
    for (auto _ : state) {
        const QByteArray photo = textToGbk(u"导入%1.jpg"_s.arg(++n));
        db.RecordDbGoFirst();
        // A name that is already there, or an add that fails, ends the benchmark with an error.
        if (db.RecordDbFindEqual(3, photo) || !db.RecordDbAdd({textToGbk(u"导入%1"_s.arg(n)), {}, photo}))
            state.SkipWithError("import failed");
    }
    // Removes from the end every record the loop added, leaving the size that other benchmarks
    // expect.
    while (db.RecordDbCount() > records) // the file is shared with the other benchmarks
        db.RecordDbRemove(db.RecordDbCount());
}

// Removing one record from the front renumbers every other; a record is put back at the end
// between the timed removals so the size stays.
void BM_RemoveFirst(benchmark::State& state, BenchPlace place)
{
    const int records = int(state.range(0));
    RecordDb db;
    db.RecordDbOpen(fileWith(place, records));
    for (auto _ : state) {
        if (!db.RecordDbRemove(1))
            state.SkipWithError("remove failed");
        state.PauseTiming();
        // Adding at the end, untimed, keeps the count at the size written, so every timed removal
        // renumbers the same number of records.
        db.RecordDbAdd({gbk(u"补充"), gbk(u"市场部"), gbk(u"补充.jpg")});
        state.ResumeTiming();
    }
    if (db.RecordDbCount() != records)
        state.SkipWithError("wrong count");
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_OpenFirst,
                         [](auto* b) { b->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_OpenAgain, [](auto* b) { b->Arg(1000)->Arg(100000); });
BENCHMARK_IN_BOTH_PLACES(BM_Count, [](auto* b) { b->Arg(1000)->Arg(100000); });
BENCHMARK_IN_BOTH_PLACES(BM_GoToRandomReadTwo,
                         [](auto* b) { b->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_FindEqual,
                         [](auto* b) { b->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_ImportOne, [](auto* b) { b->Arg(100000)->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RemoveFirst,
                         [](auto* b) { b->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond); });

BENCHMARK_MAIN();
