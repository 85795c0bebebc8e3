#include "app/Program.h"

#include "assets/Media.h"
#include "kit/KitFont.h"
#include "platform/AtomicFile.h"
#include "register/RegisterWindow.h"
#include "settings/SettingsWindow.h"
#include "stage/StageForm.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace {
QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(kStageWidth, kStageHeight);
}

// What comes before any service: the stage's background on its way, the directory made
// current and rid of what cut-off writes left, and the kit's face as the application's: a text
// document lays itself out in that font as soon as it is made, and the system's default face
// would be loaded for nothing.
QString prepared(const QString& runDirectory)
{
    Media::prepareStageSkin();
    QDir::setCurrent(runDirectory);
    removeStaleTempFiles(runDirectory);
    QApplication::setFont(kitFont({}));
    return runDirectory;
}
} // namespace

Program::Program(const QString& runDirectory)
    : dir_(prepared(runDirectory)), photos_(dir_.photoCacheDir(), photoFrameSize(screenSize())),
      context_(StageContext{{dir_, db_, sound_, random_, dialogs_, &windows_, &photos_}})
{
    db_.setCheckRecordFile(dir_.databaseCheckFile());
    windows_.define(ProgramWindow::Stage, [this] { return StageWindow::load(context_); });
    windows_.define(ProgramWindow::Settings, [this] { return SettingsWindow::load(context_); });
    windows_.define(ProgramWindow::Register, [this] { return RegisterWindow::load(context_); });
}

bool Program::start() { return windows_.LoadWindow(ProgramWindow::Stage) != nullptr; }
