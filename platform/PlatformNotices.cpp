#include "platform/PlatformNotices.h"

#include <QLatin1StringView>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_next = nullptr;
bool g_exitOnDisplayFailure = false;
int g_displayFailureCode = 1;
// Qt's warning that names the display it could not reach, held for the one line that says so.
QString g_displayWarning;

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsWindowManagerNotice(type, message) || IsRuntimeFolderNotice(type, message))
        return;
    if (g_exitOnDisplayFailure) {
        // Qt's notices on the way to its fatal message become the one line that says it all.
        if (type == QtWarningMsg &&
            message.startsWith(QLatin1StringView("could not connect to display"))) {
            g_displayWarning = message;
            return;
        }
        if ((type == QtWarningMsg || type == QtInfoMsg) &&
            message.startsWith(QLatin1StringView("Could not load the Qt platform plugin")))
            return;
        const QString line =
            type == QtFatalMsg ? DisplayFailureLine(message, g_displayWarning) : QString();
        if (!line.isEmpty()) {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            std::fflush(stderr);
            // Nothing of the program has started: no handler and no destructor has anything to do.
            std::_Exit(g_displayFailureCode);
        }
    }
    if (g_next) {
        g_next(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

bool IsWindowManagerNotice(QtMsgType type, const QString& message) {
    static constexpr QLatin1StringView kNotices[] = {
        QLatin1StringView("This plugin does not support propagateSizeHints()"),
        QLatin1StringView("This plugin does not support raise()"),
        QLatin1StringView("This plugin does not support lower()"),
    };
    if (type != QtWarningMsg)
        return false;
    for (const QLatin1StringView notice : kNotices)
        if (message == notice)
            return true;
    return false;
}

bool IsRuntimeFolderNotice(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1StringView(
                                       "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '"));
}

void InstallPlatformNoticeFilter() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_next = qInstallMessageHandler(&FilterNotices);
}

void InstallDisplayFailureExit(int exitCode) {
    g_displayFailureCode = exitCode;
    g_exitOnDisplayFailure = true;
}

void EndDisplayFailureExit() {
    g_exitOnDisplayFailure = false;
    g_displayWarning.clear();
}

QString DisplayFailureLine(const QString& fatalMessage, const QString& displayWarning) {
    if (!fatalMessage.contains(QLatin1StringView("no Qt platform plugin could be initialized")))
        return {};
    const QString reason = displayWarning.isEmpty()
                               ? QStringLiteral("Qt could not start a display platform")
                               : displayWarning;
    return QStringLiteral("no display: %1 (DISPLAY=%2, WAYLAND_DISPLAY=%3, QT_QPA_PLATFORM=%4)")
        .arg(reason, qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
             qEnvironmentVariable("QT_QPA_PLATFORM"));
}
