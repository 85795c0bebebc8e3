#include "app/Program.h"
#include "kit/QtDialogs.h"

#include <QApplication>

namespace {
// The program takes no command line.
int ProgramEntry()
{
    static int argc = 1;
    static char name[] = "jubilor";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    loadQtChineseTexts(); // without them Qt's dialogs speak English
    // Services and state live until the message loop ends; leaving this scope releases them.
    Program program(RunDirectory());
    if (!program.start())
        return 0;
    QApplication::exec(); // ends when the last window closes
    return 0;
}
} // namespace

int main() { return ProgramEntry(); }
