// The first roll in photo mode right after a large import: 100,000 participants whose camera
// photos (12 MP JPEGs) have no entry in the photo cache yet, rolled by the real 50 ms timer for
// ten seconds, in memory and on the disk. The figure is the share of ticks that put a new photo
// on the stage, beside the same roll over a register whose entries are all made, with how many
// photos were shown in all.
#include "bench/GuiBench.h"
#include "common/GbkText.h"
#include "kit/PictureEx.h"
#include "kit/Timer.h"
#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "platform/Picture.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "stage/StageForm.h"
#include "stage/StageWindow.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSourcePhotos = 8;
constexpr int kRollMs = 10000;

// A 4000 x 3000 picture with light, shapes and sensor grain, about as costly to decode as a
// camera's.
QByteArray cameraPhoto(int i)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QRadialGradient light(QPointF(1000 + i * 300, 1200), 3000);
    light.setColorAt(0, QColor::fromHsv((i * 45) % 360, 90, 240));
    light.setColorAt(1, QColor::fromHsv((i * 45 + 180) % 360, 170, 70));
    p.fillRect(image.rect(), light);
    p.end();
    QRandomGenerator grain(quint32(i + 7));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(25u)) - 12;
            row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255),
                          qBound(0, qBlue(row[x]) + n, 255));
        }
    }
    return pictureFile(image, "jpeg", 95);
}

QString photoName(int i) { return u"p%1.jpg"_s.arg(i, 6, 10, QChar(u'0')); }

const QList<QByteArray>& cameraPhotos()
{
    static const QList<QByteArray> photos = makePictures(kSourcePhotos, cameraPhoto);
    return photos;
}

// A program directory of `participants` in the place, each with a photo of their own name: hard
// links to a few camera pictures, so each has a cache entry of its own while the place holds
// only a few.
struct Program {
    QTemporaryDir tmp;
    ProgramDir dir{tmp.path() + u"/program"_s};

    Program(BenchPlace place, int participants) : tmp(benchDirTemplate(place, u"bench_firstroll"_s))
    {
        const QString sources = tmp.path() + u"/sources"_s;
        if (!QDir().mkpath(sources) || !QDir().mkpath(dir.photosDir()))
            qFatal("bench: cannot make the program directory");
        for (int i = 0; i < kSourcePhotos; ++i)
            if (!WriteWholeFile(sources + u'/' + photoName(i), cameraPhotos()[i]))
                qFatal("bench: cannot write a photo");
        for (int i = 1; i <= participants; ++i)
            if (::link(QFile::encodeName(sources + u'/' + photoName(i % kSourcePhotos)).constData(),
                       QFile::encodeName(dir.photosDir() + u'/' + photoName(i)).constData()) != 0)
                qFatal("bench: cannot link a photo");
        writeBenchRegister(dir.databaseFile(), participants, [](int i) -> QList<QByteArray> {
            return {textToGbk(u"参选人%1"_s.arg(i)), gbk(u"市场部"), textToGbk(photoName(i))};
        });
        writeBenchSettings(dir.settingsFile(), "2", "50");
    }
};

void roll(benchmark::State& state, BenchPlace place, int participants, bool warm)
{
    const Program program(place, participants);
    const ProgramDir& dir = program.dir;
    RecordDb db;
    RecordingSound sound;
    RandomSource random;
    ScriptedDialogs dialogs;
    PhotoCache cache(dir.photoCacheDir(), photoFrameSize(QSize(kStageWidth, kStageHeight)));
    if (warm) {
        cache.prepareFolder(dir.photosDir());
        cache.waitForDone();
    }
    StageContext ctx{{dir, db, sound, random, dialogs, {}, &cache}};
    StageWindow stage(ctx);
    stage.setAttribute(Qt::WA_DeleteOnClose, false);
    stage.OnStageCreated();
    stage.show();
    QApplication::processEvents();
    const PictureEx* frame = stage.form().get<PictureEx>(u"图片框EX_照片"_s);
    Timer* rollTimer = stage.form().get<Timer>(u"时钟1"_s);

    int ticks = 0, newPhotos = 0;
    qint64 shown = frame->image().cacheKey();
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    // After the stage's own handler: what this tick left on the stage.
    QObject::connect(rollTimer, &Timer::tick, &stage, [&] {
        ++ticks;
        const qint64 key = frame->image().cacheKey();
        newPhotos += key != shown && !frame->image().isNull();
        shown = key;
        if (sinceTick.isValid())
            longestGapNs = qMax(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    int shownPhotos = 0; // each photo put in the frame, also two within one tick
    QObject::connect(frame, &PictureEx::decoded, &stage, [&] { ++shownPhotos; });
    for (auto _ : state) {
        stage.OnItemRadio5Clicked();
        stage.OnStartClicked();
        QElapsedTimer rolling;
        rolling.start();
        while (rolling.elapsed() < kRollMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        stage.OnPauseClicked();
        state.SetIterationTime(rolling.nsecsElapsed() / 1e9);
    }
    // What one camera photo costs to decode at the frame's size, on this machine as loaded now.
    const QByteArray camera = ReadWholeFile(dir.photosDir() + u'/' + photoName(1));
    QElapsedTimer decoding;
    decoding.start();
    for (int i = 0; i < 4; ++i)
        decodePicture(camera, frame->size());
    state.counters["decode_ms"] = decoding.nsecsElapsed() / 4e6;
    state.counters["ticks"] = ticks;
    state.counters["photos_shown"] = shownPhotos;
    state.counters["new_photo_pct"] = ticks ? 100.0 * newPhotos / ticks : 0;
    state.counters["longest_tick_gap_ms"] = longestGapNs / 1e6;
    stage.close();
}

void BM_FirstRollCold(benchmark::State& state, BenchPlace place) { roll(state, place, 100000, false); }
void BM_RollWarm(benchmark::State& state, BenchPlace place) { roll(state, place, 400, true); }

} // namespace

BENCHMARK_IN_BOTH_PLACES(BM_RollWarm,
                         [](auto* b) { b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1); });
BENCHMARK_IN_BOTH_PLACES(BM_FirstRollCold,
                         [](auto* b) { b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1); });

int main(int argc, char** argv) { return runGuiBenchmarks(argc, argv); }
