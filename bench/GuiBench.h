#pragma once

#include "bench/BenchFiles.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <numeric>
#include <type_traits>

// What every benchmark of a window shares: an offscreen, silent application, and one program
// directory with its windows, built on first use and dropped while the application still runs.

// One program directory per place; a Program that can be built in a place is given it.
template <class Program> std::unique_ptr<Program>& builtProgram(BenchPlace place = BenchPlace::Memory)
{
    static std::unique_ptr<Program> programs[2];
    return programs[place == BenchPlace::Disk];
}

template <class Program> Program& sharedProgram(BenchPlace place = BenchPlace::Memory)
{
    std::unique_ptr<Program>& program = builtProgram<Program>(place);
    if (!program) {
        if constexpr (std::is_constructible_v<Program, BenchPlace>)
            program = std::make_unique<Program>(place);
        else
            program = std::make_unique<Program>();
    }
    return *program;
}

template <class Program> void dropPrograms()
{
    builtProgram<Program>(BenchPlace::Memory).reset();
    builtProgram<Program>(BenchPlace::Disk).reset();
}

// Picture files make(0) to make(count - 1), made on every core; made once a run, so that both
// places get the same.
inline QList<QByteArray> makePictures(int count, QByteArray (*make)(int))
{
    QList<int> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    return QtConcurrent::blockingMapped(indexes, make);
}

// The picture as a file of that format ("jpeg", "png") and quality.
inline QByteArray pictureFile(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("bench: %s", qPrintable(writer.errorString()));
    return bytes;
}

inline int runGuiBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

// The stage over ctx as loading builds it, shown, its created handler run; the benchmark owns it.
inline std::unique_ptr<StageWindow> showBenchStage(StageContext& ctx)
{
    auto stage = std::make_unique<StageWindow>(ctx);
    stage->setAttribute(Qt::WA_DeleteOnClose, false);
    stage->OnStageCreated();
    stage->show();
    QApplication::processEvents();
    return stage;
}
