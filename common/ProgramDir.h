#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The program directory and the fixed names inside it. Nothing is configurable; tests hand
// in a temporary directory.
class ProgramDir {
public:
    explicit ProgramDir(QString root);

    const QString& root() const { return root_; }
    QString settingsFile() const; // setting.ini
    QString databaseFile() const; // database.edb
    QString databaseBase() const; // database (the record layer adds ".edb")
    // .database.edb.checked: how database.edb looked when last closed after a check
    QString databaseCheckFile() const;
    QString boardFile() const; // 中奖名单.txt
    // 中奖名单-YYYYMMDD-HHMMSS.txt: the board as it stood before a restart replaced it at that
    // local time; "-2", "-3" … before ".txt" for a second one in the same second.
    QString keptBoardFile(const QDateTime& at, int number = 1) const;
    QString photosDir() const;     // photos
    QString photoCacheDir() const; // photocache: the photos decoded at the size they are shown
    QString imagesDir() const;     // images
    QString backMusicFile() const; // music/Backmusic.mp3

    // The file a photo name (GBK) names inside photos/, or nothing when the name could reach
    // elsewhere: empty, ".", "..", or holding "/" or "\".
    std::optional<QString> photoPath(const QByteArray& gbkName) const;
    std::optional<QString> imagePath(const QByteArray& gbkName) const;

private:
    QString root_;
};

// The directory of the running executable.
QString RunDirectory();
