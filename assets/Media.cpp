#include "Media.h"

#include <QFile>
#include <QString>

#include <future>

namespace {

// Resources never change while the program runs, so each is read once.
QByteArray readResource(const QString& name)
{
    QFile file(QStringLiteral(":/media/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("built-in medium %s is missing", qPrintable(name));
    return file.readAll();
}

QImage readImage(const QString& name)
{
    QImage image;
    if (!image.loadFromData(readResource(name), "PNG"))
        qFatal("built-in picture %s does not decode", qPrintable(name));
    return image;
}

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
