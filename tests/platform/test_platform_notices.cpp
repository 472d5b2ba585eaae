// The offscreen display's notices about what only a window manager does are kept off standard
// error; every other message still reaches the handler behind the filter.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>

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
    qInstallMessageHandler(before);

    EXPECT_EQ(g_passed,
              (QStringList{"This plugin does not support QPlatformServices::openUrl() for "
                           "'file:///x'.",
                           "This plugin does not support raise() of a dialog",
                           "This plugin does not support raise()",
                           "The job could not be read completely"}));
}
