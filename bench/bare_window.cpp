// The baseline of bench_startup: a bare Qt window of the stage's size, started as the program is.
// It links Qt's widgets alone, so its time and memory are Qt's own and none of the program's
// libraries.
#include "bench/FirstPaint.h"
#include "stage/StageForm.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(kStageWidth, kStageHeight);
    FirstPaint painted;
    window.installEventFilter(&painted);
    window.show();
    return QApplication::exec();
}
