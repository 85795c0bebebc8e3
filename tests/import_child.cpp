// Imports every file of a folder into the program directory, as the register's batch import
// does, then waits; test_import_durability kills it at random moments. Each line on stdout is
// written after the step it reports has returned:
//   S          the register is open
//   C <count>  the count the panel would show now
//   D          the batch is over
#include "draw/ParticipantRegister.h"
#include "platform/RecordDb.h"
#include "register/PhotoImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// One write per line: a kill never leaves half a line in the pipe.
void say(const QByteArray& line)
{
    const QByteArray l = line + '\n';
    if (::write(STDOUT_FILENO, l.constData(), size_t(l.size())) != l.size())
        std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_child <program directory> <folder of photos>\n");
        return 1;
    }
    const ProgramDir dir(QFile::decodeName(argv[1]));
    const QDir source(QFile::decodeName(argv[2]));
    QStringList paths;
    for (const QString& name : source.entryList(QDir::Files, QDir::Name))
        paths << source.filePath(name);

    RecordDb db;
    ParticipantRegister participants(db, dir);
    PhotoImport import(dir, participants);
    if (!import.openRegister()) {
        std::fprintf(stderr, "import_child: %s\n", qPrintable(import.errorString()));
        return 1;
    }
    say("S");
    const ImportResult result =
        import.importFiles(paths, [](int imported, int) { say("C " + QByteArray::number(imported)); });
    if (!result.failures.isEmpty()) {
        std::fprintf(stderr, "import_child: %s: %s\n", qPrintable(result.failures.first().fileName),
                     qPrintable(result.failures.first().why));
        return 1;
    }
    say("D");
    // Bounded, so a child whose test died does not wait on.
    ::sleep(60);
    return 0;
}
