#pragma once

#include "common/Participant.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>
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

// A temporary program directory's template, in memory where there is such a place: building a
// register one committed add at a time costs a sync each on a disk, and the figures are to be
// the program's, not the disk's.
inline QString InMemoryDirTemplate(const QString& name)
{
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + u'/' + name + QStringLiteral("-XXXXXX");
}

// A register of `count` participants; fieldsOf(i) gives record i's fields, i from 1.
inline void WriteBenchRegister(const QString& databaseFile, int count,
                               const std::function<QList<QByteArray>(int)>& fieldsOf)
{
    QList<RecordField> fields;
    for (const QByteArray& name : ParticipantFieldNames())
        fields.append({name, kParticipantFieldSize});
    RecordDb maker;
    if (!maker.RecordDbCreate(databaseFile, fields) || !maker.RecordDbOpen(databaseFile))
        qFatal("bench: %s", qPrintable(maker.lastError()));
    for (int i = 1; i <= count; ++i)
        if (!maker.RecordDbAdd(fieldsOf(i)))
            qFatal("bench: %s", qPrintable(maker.lastError()));
}

// The stage over ctx as loading builds it, shown, its created handler run; the benchmark owns it.
inline std::unique_ptr<StageWindow> ShowBenchStage(StageContext& ctx)
{
    auto stage = std::make_unique<StageWindow>(ctx);
    stage->setAttribute(Qt::WA_DeleteOnClose, false);
    stage->OnStageCreated();
    stage->show();
    QApplication::processEvents();
    return stage;
}
