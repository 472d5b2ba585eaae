#pragma once
// Qt's display plugins without a window manager (the offscreen one a batch run uses) print a
// notice on standard error each time a window asks for what only a window manager does: raising
// it, passing on its size hints. They tell of no fault, yet a batch run's standard error is what
// a calling script reads for the run's errors. The filter drops exactly those notices and hands
// every other message to the handler that was there before.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

// Installs the filter in front of the current message handler (once per process).
void InstallPlatformNoticeFilter();

// Whether a message is one of the notices the filter drops.
bool IsWindowManagerNotice(QtMsgType type, const QString& message);
// Whether a message is Qt's notice that it made a runtime folder of its own because
// XDG_RUNTIME_DIR is not set, as it is not for a batch run from cron: the filter drops it too.
bool IsRuntimeFolderNotice(QtMsgType type, const QString& message);

// Qt's display platform is made with the application object, and a platform that cannot
// start says so in its own ways: warnings and a fatal message through Qt, lines the Wayland
// library writes straight to standard error, an abort, or a platform without a screen. While
// the platform starts, everything said on standard error is held back. A platform that started
// with a screen then has it all passed on as it was said; one that did not ends the process
// with exitCode and one line, "no display: " and the reason (the X11 display, the Wayland
// display or the platform the user named), and nothing else: no abort, no core dump.
// A display that takes the connection and then never answers would keep the start waiting for
// ever: one that has not answered within kDisplayAnswerSeconds ends the start the same way.
// A start that falls back from one platform to the next and succeeds passes on only what the
// platform it started on said: the platforms that gave way were no fault of this start.
// One start at a time, once per process.
void BeginDisplayStart(int exitCode);
// What the process says and ends with instead when the platform does not start: a reason that
// keeps the program from starting whatever its display (its texts are missing).
void SayInsteadOfDisplayFailure(int exitCode, const std::string& text);
// The application object exists: its platform (platformName) started, and the start ends here
// when it has no screen.
void FinishDisplayStart(bool hasScreen, const QString& platformName);

// How long a display may take to answer the start. An X server or a compositor answers its first
// requests in milliseconds, and one forwarded over a slow ssh link or starting on a loaded
// machine within a few seconds; one that has said nothing after 20 s is not going to, and the
// person who started the program has long been waiting for a window.
inline constexpr int kDisplayAnswerSeconds = 20;

// A message Qt gave while its platform started.
struct PlatformMessage {
    PlatformMessage() = default;
    PlatformMessage(QtMsgType type, QByteArray category, QString text,
                    QByteArray writtenBefore = QByteArray())
        : type(type),
          category(std::move(category)),
          text(std::move(text)),
          writtenBefore(std::move(writtenBefore)) {}

    QtMsgType type = QtWarningMsg;
    QByteArray category;
    QString text;
    // What the display libraries wrote straight to standard error just before it (the start of
    // it, bounded): the X library writes the X server's refusal there.
    QByteArray writtenBefore;
};

// The display variables as the line names them.
struct DisplayVariables {
    QString display;
    QString waylandDisplay;
    QString platform;       // QT_QPA_PLATFORM
    QString runtimeFolder;  // XDG_RUNTIME_DIR, where a Wayland display's socket is
};
DisplayVariables CurrentDisplayVariables();

// The line that says why the display platform did not start, from what Qt said on the way (a
// fatal message last, when there was one) and, when it started without a screen, the name of
// that platform.
QString DisplayFailureLine(const std::vector<PlatformMessage>& said,
                           const DisplayVariables& variables,
                           const QString& platformWithoutScreen = QString());

// The line for a display that did not answer the start in time, from the platform Qt was
// starting then (empty when it had named none yet).
QString DisplayHangLine(const QString& platform, const DisplayVariables& variables);
