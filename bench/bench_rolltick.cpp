// The rolling display's tick at 100,000 participants: by name, and by photo with camera-sized
// JPEGs. The photo case is split into its parts (file read, decode at the frame's size, paint)
// so a slow tick shows where its time goes. Each runs in memory and on the disk.
#include "bench/GuiBench.h"
#include "bench/StageBench.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/PhotoLoader.h"
#include "platform/Picture.h"
#include "platform/RecordDb.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kParticipants = 100000;
constexpr int kPhotos = 20;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;

QString photoName(int i) { return u"photo%1.jpg"_s.arg(i % kPhotos, 2, 10, QChar(u'0')); }

// A camera-like picture: smooth gradients and a few soft shapes under sensor-like noise, so
// the JPEG is about as large and as costly to decode as a real photo of that size.
QByteArray makePhoto(int index)
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB888);
    quint32 state = 0x9E3779B9u * quint32(index + 1);
    const int cx = kPhotoWidth / 2 + (index * 173) % 900 - 450,
              cy = kPhotoHeight / 2 + (index * 97) % 600 - 300;
    for (int y = 0; y < kPhotoHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kPhotoWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 15) - 8;
            const int dx = x - cx, dy = y - cy;
            const bool face = dx * dx / 4 + dy * dy < 700 * 700; // a bright oval in the middle
            int r = 40 + x * 150 / kPhotoWidth + (face ? 70 : 0) + index * 3;
            int g = 60 + y * 120 / kPhotoHeight + (face ? 50 : 0);
            int b = 180 - x * 90 / kPhotoWidth - y * 60 / kPhotoHeight + ((x / 250 + y / 250) % 2) * 12;
            row[3 * x] = uchar(std::clamp(r + noise, 0, 255));
            row[3 * x + 1] = uchar(std::clamp(g + noise, 0, 255));
            row[3 * x + 2] = uchar(std::clamp(b + noise, 0, 255));
        }
    }
    return pictureFile(image, "jpeg", 90);
}

const QList<QByteArray>& photos()
{
    static const QList<QByteArray> photos = makePictures(kPhotos, makePhoto);
    return photos;
}

// One program directory per place, built once; the photos are read from the page cache in
// either place once they have been read.
struct Program : StageBench {
    qint64 photoBytes = 0;

    explicit Program(BenchPlace place) : StageBench(place, u"bench_rolltick"_s)
    {
        QDir().mkpath(dir.photosDir());
        for (int i = 0; i < kPhotos; ++i) {
            photoBytes += photos()[i].size();
            if (!WriteWholeFile(dir.photosDir() + u'/' + photoName(i), photos()[i]))
                qFatal("bench: cannot write photo %d", i);
        }
        writeBenchRegister(dir.databaseFile(), kParticipants, [](int i) -> QList<QByteArray> {
            return {textToGbk(u"参选人%1"_s.arg(i)), gbk(u"市场部"), textToGbk(photoName(i))};
        });
        writeBenchSettings(dir.settingsFile(), "1", "50");

        stage = showBenchStage(ctx);
        // No Start: the ticks are called here, and no timer of the stage must add its own.
        stage->OnItemRadio5Clicked();
    }

    void displayMode(const QByteArray& mode)
    {
        IniWriteKey(dir.settingsFile(), gbk(u"抽奖"), gbk(u"抽奖形式"), mode);
        stage->ReloadDrawSettings();
        paint();
    }

    // The repaint the last changes asked for, without running any timer.
    static void paint() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }
};

// Built at first use, destroyed before the application object.
Program& program(BenchPlace place) { return sharedProgram<Program>(place); }

// Until the photo frame shows the latest photo, which is read and decoded off the window thread.
void waitForPhoto(const StageWindow& stage)
{
    while (stage.photoLoader()->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// untilShown: each tick also waits for its photo, so the figure is the whole way from the
// tick to a decoded photo, of which the window thread spends only the tick.
void rollTicks(benchmark::State& state, BenchPlace place, const QByteArray& mode, bool paint,
               bool untilShown = false)
{
    Program& p = program(place);
    p.displayMode(mode);
    const PictureEx* frame = p.stage->form().get<PictureEx>(u"图片框EX_照片"_s);
    for (auto _ : state) {
        p.stage->OnRollTick();
        if (untilShown)
            waitForPhoto(*p.stage);
        if (paint)
            Program::paint();
    }
    waitForPhoto(*p.stage);
    const LabelEx* nameLine = p.stage->form().get<LabelEx>(u"标签EX_幸运星"_s);
    if (!nameLine->caption().startsWith(gbk(u"参选人")))
        state.SkipWithError("no participant shown");
    if (mode == "2" && frame->image().isNull())
        state.SkipWithError("no photo shown");
}

void BM_RollTickName(benchmark::State& state, BenchPlace place) { rollTicks(state, place, "1", false); }
void BM_RollTickNamePainted(benchmark::State& state, BenchPlace place) { rollTicks(state, place, "1", true); }
void BM_RollTickPhoto(benchmark::State& state, BenchPlace place)
{
    rollTicks(state, place, "2", false);
    state.counters["photo_MB"] = double(program(place).photoBytes) / kPhotos / 1e6;
}
void BM_RollTickPhotoPainted(benchmark::State& state, BenchPlace place)
{
    rollTicks(state, place, "2", true);
}
void BM_RollTickPhotoUntilShown(benchmark::State& state, BenchPlace place)
{
    rollTicks(state, place, "2", true, true);
}

// The photo tick's parts, over the same files in turn; a decode reads no file, so it runs once.
void BM_PhotoRead(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(p.dir.photosDir() + u'/' + photoName(i++)));
}

void BM_PhotoDecodeAtFrame(benchmark::State& state)
{
    Program& p = program(BenchPlace::Memory);
    std::vector<QByteArray> files;
    for (int i = 0; i < kPhotos; ++i)
        files.push_back(ReadWholeFile(p.dir.photosDir() + u'/' + photoName(i)));
    const QSize frame = p.stage->form().get<PictureEx>(u"图片框EX_照片"_s)->size();
    int i = 0;
    for (auto _ : state) {
        const QImage image = decodePicture(files[i++ % kPhotos], frame);
        if (image.isNull())
            state.SkipWithError("decode failed");
    }
    state.SetLabel(u"%1x%2 frame"_s.arg(frame.width()).arg(frame.height()).toStdString());
}

void BM_PhotoDecodeFull(benchmark::State& state)
{
    Program& p = program(BenchPlace::Memory);
    const QByteArray file = ReadWholeFile(p.dir.photosDir() + u'/' + photoName(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePicture(file));
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_RollTickName, [](auto* b) { b->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RollTickNamePainted, [](auto* b) { b->Unit(benchmark::kMicrosecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RollTickPhoto, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RollTickPhotoPainted, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK_IN_BOTH_PLACES(BM_RollTickPhotoUntilShown, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK_IN_BOTH_PLACES(BM_PhotoRead, [](auto* b) { b->Unit(benchmark::kMillisecond); });
BENCHMARK(BM_PhotoDecodeAtFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoDecodeFull)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
