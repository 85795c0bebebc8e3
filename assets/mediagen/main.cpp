// jubilor_mediagen OUTDIR: writes the program's built-in media and the files shipped beside it.
// Everything comes from fixed seeds, so each run writes the same files.

#include "Audio.h"
#include "Containers.h"
#include "Mp3.h"
#include "Music.h"
#include "Painting.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

void save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
    // write leaves any earlier file at path untouched; comparing the written count with the size
    // also catches partial writes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

void makeDir(const QString& path)
{
    // mkpath also succeeds when the folder already exists, so a second run into the same OUTDIR
    // works.
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

void generate(const QString& out)
{
    // The font is checked before any folder is made, so a missing font stops the run with nothing
    // written.
    gen::requireCjkFont();
    makeDir(out);
    makeDir(out + QStringLiteral("/images"));
    makeDir(out + QStringLiteral("/music"));
    // Names holding a slash, such as "music/Backmusic.mp3", land in the subfolders made just
    // above.
    const auto at = [&](const char* name) { return out + u'/' + QString::fromUtf8(name); };

    save(at("drawTuneA.wav"), gen::drawTuneA());
    save(at("drawTuneB.wav"), gen::drawTuneB());
    save(at("countdownCue.wav"), gen::countdownCue());
    save(at("revealCue.wav"), gen::revealCue());
    save(at("defaultPhoto.jpg"), gen::exactJpeg(gen::placeholderPortrait(), 30565));
    save(at("stageIcon.ico"), gen::exactIco(gen::emblem(), 2209));

    save(at("stageBackground.png"), gen::png(gen::stageBackground()));
    save(at("settingsBackground.png"), gen::png(gen::settingsBackground()));
    const std::pair<gen::Face, const char*> faces[] = {{gen::Face::Normal, "normal"},
                                                       {gen::Face::Hover, "hover"},
                                                       {gen::Face::Pressed, "pressed"},
                                                       {gen::Face::Disabled, "disabled"}};
    // Each face gives two files, start_SUFFIX.png and pause_SUFFIX.png, so four faces make eight
    // files.
    for (const auto& [face, suffix] : faces) {
        save(out + QStringLiteral("/start_") + QString::fromUtf8(suffix) + QStringLiteral(".png"),
             gen::png(gen::startFace(face)));
        save(out + QStringLiteral("/pause_") + QString::fromUtf8(suffix) + QStringLiteral(".png"),
             gen::png(gen::pauseFace(face)));
    }
    save(at("muteIcon.png"), gen::png(gen::speakerIcon(true)));
    save(at("soundIcon.png"), gen::png(gen::speakerIcon(false)));

    const auto& people = gen::samplePeople();
    // Each portrait is named after the person, so two people with the same name would leave only
    // the later picture.
    for (size_t i = 0; i < people.size(); ++i)
        save(out + QStringLiteral("/images/") + people[i].name + QStringLiteral(".jpg"),
             gen::jpeg(gen::portrait(people[i], int(i)), 90));

    save(at("music/Backmusic.mp3"), gen::encodeMp3(gen::backMusic(), gen::backMusicRate));
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures need a GUI application for fonts, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is checked after the application is built, because QGuiApplication removes the Qt
    // options it recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: jubilor_mediagen OUTDIR\n");
        return 2;
    }
    try {
        generate(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jubilor_mediagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
