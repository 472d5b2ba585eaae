#pragma once
// Qt's display plugins without a window manager (the offscreen one a batch run uses) print a
// notice on standard error each time a window asks for what only a window manager does: raising
// it, passing on its size hints. They tell of no fault, yet a batch run's standard error is what
// a calling script reads for the run's errors. The filter drops exactly those notices and hands
// every other message to the handler that was there before.
#include <QString>
#include <QtGlobal>

// Installs the filter in front of the current message handler (once per process).
void InstallPlatformNoticeFilter();

// Whether a message is one of the notices the filter drops.
bool IsWindowManagerNotice(QtMsgType type, const QString& message);
