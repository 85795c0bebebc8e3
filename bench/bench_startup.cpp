// Start-up as the operator waits for it: from launching the program to the stage painted, and
// the program's peak memory, at 60 and at 1,000,000 participants, beside a bare Qt window of the
// stage's size started the same way. Each start is a process of its own (this program, run
// again as a child), on a program directory on the disk; the starts after the first find the
// page cache warm, as a restart at an event does.
#include "app/Program.h"
#include "bench/OnDisk.h"
#include "common/GbkText.h"
#include "platform/IniFile.h"
#include "stage/StageForm.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

qint64 MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Tells the parent when the watched window has painted, then ends the program the usual way.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !told_) {
            told_ = true;
            std::printf("%lld\n", static_cast<long long>(MonotonicNs()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool told_ = false;
};

int RunBareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(kStageWidth, kStageHeight);
    FirstPaint painted;
    window.installEventFilter(&painted);
    window.show();
    return QApplication::exec();
}

// The program's start over `root`, told when the stage has painted.
int RunProgram(int argc, char** argv, const QString& root)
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

// Runs this program as a child in the given mode; the time until it reported its first paint,
// and its peak resident memory.
Start StartChild(const char* self, const char* mode, const QString& root)
{
    int out[2];
    if (::pipe(out) != 0)
        qFatal("bench: pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray rootArg = QFile::encodeName(root);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(mode),
                    const_cast<char*>(rootArg.constData()), nullptr};
    const qint64 launched = MonotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0)
        qFatal("bench: cannot start %s", self);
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
        qFatal("bench: the %s child failed", mode);
    return {(painted - launched) / 1e9, usage.ru_maxrss / 1024.0};
}

const char* self = nullptr;
double bareSeconds = 0, bareMb = 0;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString ProgramWith(int participants)
{
    const QString root = OnDiskProgramDir(u"startup-%1"_s.arg(participants));
    const ProgramDir dir(root);
    WriteRegisterAtOnce(dir.databaseFile(), participants, [](int i) -> QList<QByteArray> {
        return {TextToGbk(u"参选人%1"_s.arg(i)), Gbk(u"市场部"), TextToGbk(u"参选人%1.jpg"_s.arg(i))};
    });
    WriteBenchSettings(dir.settingsFile(), "2", "50");
    IniWriteKey(dir.settingsFile(), Gbk(u"抽奖"), Gbk(u"活动语句"), Gbk(u"欢迎光临年会现场"));
    return root;
}

void Report(benchmark::State& state, const std::vector<double>& seconds, const std::vector<double>& mb)
{
    const double s = Median(seconds), m = Median(mb);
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
        const Start start = StartChild(self, "bare", {});
        state.SetIterationTime(start.seconds);
        seconds.push_back(start.seconds);
        mb.push_back(start.peakMb);
    }
    Report(state, seconds, mb);
    bareSeconds = Median(seconds);
    bareMb = Median(mb);
}

// The first start after another program wrote the register checks it whole; the ones after it
// are the figure.
void BM_StartToPaintedStage(benchmark::State& state)
{
    const QString root = ProgramWith(int(state.range(0)));
    QFile::remove(ProgramDir(root).databaseCheckFile());
    const Start first = StartChild(self, "stage", root);
    std::vector<double> seconds, mb;
    for (auto _ : state) {
        const Start start = StartChild(self, "stage", root);
        state.SetIterationTime(start.seconds);
        seconds.push_back(start.seconds);
        mb.push_back(start.peakMb);
    }
    Report(state, seconds, mb);
    state.counters["first_start_s"] = first.seconds;
}

} // namespace

BENCHMARK(BM_StartBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_StartToPaintedStage)
    ->Arg(60)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        if (qstrcmp(argv[2], "bare") == 0)
            return RunBareWindow(childArgc, argv);
        return RunProgram(childArgc, argv, QFile::decodeName(argc >= 4 ? argv[3] : ""));
    }
    self = argv[0];
    QCoreApplication app(argc, argv); // for the program directories' place
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
