// Start-up as the operator waits for it: from launching the program to the stage painted, and
// the program's peak memory, at 60 and at 1,000,000 participants, beside a bare Qt window of the
// stage's size started the same way (bench/bare_window.cpp). Each start is a process of its own
// (the stage: this program, run again as a child), over a program directory in memory and one on
// the disk, with the idle tune the program ships; the starts after the first find the page cache
// warm, as a restart at an event does. QT_QPA_PLATFORM chooses the platform (offscreen when
// unset), SDL_AUDIODRIVER the sound driver (dummy when unset).
#include "app/Program.h"
#include "bench/BenchFiles.h"
#include "bench/FirstPaint.h"
#include "common/GbkText.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

// The program's start over `root`, told when the stage has painted.
int runProgram(int argc, char** argv, const QString& root)
{
    QApplication app(argc, argv);
    Program program(root);
    if (!program.start())
        return 1;
    FirstPaint painted;
    program.windows().window(ProgramWindow::Stage)->installEventFilter(&painted);
    return QApplication::exec();
}

struct Start {
    double seconds = 0;
    double peakMb = 0;
};

// Runs a child that prints the time of its first paint; that time less its launch, and its peak
// resident memory.
Start startChild(const QList<QByteArray>& command)
{
    int out[2];
    if (::pipe(out) != 0)
        qFatal("bench: pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const QByteArray& arg : command)
        args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    const qint64 launched = monotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        qFatal("bench: cannot start %s", args[0]);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[64] = {};
    qsizetype got = 0;
    while (got < qsizetype(sizeof line) - 1) {
        const ssize_t n = ::read(out[0], line + got, sizeof line - 1 - got);
        if (n <= 0)
            break;
        got += n;
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const qint64 painted = QByteArray(line, got).trimmed().toLongLong();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || painted <= launched)
        qFatal("bench: %s failed", args[0]);
    return {(painted - launched) / 1e9, usage.ru_maxrss / 1024.0};
}

QByteArray self;
double bareSeconds = 0, bareMb = 0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A program directory as an event has it: the register, the settings, a slogan and the idle tune.
struct ProgramFiles {
    QTemporaryDir tmp;
    ProgramDir dir{tmp.path()};

    ProgramFiles(BenchPlace place, int participants) : tmp(benchDirTemplate(place, u"bench_startup"_s))
    {
        writeBenchRegister(dir.databaseFile(), participants, [](int i) -> QList<QByteArray> {
            return {textToGbk(u"参选人%1"_s.arg(i)), gbk(u"市场部"), textToGbk(u"参选人%1.jpg"_s.arg(i))};
        });
        writeBenchSettings(dir.settingsFile(), "2", "50");
        IniWriteKey(dir.settingsFile(), gbk(u"抽奖"), gbk(u"活动语句"), gbk(u"欢迎光临年会现场"));
        const QString tune = u"/music/Backmusic.mp3"_s;
        if (!QDir().mkpath(dir.root() + u"/music"_s) ||
            !QFile::copy(QStringLiteral(JUBILOR_RUN_DIR) + tune, dir.root() + tune))
            qFatal("bench: cannot lay out the program directory");
    }
};

void report(benchmark::State& state, const std::vector<double>& seconds, const std::vector<double>& mb)
{
    const double s = median(seconds), m = median(mb);
    state.counters["median_s"] = s;
    state.counters["peak_MB"] = m;
    if (bareSeconds > 0) {
        state.counters["x_bare_time"] = s / bareSeconds;
        state.counters["x_bare_RSS"] = m / bareMb;
    }
}

void BM_StartBareWindow(benchmark::State& state)
{
    std::vector<double> seconds, mb;
    for (auto _ : state) {
        const Start start = startChild({JUBILOR_BARE_WINDOW});
        state.SetIterationTime(start.seconds);
        seconds.push_back(start.seconds);
        mb.push_back(start.peakMb);
    }
    report(state, seconds, mb);
    bareSeconds = median(seconds);
    bareMb = median(mb);
}

// The first start after another program wrote the register checks it whole; the ones after it
// are the figure.
void BM_StartToPaintedStage(benchmark::State& state, BenchPlace place)
{
    const ProgramFiles files(place, int(state.range(0)));
    const QList<QByteArray> command{self, "--child", QFile::encodeName(files.dir.root())};
    const Start first = startChild(command);
    std::vector<double> seconds, mb;
    for (auto _ : state) {
        const Start start = startChild(command);
        state.SetIterationTime(start.seconds);
        seconds.push_back(start.seconds);
        mb.push_back(start.peakMb);
    }
    report(state, seconds, mb);
    state.counters["first_start_s"] = first.seconds;
}

} // namespace

BENCHMARK(BM_StartBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_IN_BOTH_PLACES(BM_StartToPaintedStage, [](auto* b) {
    b->Arg(60)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
});

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return runProgram(childArgc, argv, QFile::decodeName(argv[2]));
    }
    self = argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
