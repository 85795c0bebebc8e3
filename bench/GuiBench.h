#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

// What every benchmark of a window shares: an offscreen, silent application, and one program
// directory with its windows, built on first use and dropped while the application still runs.

template <class Program> std::unique_ptr<Program>& BuiltProgram()
{
    static std::unique_ptr<Program> program;
    return program;
}

template <class Program> Program& SharedProgram()
{
    std::unique_ptr<Program>& program = BuiltProgram<Program>();
    if (!program)
        program = std::make_unique<Program>();
    return *program;
}

inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {})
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
