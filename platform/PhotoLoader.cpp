#include "platform/PhotoLoader.h"

#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "platform/Picture.h"

#include <QMetaObject>

#include <algorithm>

namespace {
// A camera photo that takes two or three ticks to decode still lands on nearly every tick when
// a few decode side by side; one core is always left to the window thread.
constexpr int kWorkers = 4;
} // namespace

PhotoLoader::PhotoLoader(PhotoCache* cache, QObject* parent) : QObject(parent), cache_(cache)
{
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kWorkers));
}

PhotoLoader::~PhotoLoader() { pool_.waitForDone(); }

void PhotoLoader::request(const QString& path, QSize size, const QByteArray& tag)
{
    Request r{nextSerial_++, path, size, tag};
    if (path.isEmpty()) {
        waiting_.reset(); // older than this one
        finish(r, {}, {});
    } else if (running_ < pool_.maxThreadCount()) {
        start(std::move(r));
    } else {
        waiting_ = std::move(r);
    }
}

void PhotoLoader::cancel()
{
    waiting_.reset();
    shownSerial_ = nextSerial_ - 1;
}

void PhotoLoader::start(Request request)
{
    ++running_;
    pool_.start([this, request, cache = cache_] {
        QByteArray bytes;
        QImage image;
        if (cache) {
            PhotoCache::ShownPhoto photo = cache->load(request.path, request.size);
            bytes = std::move(photo.bytes);
            image = std::move(photo.image);
        } else {
            bytes = ReadWholeFile(request.path);
            image = decodePicture(bytes, request.size);
        }
        // The destructor waits for this worker, so the loader is still there to queue to; a
        // call queued to a loader that is then destroyed is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, request, bytes, image] { finish(request, bytes, image); }, Qt::QueuedConnection);
    });
}

void PhotoLoader::finish(const Request& request, const QByteArray& bytes, const QImage& image)
{
    if (!request.path.isEmpty()) {
        --running_;
        if (waiting_)
            start(*std::exchange(waiting_, std::nullopt));
    }
    if (request.serial <= shownSerial_)
        return; // a newer photo is shown already, or this one was cancelled
    shownSerial_ = request.serial;
    emit loaded(bytes, image, request.tag);
}
