#pragma once
// Makes a window the active one as the user's click does. The platform reports the activation
// as an event of the window system, after the request: the test waits for that event, so that
// the focus and the keys go where they go for a user.
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

namespace trovtest {

// True once the widget's window is the application's active window; false when the platform has
// not made it so within a few seconds (a window that is not shown never becomes active).
inline bool MakeActive(QWidget& widget) {
    QWidget* window = widget.window();
    window->activateWindow();
    const QDeadlineTimer deadline(5000);
    while (QApplication::activeWindow() != window) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (QApplication::activeWindow() != window)
            QThread::msleep(1);
    }
    return true;
}

}  // namespace trovtest
