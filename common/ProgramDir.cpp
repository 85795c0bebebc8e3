/*
 * Builds each path the program uses by appending a fixed name to one root, which is kept without
 * trailing slashes. Photo and image names arrive as GBK bytes and are decoded before joining; a
 * name that could point outside its folder gives no path at all.
 */
#include "common/ProgramDir.h"

#include "common/GbkText.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

ProgramDir::ProgramDir(QString root) : root_(std::move(root))
{
    // Trailing slashes are cut so each appended "/name" yields one separator: "/data//" becomes
    // "/data", while a lone "/" stays because the loop needs more than one character.
    while (root_.size() > 1 && root_.endsWith(u'/'))
        root_.chop(1);
}

QString ProgramDir::settingsFile() const { return root_ + u"/setting.ini"_s; }
QString ProgramDir::databaseFile() const { return root_ + u"/database.edb"_s; }
QString ProgramDir::databaseCheckFile() const { return root_ + u"/.database.edb.checked"_s; }
QString ProgramDir::databaseBase() const { return root_ + u"/database"_s; }
QString ProgramDir::boardFile() const { return root_ + u"/中奖名单.txt"_s; }
QString ProgramDir::keptBoardFile(const QDateTime& at, int number) const
{
    // Number 1 (or less) adds no suffix; number 2 adds "-2" before ".txt".
    const QString suffix = number > 1 ? u"-"_s + QString::number(number) : QString();
    return root_ + u"/中奖名单-"_s + at.toString(u"yyyyMMdd-HHmmss"_s) + suffix + u".txt"_s;
}
QString ProgramDir::photosDir() const { return root_ + u"/photos"_s; }
QString ProgramDir::photoCacheDir() const { return root_ + u"/photocache"_s; }
QString ProgramDir::imagesDir() const { return root_ + u"/images"_s; }
QString ProgramDir::backMusicFile() const { return root_ + u"/music/Backmusic.mp3"_s; }

static std::optional<QString> fileInside(const QString& dir, const QByteArray& gbkName)
{
    const QString name = gbkToText(gbkName);
    // The checks run on the decoded text, so an undecodable byte turns into U+FFFD rather than
    // being taken as a separator.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)))
        return std::nullopt;
    return dir + u'/' + name;
}

std::optional<QString> ProgramDir::photoPath(const QByteArray& gbkName) const
{
    return fileInside(photosDir(), gbkName);
}

std::optional<QString> ProgramDir::imagePath(const QByteArray& gbkName) const
{
    return fileInside(imagesDir(), gbkName);
}

QString RunDirectory() { return QCoreApplication::applicationDirPath(); }
