// Rewrites the settings file and the board over and over until it is killed; test_fileio kills
// it at random moments and checks that each file is always one whole version.
#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString dir = QFile::decodeName(argv[1]);
    const QString ini = dir + QStringLiteral("/setting.ini");
    const QString board = dir + QStringLiteral("/中奖名单.txt");
    const QByteArray section = gbk(u"项目0");
    const QByteArray versions[2] = {QByteArray(200 * 1024, 'A'), QByteArray(300 * 1024, 'B')};

    if (!IniWriteKey(ini, section, gbk(u"名额"), "5"))
        return 1;
    for (unsigned long i = 0;; ++i) {
        const QByteArray& value = versions[i % 2];
        if (!IniWriteKey(ini, section, gbk(u"奖品"), value) || !WriteWholeFile(board, value))
            return 1;
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
