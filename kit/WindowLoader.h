#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

// The program's windows; each is open at most once.
enum class ProgramWindow { Stage, Register, Settings };

// The one place that opens and closes the program's windows. Loading a window that is closed
// builds it through its factory (which runs its created handler) and shows it, without blocking
// the caller; loading one that is open restores it when minimised and otherwise activates it,
// so its created handler does not run again and what was typed stays. The program ends when its
// last window closes.
class WindowLoader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Builds the window, runs its created handler and returns it, not necessarily shown.
    using Factory = std::function<QWidget*()>;

    void define(ProgramWindow which, Factory make);
    QWidget* LoadWindow(ProgramWindow which);
    // Closes the window once the running handler has returned.
    void UnloadWindow(ProgramWindow which);
    // The open window, or nullptr.
    QWidget* window(ProgramWindow which) const;
    template <class W> W* window(ProgramWindow which) const { return qobject_cast<W*>(window(which)); }
    // Centres a new window over the stage when it is shown, so the operator sees both;
    // otherwise in the middle of the screen.
    void placeOverStage(QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<ProgramWindow, Factory> factories_;
    QSet<const QObject*> closed_; // closed, waiting to be deleted
    QHash<ProgramWindow, QPointer<QWidget>> open_;
};
