// The offscreen display's notices about what only a window manager does are kept off standard
// error; every other message still reaches the handler behind the filter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/PlatformNotices.h"

namespace {

// What came through the filter, in order. It is global because a Qt message handler is a plain
// function and can't capture a local list.
QStringList g_passed;

// Keeps the text alone, so the comparison below shows which messages passed but not their
// severity.
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_passed << message;
}

}  // namespace

TEST(PlatformNotices, OnlyTheWindowManagerNoticesAreDropped) {
    // A QWindow needs a QGuiApplication, and a process may have just one, so an existing one is
    // kept.
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    // Record has to be in place before the filter is installed: the filter passes messages on to
    // the handler it finds. Installed the other way round, Record would replace the filter and
    // receive everything.
    const QtMessageHandler before = qInstallMessageHandler(&Record);
    InstallPlatformNoticeFilter();

    // What a batch run's windows do on the offscreen display.
    QWindow window;
    // These calls make the platform itself speak, where the qWarning lines below imitate its
    // texts. None of its notices may turn up in g_passed.
    window.setMinimumSize(QSize(320, 320));
    window.show();
    window.raise();
    window.lower();

    // These three match in both severity and full text, so they are dropped.
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support lower()");
    // Other notices of the plugin tell of something that did not happen.
    qWarning("This plugin does not support QPlatformServices::openUrl() for 'file:///x'.");
    // A longer text that merely starts like a dropped notice has to pass, so comparing beginnings
    // would not do.
    qWarning("This plugin does not support raise() of a dialog");
    // The same words as a dropped warning, but as a critical message: severity is part of the
    // match, so it passes.
    qCritical("This plugin does not support raise()");
    qWarning("The job could not be read completely");
    // A batch run from cron has no runtime folder: Qt making one of its own is no fault, a
    // runtime folder that is unsafe is.
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-shopuser'");
    qWarning(
        "QStandardPaths: wrong permissions on runtime directory /run/user/1000, 0755 "
        "instead of 0700");
    // Puts back the earlier handler before the check, so that nothing said later in the process
    // lands in g_passed. This takes the filter out as well.
    qInstallMessageHandler(before);

    // Five messages remain, in the order they were said. Missing are the three plain notices and
    // the one about the unset XDG_RUNTIME_DIR.
    EXPECT_EQ(
        g_passed,
        (QStringList{"This plugin does not support QPlatformServices::openUrl() for "
                     "'file:///x'.",
                     "This plugin does not support raise() of a dialog",
                     "This plugin does not support raise()", "The job could not be read completely",
                     "QStandardPaths: wrong permissions on runtime directory "
                     "/run/user/1000, 0755 instead of 0700"}));
}

