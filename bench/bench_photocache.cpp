// Photo mode at full screen (1920 x 1080) with 100,000 participants whose photos are a mix of
// 12 MP camera JPEGs and 5600 x 5600 PNGs: the time from a rolling tick to its photo on
// screen, with the photo cache and without it. The fastest rolling period is 50 ms. Each runs in
// memory and on the disk.
#include "bench/GuiBench.h"
#include "bench/StageBench.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "kit/PictureEx.h"
#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "platform/PhotoLoader.h"
#include "platform/RecordDb.h"
#include "stage/StageForm.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kParticipants = 100000;
constexpr int kJpegs = 12, kPngs = 4;
constexpr int kPhotos = kJpegs + kPngs;
constexpr QSize kScreen(1920, 1080);
constexpr qint64 kFastestPeriodMs = 50;

bool isPng(int i) { return i % (kPhotos / kPngs) == 0; }
QString photoName(int i)
{
    return u"p%1.%2"_s.arg(i, 2, 10, QChar(u'0')).arg(isPng(i) ? u"png"_s : u"jpg"_s);
}

// Soft light, a few shapes and fine grain: costs what a real picture of that size costs to
// decode, and keeps the PNG at a size a real one has.
QByteArray makePhoto(int i)
{
    const QSize size = isPng(i) ? QSize(5600, 5600) : QSize(4000, 3000);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
    light.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 160, 90));
    p.fillRect(image.rect(), light);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 12; ++k) {
        p.setBrush(QColor::fromHsv((i * 53 + k * 29) % 360, 140, 200, 150));
        p.drawEllipse(QPoint(size.width() * k / 12, size.height() * ((k * 7) % 12) / 12), size.width() / 6,
                      size.height() / 7);
    }
    p.end();
    QRandomGenerator grain(quint32(i + 1));
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(grain.bounded(9u)) - 4;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                          qBound(0, qBlue(c) + n, 255));
        }
    }
    return isPng(i) ? pictureFile(image, "png", 50) : pictureFile(image, "jpeg", 90);
}

const QList<QByteArray>& photos()
{
    static const QList<QByteArray> photos = makePictures(kPhotos, makePhoto);
    return photos;
}

struct Program : StageBench {
    std::unique_ptr<PhotoCache> cache;
    qint64 jpegBytes = 0, pngBytes = 0;

    explicit Program(BenchPlace place) : StageBench(place, u"bench_photocache"_s)
    {
        QDir().mkpath(dir.photosDir());
        for (int i = 0; i < kPhotos; ++i) {
            (isPng(i) ? pngBytes : jpegBytes) += photos()[i].size();
            if (!WriteWholeFile(dir.photosDir() + u'/' + photoName(i), photos()[i]))
                qFatal("bench: cannot write photo %d", i);
        }
        writeBenchRegister(dir.databaseFile(), kParticipants, [](int i) -> QList<QByteArray> {
            return {textToGbk(u"参选人%1"_s.arg(i)), gbk(u"市场部"), textToGbk(photoName(i % kPhotos))};
        });
        writeBenchSettings(dir.settingsFile(), "2", "50");
    }

    // The stage reads through the cache: it goes first.
    ~Program() { stage.reset(); }

    // A stage at full screen, its photos through the cache or straight from the files.
    void loadStage(bool cached)
    {
        stage.reset();
        cache.reset();
        QDir(dir.photoCacheDir()).removeRecursively();
        if (cached)
            cache = std::make_unique<PhotoCache>(dir.photoCacheDir(), photoFrameSize(kScreen));
        ctx.photoCache = cache.get();
        stage = showBenchStage(ctx);
        stage->resize(kScreen);
        QApplication::processEvents();
        stage->OnItemRadio5Clicked();
    }

    const PictureEx* frame() const { return stage->form().get<PictureEx>(u"图片框EX_照片"_s); }

    // One rolling tick until its photo is decoded and painted.
    qint64 tickToScreen() const
    {
        QElapsedTimer clock;
        clock.start();
        stage->OnRollTick();
        while (stage->photoLoader()->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return clock.nsecsElapsed();
    }
};

Program& program(BenchPlace place) { return sharedProgram<Program>(place); }

void tickToScreen(benchmark::State& state, BenchPlace place, bool cached)
{
    Program& p = program(place);
    p.loadStage(cached);
    if (cached) {
        QElapsedTimer made;
        made.start();
        p.cache->waitForDone(); // the folder walk the stage started
        state.counters["cache_made_s"] = made.nsecsElapsed() / 1e9;
    }
    p.tickToScreen(); // the stage's first paint at full screen is not a tick's
    qint64 worst = 0, late = 0;
    for (auto _ : state) {
        const qint64 ns = p.tickToScreen();
        worst = qMax(worst, ns);
        late += ns > kFastestPeriodMs * 1000000;
    }
    if (p.frame()->image().isNull())
        state.SkipWithError("no photo shown");
    state.counters["worst_ms"] = worst / 1e6;
    state.counters["late_ticks"] = double(late);
    state.counters["frame_w"] = p.frame()->width();
    state.counters["jpeg_MB"] = p.jpegBytes / kJpegs / 1e6;
    state.counters["png_MB"] = p.pngBytes / kPngs / 1e6;
}

void BM_TickToScreenCached(benchmark::State& state, BenchPlace place) { tickToScreen(state, place, true); }
void BM_TickToScreenUncached(benchmark::State& state, BenchPlace place) { tickToScreen(state, place, false); }

// Making one entry from a cold photo, for each kind.
void BM_MakeEntry(benchmark::State& state, BenchPlace place)
{
    Program& p = program(place);
    const int photo = int(state.range(0));
    const QString path = p.dir.photosDir() + u'/' + photoName(photo);
    for (auto _ : state) {
        state.PauseTiming();
        PhotoCache cache(p.dir.photoCacheDir() + u"-make"_s, photoFrameSize(kScreen));
        QFile::remove(cache.entryPath(path));
        state.ResumeTiming();
        cache.bytesFor(path);
        cache.waitForDone();
    }
    state.SetLabel(isPng(photo) ? "5600x5600 PNG" : "12 MP JPEG");
}

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_TickToScreenCached,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(400); });
BENCHMARK_IN_BOTH_PLACES(BM_TickToScreenUncached,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Iterations(64); });
BENCHMARK_IN_BOTH_PLACES(BM_MakeEntry,
                         [](auto* b) { b->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(4); });

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [] { dropPrograms<Program>(); });
}
