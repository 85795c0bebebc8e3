#include "kit/PictureEx.h"

#include "platform/Picture.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QImage decodeFor(const QByteArray& bytes, QSize size)
{
    if (bytes.isEmpty())
        return {};
    // Before it has a size the picture is decoded whole; the first resize decodes it again.
    return decodePicture(bytes, size.isEmpty() ? QSize() : size);
}
} // namespace

PictureEx::PictureEx(QWidget* parent) : PressableWidget(parent), decoding_(new QFutureWatcher<QImage>(this))
{
    connect(decoding_, &QFutureWatcher<QImage>::finished, this, &PictureEx::finishDecode);
}

// A decode still running finishes in the pool on its own copy of the bytes; its result is
// dropped with the watcher.
PictureEx::~PictureEx() = default;

bool PictureEx::isDecoding() const { return pending_; }

void PictureEx::setPicture(const QByteArray& fileBytes)
{
    bytes_ = fileBytes;
    ++generation_;
    if (bytes_.isEmpty()) {
        pending_ = false;
        image_ = {};
        update();
        emit decoded();
        return;
    }
    startDecode();
}

void PictureEx::setDecoded(const QByteArray& fileBytes, const QImage& image)
{
    bytes_ = fileBytes;
    ++generation_;
    pending_ = false;
    image_ = image;
    update();
    emit decoded();
}

void PictureEx::startDecode()
{
    pending_ = true;
    if (decoding_->isRunning())
        return; // finishDecode starts the latest bytes
    decodingGeneration_ = generation_;
    decoding_->setFuture(QtConcurrent::run(decodeFor, bytes_, size()));
}

void PictureEx::finishDecode()
{
    if (decodingGeneration_ != generation_) {
        if (pending_)
            startDecode();
        return;
    }
    pending_ = false;
    image_ = decoding_->result();
    update();
    emit decoded();
}

void PictureEx::paintEvent(QPaintEvent*)
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QSize target = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect r((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                  target.height());
    p.drawImage(r, image_);
}

void PictureEx::resizeEvent(QResizeEvent*)
{
    ++generation_;
    if (!bytes_.isEmpty())
        startDecode();
}