// What Qt says while a display platform fails to start becomes one line that names the real
// reason: the X11 display, the Wayland display (not the X11 display Qt tries after it), the
// platform the user named and what it said, or a platform Qt does not have and those it has.
// The messages are those Qt 6 gives for each.
TEST(PlatformNotices, ADisplayPlatformThatCannotStartIsSaidInOneLine) {
    // The list at the end matters: for a platform Qt does not have, the line takes "it has
    // offscreen, xcb, wayland, eglfs" from it. In the other cases this text adds nothing to the
    // line.
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. "
        "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
        "offscreen, xcb, wayland, eglfs.");
    // Qt says this after a platform has given its reason. It names the platform that gave way,
    // which is how "vnc" gets into a line whose warning speaks just of a port, but it is no reason
    // itself.
    const auto notLoaded = [](const char* name) {
        return PlatformMessage{QtWarningMsg, "qt.qpa.plugin",
                               QStringLiteral("Could not load the Qt platform plugin \"%1\" in "
                                              "\"\" even though it was found.")
                                   .arg(QLatin1StringView(name))};
    };
    // Qt's debug message that names the platform it tries next.
    const auto attempting = [](const char* name) {
        return PlatformMessage{QtDebugMsg, "qt.qpa.plugin",
                               QStringLiteral("Attempting to load Qt platform plugin \"%1\" with "
                                              "arguments QList()")
                                   .arg(QLatin1StringView(name))};
    };
    // The category is passed on because Qt's own messages carry one, while those of some platforms
    // come with an empty one; the reasons are found either way.
    const auto warning = [](const char* category, const char* text) {
        return PlatformMessage{QtWarningMsg, category, QString::fromUtf8(text)};
    };
    const PlatformMessage fatalEnd{QtFatalMsg, {}, fatal};
    // The text names no display, so the line has to take the name from the variables. The part in
    // brackets becomes the reason: "could not connect to Wayland display wayland-9: No such file
    // or directory".
    const PlatformMessage noWlDisplay =
        warning("", "Failed to create wl_display (No such file or directory)");
    // One failed start: what was said in order, the environment it ran in, and the single line
    // expected from both. The cases differ in which platforms were tried and which message holds
    // the real reason.
    struct Case {
        const char* name;
        // A message may carry a fourth value, the text written straight to standard error before
        // it. For the X11 display that text is the server's reason and is joined on after a colon
        // without its line ends. Text that came with a Wayland message, or before the X11 attempt
        // began, stays out of the line.
        std::vector<PlatformMessage> said;
        // The order is DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM and the runtime folder. The first
        // three are quoted in brackets at the end of the line. The fourth just steers the reason:
        // when it is empty, a failed Wayland connection is put down to XDG_RUNTIME_DIR instead of
        // the missing file. An empty WAYLAND_DISPLAY is shown as wayland-0 in the reason but stays
        // empty in the brackets.
        DisplayVariables variables;
        // Names a platform that did start but has no screen, and is empty otherwise. It is the
        // bare name "linuxfb", although the variable also holds the platform's arguments.
        QString withoutScreen;
        // Reasons are joined with a semicolon in the order the platforms were tried. An unnamed
        // X11 display is a reason when X11 was asked for, but is left out after a Wayland failure,
        // where it would hide the real cause. Control characters in a display name are written as
        // \n and \t, so the result stays one line.
        QString line;
    } const cases[] = {
        {"an X11 display nobody serves",
         {warning("qt.qpa.xcb", "could not connect to display :4711"), notLoaded("xcb"), fatalEnd},
         {":4711", "", "", "/run/user/0"},
         {},
         "no display: could not connect to display :4711 (DISPLAY=:4711, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=)"},
        {"a Wayland platform that found no shell it knows, past Qt's advice on shells",
         {attempting("wayland"),
          warning("qt.qpa.wayland",
                  "\"wl-shell\" is a deprecated shell extension, prefer using \"xdg-shell\" if "
                  "supported by the compositor by setting the environment variable "
                  "QT_WAYLAND_SHELL_INTEGRATION"),
          warning("qt.qpa.wayland", "Loading shell integration failed."),
          warning("qt.qpa.wayland",
                  "Attempted to load the following shells QList(\"xdg-shell\", "
                  "\"wl-shell\", \"ivi-shell\", \"qt-shell\")"),
          notLoaded("wayland"), fatalEnd},
         {"", "wayland-1", "wayland", "/run/user/0"},
         {},
         "no display: the display platform \"wayland\" could not start: Loading shell "
         "integration failed. (DISPLAY=, WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=wayland)"},
        {"an X11 display that refuses the connection, its reason written by the X library",
         {attempting("xcb"),
          {QtWarningMsg, "qt.qpa.xcb", "could not connect to display :99",
           "Authorization required, but no authorization protocol specified\n\n"},
          notLoaded("xcb"),
          fatalEnd},
         {":99", "", "", "/run/user/0"},
         {},
         "no display: could not connect to display :99: Authorization required, but no "
         "authorization protocol specified (DISPLAY=:99, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)"},
        {"what the Wayland library wrote is not the X server's reason",
         {attempting("wayland"),
          {QtWarningMsg, "", "Failed to create wl_display (No such file or directory)",
           "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n"},
          notLoaded("wayland"),
          {QtDebugMsg, "qt.qpa.plugin",
           "Attempting to load Qt platform plugin \"xcb\" with "
           "arguments QList()",
           "written after the Wayland platform gave up\n"},
          {QtWarningMsg, "qt.qpa.xcb", "could not connect to display :99",
           "Invalid MIT-MAGIC-COOKIE-1 key"},
          notLoaded("xcb"),
          fatalEnd},
         {":99", "wayland-9", "", "/run/user/0"},
         {},
         "no display: could not connect to Wayland display wayland-9: No such file or "
         "directory; could not connect to display :99: Invalid MIT-MAGIC-COOKIE-1 key "
         "(DISPLAY=:99, WAYLAND_DISPLAY=wayland-9, QT_QPA_PLATFORM=)"},
        {"a Wayland display without its runtime folder, then no X11 display",
         {noWlDisplay, notLoaded("wayland"), warning("qt.qpa.xcb", "could not connect to display "),
          notLoaded("xcb"), fatalEnd},
         {"", "wayland-9", "", ""},
         {},
         "no display: could not connect to Wayland display wayland-9: XDG_RUNTIME_DIR, the "
         "folder of its socket, is not set (DISPLAY=, WAYLAND_DISPLAY=wayland-9, "
         "QT_QPA_PLATFORM=)"},
        {"a Wayland display nobody serves, then an X11 display nobody serves",
         {noWlDisplay, notLoaded("wayland"),
          warning("qt.qpa.xcb", "could not connect to display :4711"), notLoaded("xcb"), fatalEnd},
         {":4711", "wayland-9", "", "/run/user/0"},
         {},
         "no display: could not connect to Wayland display wayland-9: No such file or "
         "directory; could not connect to display :4711 (DISPLAY=:4711, "
         "WAYLAND_DISPLAY=wayland-9, QT_QPA_PLATFORM=)"},
        {"the Wayland platform named, no display named",
         {noWlDisplay, warning("qt.qpa.wayland", "Failed to initialize EGL display 3001"),
          notLoaded("wayland-egl"), fatalEnd},
         {"", "", "wayland-egl", "/run/user/0"},
         {},
         "no display: could not connect to Wayland display wayland-0: No such file or "
         "directory (DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=wayland-egl)"},
        {"X11 named, no X11 display named",
         {warning("qt.qpa.xcb", "could not connect to display "), notLoaded("xcb"), fatalEnd},
         {"", "", "xcb", ""},
         {},
         "no display: no X11 display is named: DISPLAY is not set (DISPLAY=, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=xcb)"},
        {"a platform that gives up with a fatal message",
         {warning("", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-u'"),
          {QtFatalMsg, {}, "Could not find DRM device!"}},
         {"", "", "eglfs", ""},
         {},
         "no display: the display platform \"eglfs\" could not start: Could not find DRM device! "
         "(DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=eglfs)"},
        {"a platform that starts without a screen",
         {warning("", "Failed to open framebuffer /nonexistent (No such file or directory)"),
          warning("", "linuxfb: Failed to initialize screen")},
         {"", "", "linuxfb:fb=/nonexistent", ""},
         "linuxfb",
         "no display: the display platform \"linuxfb\" found no screen: Failed to open "
         "framebuffer /nonexistent (No such file or directory) (DISPLAY=, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=linuxfb:fb=/nonexistent)"},
        {"a platform that fails for a reason of its own",
         {warning("qt.qpa.vnc", "Failed to listen on port 5900"), notLoaded("vnc"), fatalEnd},
         {"", "", "vnc", ""},
         {},
         "no display: the display platform \"vnc\" could not start: Failed to listen on port "
         "5900 (DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=vnc)"},
        {"a platform Qt does not have",
         {warning("qt.qpa.plugin", "Could not find the Qt platform plugin \"nosuch\" in \"\""),
          fatalEnd},
         {"", "", "nosuch", ""},
         {},
         "no display: Qt has no display platform \"nosuch\"; it has offscreen, xcb, wayland, "
         "eglfs (DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=nosuch)"},
        {"an abort with nothing said",
         {},
         {":0", "", "", ""},
         {},
         "no display: Qt could not start a display platform (DISPLAY=:0, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=)"},
        {"a display name with a line end and a tab",
         {warning("qt.qpa.xcb", "could not connect to display :4711\n\tx"), notLoaded("xcb"),
          fatalEnd},
         {":4711\n\tx", "", "", ""},
         {},
         "no display: could not connect to display :4711\\n\\tx (DISPLAY=:4711\\n\\tx, "
         "WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the display :4711 tried after wayland-9, the first warning gives the Wayland reason,
        // the second the X11 reason, and the two "Could not load" messages and the fatal one add
        // nothing.
        EXPECT_EQ(DisplayFailureLine(c.said, c.variables, c.withoutScreen), c.line);
    }
}

// A display that took the connection and never answered is named with the platform Qt was
// starting: the Wayland display (the library's own default when none is named), the X11
// display, or the platform the user named.
TEST(PlatformNotices, ADisplayThatDidNotAnswerIsNamedInOneLine) {
    // No messages are given here, since a display that hangs says nothing: the line is built from
    // the platform's name and the variables alone.
    struct Case {
        // The platform Qt was starting at the time, empty when that is not known. It decides which
        // display is blamed: "xcb" blames :5 even though WAYLAND_DISPLAY is set too.
        const char* platform;
        DisplayVariables variables;
        // "wayland-egl" counts as Wayland just as "wayland" does. A platform that is neither
        // Wayland nor X11, such as "vnc", has no display to name, so the line names the platform
        // itself.
        QString line;
    } const cases[] = {
        {"wayland",
         {":0", "wayland-7", "", "/run/user/0"},
         "no display: the Wayland display wayland-7 took the connection but did not answer within "
         "20 s (DISPLAY=:0, WAYLAND_DISPLAY=wayland-7, QT_QPA_PLATFORM=)"},
        {"wayland-egl",
         {"", "", "wayland-egl", "/run/user/0"},
         "no display: the Wayland display wayland-0 took the connection but did not answer within "
         "20 s (DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=wayland-egl)"},
        {"xcb",
         {":5", "wayland-stale", "", "/run/user/0"},
         "no display: the X11 display :5 took the connection but did not answer within 20 s "
         "(DISPLAY=:5, WAYLAND_DISPLAY=wayland-stale, QT_QPA_PLATFORM=)"},
        {"vnc",
         {"", "", "vnc", ""},
         "no display: the display platform \"vnc\" did not start within 20 s (DISPLAY=, "
         "WAYLAND_DISPLAY=, QT_QPA_PLATFORM=vnc)"},
        {"",
         {":0", "", "", ""},
         "no display: Qt's display platform did not start within 20 s (DISPLAY=:0, "
         "WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)"},
        {"xcb",
         {":5\r\n", "", "", ""},
         "no display: the X11 display :5\\r\\n took the connection but did not answer within 20 s "
         "(DISPLAY=:5\\r\\n, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // The last case ends its display name with a carriage return and a line feed. Both are
        // written as escapes, in the reason and in the brackets, so the message can't break in
        // two.
        EXPECT_EQ(DisplayHangLine(QString::fromLatin1(c.platform), c.variables), c.line);
    }
}

// A Wayland display that takes the connection and then fails the start is named: one the
// program's own exchange found broken before Qt started (and Qt then went on to the platforms
// listed after Wayland, whose reasons follow), or one that Qt lost during its start.
TEST(PlatformNotices, AWaylandDisplayThatFailsTheStartIsNamed) {
    // The category is left empty here, also for the X11 warning, so these messages have to be
    // recognised by their text.
    const auto warning = [](const char* text) {
        return PlatformMessage{QtWarningMsg, "", QString::fromUtf8(text)};
    };
    const auto notLoaded = [](const char* name) {
        return PlatformMessage{QtWarningMsg, "qt.qpa.plugin",
                               QStringLiteral("Could not load the Qt platform plugin \"%1\" in "
                                              "\"\" even though it was found.")
                                   .arg(QLatin1StringView(name))};
    };
    // This ending lacks the list of available platforms; the reasons must be found without it.
    const PlatformMessage fatalEnd{
        QtFatalMsg,
        {},
        "This application failed to start because no Qt platform plugin could be initialized."};
    // Worded exactly as WaylandProbeReason words a hang-up, which is what allows the same finding
    // from Qt to be recognised as a repeat.
    const QString hungUp = QStringLiteral("the Wayland display wayland-1 closed the connection");
    // Adds to the messages and variables what was found out about the Wayland display before Qt
    // started.
    struct Case {
        const char* name;
        std::vector<PlatformMessage> said;
        DisplayVariables variables;
        // These reasons come first in the line, ahead of those Qt gives. When Qt reports the same
        // loss, as in the third case, it is said once and not twice.
        QStringList waylandFound;
        // In the last case QT_QPA_PLATFORM lists "wayland-egl;eglfs" and the fatal message names
        // no platform. As Wayland is already accounted for, the failure is put down to "eglfs",
        // the next in the list.
        QString line;
    } const cases[] = {
        {"lost by Qt: the display hung up",
         {warning("The Wayland connection broke. Did the Wayland compositor die?")},
         {"", "wayland-1", "", "/run/user/0"},
         {},
         "no display: the Wayland display wayland-1 closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=)"},
        {"lost by Qt: an error on the connection",
         {warning("The Wayland connection experienced a fatal error: Protocol error")},
         {"", "", "wayland", "/run/user/0"},
         {},
         "no display: the Wayland display wayland-0 failed: Protocol error "
         "(DISPLAY=, WAYLAND_DISPLAY=, QT_QPA_PLATFORM=wayland)"},
        {"found gone by the program and by Qt alike",
         {warning("The Wayland connection broke. Did the Wayland compositor die?")},
         {"", "wayland-1", "", "/run/user/0"},
         {hungUp},
         "no display: the Wayland display wayland-1 closed the connection (DISPLAY=, "
         "WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=)"},
        {"passed over, then an X11 display nobody serves",
         {warning("could not connect to display :4711"), notLoaded("xcb"), fatalEnd},
         {":4711", "wayland-1", "wayland;xcb", "/run/user/0"},
         {hungUp},
         "no display: the Wayland display wayland-1 closed the connection; "
         "could not connect to display :4711 (DISPLAY=:4711, WAYLAND_DISPLAY=wayland-1, "
         "QT_QPA_PLATFORM=wayland;xcb)"},
        {"passed over with no platform named, and no X11 display named",
         {warning("could not connect to display "), notLoaded("xcb"), fatalEnd},
         {"", "wayland-1", "", "/run/user/0"},
         {hungUp},
         "no display: the Wayland display wayland-1 closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=)"},
        {"passed over, then a platform that gives up with a fatal message",
         {{QtFatalMsg, {}, "Could not find DRM device!"}},
         {"", "wayland-1", "wayland-egl;eglfs", "/run/user/0"},
         {hungUp},
         "no display: the Wayland display wayland-1 closed the connection; the "
         "display platform \"eglfs\" could not start: Could not find DRM device! (DISPLAY=, "
         "WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=wayland-egl;eglfs)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty third argument says that no platform started without a screen.
        EXPECT_EQ(DisplayFailureLine(c.said, c.variables, QString(), c.waylandFound), c.line);
    }

    // What the program's own exchange found, as the line says it.
    const DisplayVariables variables{"", "/tmp/compositor", "", ""};
    // An answer and a display that was not reached both give an empty reason, so neither adds
    // anything to the line. The other three results each name the display, here by the full path
    // held in WAYLAND_DISPLAY.
    const struct {
        // The detail is the display's own error text and appears for a refusal. Its line end and
        // the space after it shrink to one space: "invalid object\n 2" becomes "invalid object 2".
        WaylandProbe probe;
        QString reason;
    } probes[] = {
        {{WaylandAnswer::kAnswered, ""}, ""},
        {{WaylandAnswer::kNotReached, ""}, ""},
        {{WaylandAnswer::kHungUp, ""}, "the Wayland display /tmp/compositor closed the connection"},
        {{WaylandAnswer::kNotWayland, ""},
         "the Wayland display /tmp/compositor failed: its answer is not Wayland"},
        {{WaylandAnswer::kRefused, "invalid object\n 2"},
         "the Wayland display /tmp/compositor failed: it refused the "
         "connection: invalid object 2"},
    };
    for (const auto& p : probes)
        EXPECT_EQ(WaylandProbeReason(p.probe, variables), p.reason) << p.probe.detail;
}

// While the platform starts, standard error is held: an abort then leaves only the one line and
// the code (no core dump), whatever the platform or its libraries wrote before; a platform that
// started passes on all of it, Qt's messages through the handler behind the filter.
TEST(PlatformNoticesDeathTest, WhatIsSaidWhileThePlatformStartsIsHeld) {
    // In this style the child process runs the test binary afresh up to the statement under test,
    // instead of going on from a fork of a process in which Qt may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Called just inside the EXPECT_EXIT statements, so the changed environment, the filter and
    // the held standard error exist in the child and never in the test process. The variables are
    // set first because the final line quotes them.
    const auto start = [] {
        qputenv("DISPLAY", ":4711");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        InstallPlatformNoticeFilter();
        // From here on standard error is held, and 228 is the exit code for a start that fails.
        BeginDisplayStart(228);
        // Written past Qt, as a library would do it, while the next line goes through Qt's message
        // handler. Both ways have to be held.
        std::fputs("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n", stderr);
        qWarning("could not connect to display :4711");
    };
    // An abort normally ends a process by a signal, which ExitedWithCode does not accept, so this
    // also proves that the abort was turned into a normal exit. The pattern is anchored at both
    // ends: the library's line, had it leaked out, would make the match fail.
    EXPECT_EXIT(
        {
            start();
            std::abort();
        },
        testing::ExitedWithCode(228),
        "^no display: could not connect to display :4711 \\(DISPLAY=:4711, WAYLAND_DISPLAY=, "
        "QT_QPA_PLATFORM=\\)\n$");
    // A start that succeeded loses nothing: both texts come out, the raw one first, as they were
    // written. The warning is no longer a reason for failure and appears as an ordinary message.
    EXPECT_EXIT(
        {
            start();
            FinishDisplayStart(true, QStringLiteral("xcb"));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n"
        "could not connect to display :4711\n$");
}

// Qt's Wayland platform ends the process with 1 at once when it loses its display, during the
// start (while standard error is still held) or after it: the line is said before it can, with
// the start's code.
TEST(PlatformNoticesDeathTest, AWaylandDisplayLostIsNamedBeforeQtEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Names Wayland as the platform and clears DISPLAY, so that the Wayland display is the one
    // thing the line can blame.
    const auto start = [] {
        qunsetenv("DISPLAY");
        qputenv("WAYLAND_DISPLAY", "wayland-lost");
        qputenv("QT_QPA_PLATFORM", "wayland");
        InstallPlatformNoticeFilter();
        BeginDisplayStart(228);
    };
    // Shared by both cases, since the loss must read the same during the start and after it.
    const char* const line =
        "^no display: the Wayland display wayland-lost closed the connection \\(DISPLAY=, "
        "WAYLAND_DISPLAY=wayland-lost, QT_QPA_PLATFORM=wayland\\)\n$";
    // The warning itself has to end the process: _exit(1) runs no exit handlers and flushes
    // nothing, so a line not yet written would be lost and the code would be 1, not 228. The
    // library's text was still held and is thrown away.
    EXPECT_EXIT(
        {
            start();
            std::fputs("written by the Wayland library\n", stderr);
            qWarning("The Wayland connection broke. Did the Wayland compositor die?");
            ::_exit(1);
        },
        testing::ExitedWithCode(228), line);
    // Here standard error has already been released, yet the filter still acts on this message and
    // still ends with the code given to BeginDisplayStart.
    EXPECT_EXIT(
        {
            start();
            FinishDisplayStart(true, QStringLiteral("wayland"));
            qWarning("The Wayland connection broke. Did the Wayland compositor die?");
            ::_exit(1);
        },
        testing::ExitedWithCode(228), line);
}

// The X library writes the X server's refusal straight to standard error while Qt tries the
// display: the one line keeps it. A start that fell back from one platform to the next and
// succeeded passes on only what was said after the platform that gave way, in the order it was
// said.
TEST(PlatformNoticesDeathTest, TheLineKeepsTheRefusalAndAFallbackIsQuiet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Bears the name of Qt's own category for loading platforms, so that the imitated messages
    // arrive looking like the real ones.
    const QLoggingCategory plugin("qt.qpa.plugin");
    // An empty string for wayland sets the variable to an empty value rather than removing it; the
    // line shows it as "WAYLAND_DISPLAY=" all the same.
    const auto start = [](const char* display, const char* wayland) {
        qputenv("DISPLAY", display);
        qputenv("WAYLAND_DISPLAY", wayland);
        qunsetenv("QT_QPA_PLATFORM");
        // Rules inherited from the caller's environment could switch this category's messages off,
        // and the start relies on them to tell the platforms apart.
        qunsetenv("QT_LOGGING_RULES");
        InstallPlatformNoticeFilter();
        BeginDisplayStart(228);
    };
    // The refusal lies between the message that X11 is being tried and the warning that it failed,
    // and is therefore taken as that warning's reason. Its two line ends are dropped, leaving
    // "display :4711: Authorization required, ...".
    EXPECT_EXIT(
        {
            start(":4711", "");
            qCDebug(plugin, "Attempting to load Qt platform plugin \"xcb\" with arguments QList()");
            std::fputs("Authorization required, but no authorization protocol specified\n\n",
                       stderr);
            qWarning("could not connect to display :4711");
            std::abort();
        },
        testing::ExitedWithCode(228),
        "^no display: could not connect to display :4711: Authorization required, but no "
        "authorization protocol specified \\(DISPLAY=:4711, WAYLAND_DISPLAY=, "
        "QT_QPA_PLATFORM=\\)\n$");
    // The "Could not load" message is the dividing point: it and everything before it belong to
    // the Wayland attempt and are discarded. It comes as an info message here and as a warning in
    // the tables above, and counts in both forms. The three texts after it alternate between raw
    // output and Qt, which shows that the two are kept in one common order.
    EXPECT_EXIT(
        {
            start(":4711", "wayland-stale");
            std::fputs("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n",
                       stderr);
            qWarning("Failed to create wl_display (No such file or directory)");
            qCInfo(plugin,
                   "Could not load the Qt platform plugin \"wayland\" in \"\" even though "
                   "it was found.");
            std::fputs("written while X11 started\n", stderr);
            qWarning("said while X11 started");
            std::fputs("written after\n", stderr);
            FinishDisplayStart(true, QStringLiteral("xcb"));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^written while X11 started\nsaid while X11 started\nwritten after\n$");
}
