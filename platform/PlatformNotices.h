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
// Whether a message is Qt's notice that it made a runtime folder of its own because
// XDG_RUNTIME_DIR is not set, as it is not for a batch run from cron: the filter drops it too.
bool IsRuntimeFolderNotice(QtMsgType type, const QString& message);

// From then on, a display that Qt cannot reach (its platform plugin fails to start) ends the
// process with exitCode and one line on standard error, "no display: " and what Qt found,
// instead of an abort.
void InstallDisplayFailureExit(int exitCode);
// Once the display platform has started: Qt's messages pass as they are again.
void EndDisplayFailureExit();

// The line that says a display could not be reached, from the fatal message Qt gives and the
// warning it gave before it (empty when there was none); empty when the fatal message is not the
// one of a platform plugin that could not start.
QString DisplayFailureLine(const QString& fatalMessage, const QString& displayWarning);
