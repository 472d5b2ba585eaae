#pragma once
// Qt's display plugins without a window manager (the offscreen one a batch run uses) print a
// notice on standard error each time a window asks for what only a window manager does: raising
// it, passing on its size hints. They tell of no fault, yet a batch run's standard error is what
// a calling script reads for the run's errors. The filter drops exactly those notices and hands
// every other message to the handler that was there before.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

#include "platform/WaylandProbe.h"

// Installs the filter in front of the current message handler (once per process). Qt's Wayland
// platform ends the process with 1 once it has said that it lost its display, at any time; the
// filter ends it first, with the display start's code and the line that names the display.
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
// ever: one that has said nothing for kDisplayAnswerSeconds ends the start the same way, however
// long the start took before. A Wayland display that hangs up or does not speak Wayland is met
// by the program's own exchange before Qt's: the start goes on with the platforms QT_QPA_PLATFORM
// lists after Wayland, or ends with the line that names it. One that Qt loses later is named
// the same way, before Qt's Wayland platform ends the process.
// A start that falls back from one platform to the next and succeeds passes on only what the
// platform it started on said: the platforms that gave way were no fault of this start.
// One start at a time, once per process.
void BeginDisplayStart(int exitCode);
// What the process says and ends with instead when the platform does not start: a reason that
// keeps the program from starting whatever its display (its texts are missing). Given before
// the start, it is said in place of a Wayland display that the start found broken, too.
void SayInsteadOfDisplayFailure(int exitCode, const std::string& text);
// The application object exists: its platform (platformName) started, and the start ends here
// when it has no screen.
void FinishDisplayStart(bool hasScreen, const QString& platformName);

// How long a display may stay silent during the start. An X server or a compositor answers a
// request in milliseconds, and one forwarded over a slow ssh link or starting on a loaded
// machine within a few seconds; one that has said nothing for 20 s is not going to, and the
// person who started the program has long been waiting for a window. The start itself may take
// much longer over a slow link: it makes a hundred exchanges and more.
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
// that platform. waylandFound: what the program found wrong with the Wayland display itself,
// said first (Qt tries no Wayland platform after that). Control characters in the names are
// escaped: the line stays one line.
QString DisplayFailureLine(const std::vector<PlatformMessage>& said,
                           const DisplayVariables& variables,
                           const QString& platformWithoutScreen = QString(),
                           const QStringList& waylandFound = QStringList());

// Why the start passes over a Wayland display after the program's own exchange with it; empty
// for one that answered, or could not be reached (Qt then says why).
QString WaylandProbeReason(const WaylandProbe& probe, const DisplayVariables& variables);

// The line for a display that did not answer the start in time, from the platform Qt was
// starting then (empty when it had named none yet).
QString DisplayHangLine(const QString& platform, const DisplayVariables& variables);
