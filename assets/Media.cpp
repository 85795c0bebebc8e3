#include "Media.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>
#include <QString>
#include <QtEndian>

#include <future>

namespace {

// Resources never change while the program runs. One stored as it is (pictures, which do not
// compress) is used where it lies in the program's image: no copy on the heap, and only the
// pages that are decoded are read.
QByteArray readResource(const QString& name)
{
    const QResource resource(QStringLiteral(":/media/") + name);
    if (!resource.isValid())
        qFatal("built-in medium %s is missing", qPrintable(name));
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return resource.uncompressedData();
}

QImage decodeBuiltIn(const QByteArray& bytes, const char* format, const QString& name)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Left to look further, the reader would load every decoder Qt has to ask each of them.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        qFatal("built-in picture %s does not decode", qPrintable(name));
    return image;
}

QImage readImage(const QString& name) { return decodeBuiltIn(readResource(name), "png", name); }

QList<QByteArray> readFaces(const QString& prefix)
{
    QList<QByteArray> faces;
    for (const char* state : {"normal", "hover", "pressed", "disabled"})
        faces.append(readResource(prefix + QLatin1String(state) + QStringLiteral(".png")));
    return faces;
}

} // namespace

namespace Media {

QByteArray drawTuneA()
{
    static const QByteArray bytes = readResource(QStringLiteral("drawTuneA.wav"));
    return bytes;
}

QByteArray drawTuneB()
{
    static const QByteArray bytes = readResource(QStringLiteral("drawTuneB.wav"));
    return bytes;
}

QByteArray countdownCue()
{
    static const QByteArray bytes = readResource(QStringLiteral("countdownCue.wav"));
    return bytes;
}

QByteArray revealCue()
{
    static const QByteArray bytes = readResource(QStringLiteral("revealCue.wav"));
    return bytes;
}

QByteArray defaultPhoto()
{
    static const QByteArray bytes = readResource(QStringLiteral("defaultPhoto.jpg"));
    return bytes;
}

QByteArray stageIcon()
{
    static const QByteArray bytes = readResource(QStringLiteral("stageIcon.ico"));
    return bytes;
}

QImage stageIconImage()
{
    // The icon's one picture is a PNG: Qt's icon decoder would hand it to a reader that loads
    // every decoder there is, so it is taken out of the icon's directory and read as a PNG.
    static const QImage image = [] {
        const QByteArray icon = stageIcon();
        const QByteArray picture = icon.size() >= 22
                                       ? icon.mid(qFromLittleEndian<quint32>(icon.constData() + 18),
                                                  qFromLittleEndian<quint32>(icon.constData() + 14))
                                       : QByteArray();
        return decodeBuiltIn(picture, "png", QStringLiteral("stageIcon.ico"));
    }();
    return image;
}

namespace {
std::shared_future<QImage> stageBackgroundDecoded()
{
    static const std::shared_future<QImage> decoded =
        std::async(std::launch::async, [] {
            return readImage(QStringLiteral("stageBackground.png"));
        }).share();
    return decoded;
}
} // namespace

void prepareStageSkin() { stageBackgroundDecoded(); }

QImage stageBackground() { return stageBackgroundDecoded().get(); }

QImage settingsBackground()
{
    static const QImage image = readImage(QStringLiteral("settingsBackground.png"));
    return image;
}

QList<QByteArray> startFaces()
{
    static const QList<QByteArray> faces = readFaces(QStringLiteral("start_"));
    return faces;
}

QList<QByteArray> pauseFaces()
{
    static const QList<QByteArray> faces = readFaces(QStringLiteral("pause_"));
    return faces;
}

QByteArray muteIcon()
{
    static const QByteArray bytes = readResource(QStringLiteral("muteIcon.png"));
    return bytes;
}

QByteArray soundIcon()
{
    static const QByteArray bytes = readResource(QStringLiteral("soundIcon.png"));
    return bytes;
}

} // namespace Media
