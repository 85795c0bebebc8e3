#pragma once

#include <QObject>

// What one window tells the others without knowing them. The program has one, in its context;
// the windows emit and listen.
class ProgramEvents : public QObject {
    Q_OBJECT
signals:
    // The settings window has saved "setting.ini", or tried to: what the stage shows of it is to
    // be read again.
    void settingsSaved();
    // The stage takes the save once its round has ended.
    void settingsDeferred();
    // The stage has taken the saved settings.
    void settingsTaken();
};
