#include "common/ProgramDir.h"
#include "kit/QtDialogs.h"
#include "kit/WindowLoader.h"
#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "platform/Random.h"
#include "platform/RecordDb.h"
#include "platform/Sound.h"
#include "register/RegisterWindow.h"
#include "settings/SettingsWindow.h"
#include "stage/StageForm.h"
#include "stage/StageWindow.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace {
// The program takes no command line.
int ProgramEntry()
{
    static int argc = 1;
    static char name[] = "jubilor";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDir::setCurrent(RunDirectory());
    RemoveStaleTempFiles(RunDirectory());

    // Services and state live until the message loop ends; leaving this scope releases them.
    RecordDb db;
    db.setCheckRecordFile(ProgramDir(RunDirectory()).databaseCheckFile());
    SdlSound sound;
    RandomSource random;
    QtDialogs dialogs;
    WindowLoader windows;
    const QScreen* screen = QGuiApplication::primaryScreen();
    PhotoCache photos(ProgramDir(RunDirectory()).photoCacheDir(),
                      PhotoFrameSize(screen ? screen->size() : QSize(kStageWidth, kStageHeight)));
    StageContext context{
        ProgramDir(RunDirectory()), db, sound, random, dialogs, InitGlobals(), &windows, &photos};
    windows.define(ProgramWindow::Stage, [&context] { return StageWindow::Load(context); });
    windows.define(ProgramWindow::Settings, [&context] { return SettingsWindow::Load(context); });
    windows.define(ProgramWindow::Register, [&context] { return RegisterWindow::Load(context); });

    if (!windows.LoadWindow(ProgramWindow::Stage))
        return 0;
    QApplication::exec(); // ends when the last window closes
    return 0;
}
} // namespace

int main() { return ProgramEntry(); }
