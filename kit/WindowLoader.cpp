/*
 * Keeps at most one widget per ProgramWindow. LoadWindow builds a window from its registered
 * factory, marks it delete-on-close and watches its Close and Show events. closed_ thus tells a
 * window whose close went through, still awaiting deletion, from one that is only hidden. window()
 * reports the former as gone, and open_ holds QPointers so that a deleted window reads as null.
 */
#include "kit/WindowLoader.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

void WindowLoader::define(ProgramWindow which, Factory make) { factories_.insert(which, std::move(make)); }

QWidget* WindowLoader::window(ProgramWindow which) const
{
    QWidget* w = open_.value(which);
    // A closed window lives on until its deletion runs; a hidden one (the stage in the tray)
    // is still open.
    return w && (w->isVisible() || !closed_.contains(w)) ? w : nullptr;
}

bool WindowLoader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        closed_.insert(watched); // a refused close leaves the window visible, so still open
    else if (event->type() == QEvent::Show)
        closed_.remove(watched);
    return QObject::eventFilter(watched, event);
}

QWidget* WindowLoader::LoadWindow(ProgramWindow which)
{
    if (QWidget* w = window(which)) {
        // Only the minimised flag is cleared, so a maximised window comes back maximised.
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
        return w;
    }
    const Factory make = factories_.value(which);
    if (!make)
        return nullptr;
    QWidget* w = make();
    if (!w)
        return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->installEventFilter(this);
    // Removing the entry on destruction keeps a later widget at the same address from being taken
    // as closed.
    connect(w, &QObject::destroyed, this, [this, w] { closed_.remove(w); });
    open_.insert(which, w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void WindowLoader::UnloadWindow(ProgramWindow which)
{
    // Queued on the window itself, so nothing runs if it is deleted first.
    if (QWidget* w = window(which))
        QTimer::singleShot(0, w, &QWidget::close);
}

void WindowLoader::placeOverStage(QWidget* w) const
{
    const QWidget* stage = window(ProgramWindow::Stage);
    QRect area;
    if (stage && stage->isVisible())
        area = stage->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Centres w by moving its own centre onto the area's centre; with no stage shown and no screen
    // the window stays where it is.
    if (area.isValid())
        w->move(area.center() - w->rect().center());
}
