// The offscreen display's notices about what only a window manager does are kept off standard
// error; every other message still reaches the handler behind the filter.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>
#include <optional>
#include <vector>

#include "platform/PlatformNotices.h"

namespace {

QStringList g_passed;

void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_passed << message;
}

}  // namespace

TEST(PlatformNotices, OnlyTheWindowManagerNoticesAreDropped) {
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    const QtMessageHandler before = qInstallMessageHandler(&Record);
    InstallPlatformNoticeFilter();

    // What a batch run's windows do on the offscreen display.
    QWindow window;
    window.setMinimumSize(QSize(320, 320));
    window.show();
    window.raise();
    window.lower();

    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support lower()");
    // Other notices of the plugin tell of something that did not happen.
    qWarning("This plugin does not support QPlatformServices::openUrl() for 'file:///x'.");
    qWarning("This plugin does not support raise() of a dialog");
    qCritical("This plugin does not support raise()");
    qWarning("The job could not be read completely");
    // A batch run from cron has no runtime folder: Qt making one of its own is no fault, a
    // runtime folder that is unsafe is.
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-shopuser'");
    qWarning(
        "QStandardPaths: wrong permissions on runtime directory /run/user/1000, 0755 "
        "instead of 0700");
    qInstallMessageHandler(before);

    EXPECT_EQ(
        g_passed,
        (QStringList{"This plugin does not support QPlatformServices::openUrl() for "
                     "'file:///x'.",
                     "This plugin does not support raise() of a dialog",
                     "This plugin does not support raise()", "The job could not be read completely",
                     "QStandardPaths: wrong permissions on runtime directory "
                     "/run/user/1000, 0755 instead of 0700"}));
}

// Qt's fatal message about a platform plugin that could not start becomes one line saying there
// is no display, with the display Qt named when it named one; no other fatal message does.
TEST(PlatformNotices, ADisplayThatCannotBeReachedIsSaidInOneLine) {
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. "
        "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
        "offscreen, xcb.");
    // The line names the variables as they are; the test program's own come back afterwards.
    const QByteArray names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::optional<QByteArray>> saved;
    for (const QByteArray& name : names)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
    qputenv("DISPLAY", ":4711");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    struct Case {
        const char* name;
        QString fatal;
        QString warning;
        QString line;
    } const cases[] = {
        {"display named", fatal, "could not connect to display :4711",
         "no display: could not connect to display :4711 (DISPLAY=:4711, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=xcb)"},
        {"no display named",
         fatal,
         {},
         "no display: Qt could not start a display platform (DISPLAY=:4711, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=xcb)"},
        {"another fatal message",
         "ASSERT: \"index < size\"",
         "could not connect to display :4711",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayFailureLine(c.fatal, c.warning), c.line);
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
}
