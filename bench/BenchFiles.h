#pragma once

#include "common/GbkText.h"
#include "draw/ParticipantRegister.h"
#include "platform/IniFile.h"
#include "platform/RecordDb.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

// Where a benchmark that touches files keeps them. Each such benchmark runs in both places, one
// after the other, as NAME/memory and NAME/disk:
//   memory  tmpfs (/dev/shm) where there is one: a sync costs nothing, so the figure is the
//           program's own work;
//   disk    build/bench-disk, on the disk the build is on: every sync costs what it costs the
//           operator, which tmpfs hides.
// Register one with BENCHMARK_IN_BOTH_PLACES(fn, settings): fn(benchmark::State&, BenchPlace)
// makes its folders from benchDirTemplate(place, ...), and settings (arguments, unit, iterations)
// applies to both. Compare a figure with a baseline of the same place in the same run. Folders
// are temporary (QTemporaryDir): nothing a run makes is left behind, in memory or on the disk.
enum class BenchPlace { Memory, Disk };

inline QString benchPlaceRoot(BenchPlace place)
{
    if (place == BenchPlace::Disk) {
        const QString disk = QStringLiteral(JUBILOR_BENCH_DISK_DIR);
        if (!QDir().mkpath(disk))
            qFatal("bench: cannot make %s", qPrintable(disk));
        return disk;
    }
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// A QTemporaryDir template in the place.
inline QString benchDirTemplate(BenchPlace place, const QString& name)
{
    return benchPlaceRoot(place) + u'/' + name + QStringLiteral("-XXXXXX");
}

using PlacedBenchmark = void (*)(benchmark::State&, BenchPlace);
using BenchSettings = void (*)(benchmark::internal::Benchmark*);

inline bool registerInBothPlaces(const char* name, PlacedBenchmark fn, BenchSettings settings)
{
    for (const auto& [place, suffix] :
         {std::pair{BenchPlace::Memory, "/memory"}, std::pair{BenchPlace::Disk, "/disk"}})
        settings(benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn, place));
    return true;
}

#define BENCHMARK_IN_BOTH_PLACES(fn, settings)                                                               \
    [[maybe_unused]] static const bool fn##InBothPlaces = registerInBothPlaces(#fn, fn, settings)

// A register of `count` participants; fieldsOf(i) gives record i's fields, i from 1. Written a
// few thousand records to a commit, so that a register of 100,000 takes seconds on a disk too.
inline void writeBenchRegister(const QString& databaseFile, int count,
                               const std::function<QList<QByteArray>(int)>& fieldsOf)
{
    RecordDb maker;
    if (!maker.RecordDbCreate(databaseFile, ParticipantRegister::fields()) ||
        !maker.RecordDbOpen(databaseFile))
        qFatal("bench: %s", qPrintable(maker.errorString()));
    constexpr int kPerCommit = 5000;
    QList<QList<QByteArray>> records;
    for (int i = 1; i <= count; ++i) {
        records.append(fieldsOf(i));
        if ((records.size() == kPerCommit || i == count) && !maker.RecordDbAddAll(std::exchange(records, {})))
            qFatal("bench: %s", qPrintable(maker.errorString()));
    }
}

// Five prize items of 20 winners, 5 a round, no repeat across items, and the display mode and
// rolling period given.
inline void writeBenchSettings(const QString& ini, const QByteArray& displayMode, const QByteArray& speed)
{
    for (int k = 0; k < 5; ++k) {
        const QByteArray section = gbk(u"项目") + QByteArray::number(k);
        IniWriteKey(ini, section, gbk(u"项目名称"), gbk(u"鼓励奖"));
        IniWriteKey(ini, section, gbk(u"名额"), "20");
        IniWriteKey(ini, section, gbk(u"单次名额"), "5");
    }
    IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖方式"), "2");
    IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖形式"), displayMode);
    IniWriteKey(ini, gbk(u"抽奖"), gbk(u"抽奖速度"), speed);
}
