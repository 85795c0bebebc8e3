#pragma once

#include "kit/PressableWidget.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>

// Shows a picture file's bytes, decoded at the component's size. Empty bytes clear it.
// A large photo takes longer to decode than a fast rolling tick lasts, so pictures are decoded
// off the window thread: the bytes are the component's at once, the image follows when ready
// (the one shown before stays until then), and a decode overtaken by newer bytes is dropped.
class PictureEx : public PressableWidget {
    Q_OBJECT
public:
    explicit PictureEx(QWidget* parent = nullptr);
    ~PictureEx() override;
    QByteArray picture() const { return bytes_; }
    // Empty bytes clear the picture at once.
    void setPicture(const QByteArray& fileBytes);
    // Shows a picture already decoded elsewhere from these bytes; a later size change decodes
    // the bytes again here.
    void setDecoded(const QByteArray& fileBytes, const QImage& image);
    // The decoded picture; null when cleared or unreadable.
    QImage image() const { return image_; }
    bool isDecoding() const;
signals:
    void decoded(); // image() now shows the latest bytes

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void startDecode();
    void finishDecode();

    QByteArray bytes_;
    QImage image_;
    QFutureWatcher<QImage>* decoding_;
    quint64 generation_ = 0; // raised by every new picture or size
    quint64 decodingGeneration_ = 0;
    bool pending_ = false; // the image does not show the latest bytes yet
};
