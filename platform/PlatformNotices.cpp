#include "platform/PlatformNotices.h"

#include <QLatin1StringView>
#include <cstdio>

namespace {

QtMessageHandler g_next = nullptr;

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsWindowManagerNotice(type, message))
        return;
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

void InstallPlatformNoticeFilter() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_next = qInstallMessageHandler(&FilterNotices);
}
