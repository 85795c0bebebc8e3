// Reading "setting.ini" with every key the stage's reload takes: in one reading, as the reload,
// Start, the round end and the settings window read it, and key by key, a reading each.
#include "bench/BenchFiles.h"
#include "draw/DrawSettings.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The default settings with a drawn count in every item, one file per place.
struct SettingsFile {
    QTemporaryDir dir;
    QString path = dir.filePath(u"setting.ini"_s);
    explicit SettingsFile(BenchPlace place) : dir(benchDirTemplate(place, u"bench_settings"_s))
    {
        if (!defaults().save(path))
            qFatal("bench: cannot write %s", qPrintable(path));
        for (int item = 1; item <= 5; ++item)
            DrawSettings::writeDrawnCount(path, item, item);
    }
};

const QString& settingsFile(BenchPlace place)
{
    static std::map<BenchPlace, std::unique_ptr<SettingsFile>> files;
    std::unique_ptr<SettingsFile>& f = files[place];
    if (!f)
        f = std::make_unique<SettingsFile>(place);
    return f->path;
}

void BM_LoadDrawSettings(benchmark::State& state, BenchPlace place)
{
    const QString& file = settingsFile(place);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawSettings::load(file));
}

void BM_ReadOneKey(benchmark::State& state, BenchPlace place)
{
    const QString& file = settingsFile(place);
    for (auto _ : state)
        benchmark::DoNotOptimize(IniReadKey(file, itemSection(3), keys().已抽名额));
}

// The 28 keys of a reload.
void BM_ReadReloadKeysOneByOne(benchmark::State& state, BenchPlace place)
{
    const QString& file = settingsFile(place);
    for (auto _ : state) {
        for (int item = 1; item <= 5; ++item) {
            for (const QByteArray& key : rowKeys())
                benchmark::DoNotOptimize(IniReadKey(file, itemSection(item), key));
            benchmark::DoNotOptimize(IniReadKey(file, itemSection(item), keys().已抽名额));
        }
        for (const QByteArray& key : {keys().活动语句, keys().抽奖方式, keys().抽奖形式})
            benchmark::DoNotOptimize(IniReadKey(file, keys().抽奖, key));
    }
}

void inMicroseconds(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_LoadDrawSettings, inMicroseconds);
BENCHMARK_IN_BOTH_PLACES(BM_ReadOneKey, inMicroseconds);
BENCHMARK_IN_BOTH_PLACES(BM_ReadReloadKeysOneByOne, inMicroseconds);

BENCHMARK_MAIN();
