#include "platform/PlatformNotices.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QLatin1StringView>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler g_next = nullptr;

// The display platform's start.
struct DisplayStart {
    bool running = false;
    int exitCode = 1;
    // Said instead of the display's failure, with its own code, when not empty.
    std::string insteadText;
    int insteadCode = 1;
    QtMessageHandler handlerBefore = nullptr;
    std::vector<PlatformMessage> held;
    // Standard error as it was, while descriptor 2 writes into the memory file.
    int savedStderr = -1;
    int heldStderr = -1;
    struct sigaction abortBefore {};
};
DisplayStart g_start;
// What an abort during the start says: kept ready, since the abort handler may not build it.
char g_abortText[4096];
size_t g_abortTextSize = 0;

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsWindowManagerNotice(type, message) || IsRuntimeFolderNotice(type, message))
        return;
    if (g_next) {
        g_next(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void RestoreStderr() {
    if (g_start.savedStderr < 0)
        return;
    ::dup2(g_start.savedStderr, STDERR_FILENO);
    ::close(g_start.savedStderr);
    g_start.savedStderr = -1;
}

std::string FailureText(const QString& platformWithoutScreen) {
    if (!g_start.insteadText.empty())
        return g_start.insteadText + "\n";
    return DisplayFailureLine(g_start.held, CurrentDisplayVariables(), platformWithoutScreen)
               .toLocal8Bit()
               .toStdString() +
           "\n";
}

// The platform did not start: its one line (or what is said instead), and the end. Nothing of
// the program has started yet: no handler and no destructor has anything to do.
[[noreturn]] void FailStart(const QString& platformWithoutScreen) {
    const std::string text = FailureText(platformWithoutScreen);
    RestoreStderr();
    WriteAll(STDERR_FILENO, text.data(), text.size());
    std::_Exit(g_start.insteadText.empty() ? g_start.exitCode : g_start.insteadCode);
}

void PrepareAbortText() {
    const std::string text = FailureText(QString());
    g_abortTextSize = std::min(text.size(), sizeof g_abortText);
    std::memcpy(g_abortText, text.data(), g_abortTextSize);
}

// A platform plugin that gives up by aborting (or whose library does) ends the start like a
// fatal message; only calls that are safe in a signal handler.
void OnAbort(int) {
    if (g_start.savedStderr >= 0)
        ::dup2(g_start.savedStderr, STDERR_FILENO);
    WriteAll(STDERR_FILENO, g_abortText, g_abortTextSize);
    ::_exit(g_start.insteadText.empty() ? g_start.exitCode : g_start.insteadCode);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_start.held.push_back(
        {type, context.category ? QByteArray(context.category) : QByteArray(), message});
    if (type == QtFatalMsg)
        FailStart(QString());
    PrepareAbortText();
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

// The text between the first pair of double quotes.
QString FirstQuoted(const QString& text) {
    const qsizetype open = text.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'"', open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

QString WaylandReason(const QString& message, const DisplayVariables& variables) {
    // The Wayland library's own default when WAYLAND_DISPLAY is not set.
    const QString name =
        variables.waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : variables.waylandDisplay;
    QString why;
    // A name that is no path is a socket in the runtime folder.
    if (!name.startsWith(u'/') && !variables.runtimeFolder.startsWith(u'/'))
        why = QStringLiteral("XDG_RUNTIME_DIR, the folder of its socket, is ") +
              (variables.runtimeFolder.isEmpty() ? QStringLiteral("not set")
                                                 : QStringLiteral("no absolute path"));
    else if (message.endsWith(u')') && message.contains(u'('))
        why = message.mid(message.lastIndexOf(u'(') + 1).chopped(1);
    return QStringLiteral("could not connect to Wayland display ") + name +
           (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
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

void BeginDisplayStart(int exitCode) {
    if (g_start.running)
        return;
    g_start.running = true;
    g_start.exitCode = exitCode;
    g_start.held.clear();
    PrepareAbortText();
    // The Wayland library writes to descriptor 2 itself, past Qt's messages: standard error
    // goes into a memory file until the platform has started.
    const int memory = ::memfd_create("trovmanager-stderr", MFD_CLOEXEC);
    const int saved = memory < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0 && ::dup2(memory, STDERR_FILENO) >= 0) {
        g_start.savedStderr = saved;
        g_start.heldStderr = memory;
    } else {
        if (saved >= 0)
            ::close(saved);
        if (memory >= 0)
            ::close(memory);
    }
    struct sigaction onAbort {};
    onAbort.sa_handler = &OnAbort;
    sigemptyset(&onAbort.sa_mask);
    ::sigaction(SIGABRT, &onAbort, &g_start.abortBefore);
    g_start.handlerBefore = qInstallMessageHandler(&HoldMessage);
}

void SayInsteadOfDisplayFailure(int exitCode, const std::string& text) {
    g_start.insteadCode = exitCode;
    g_start.insteadText = text;
    if (g_start.running)
        PrepareAbortText();
}

void FinishDisplayStart(bool hasScreen, const QString& platformName) {
    if (!g_start.running)
        return;
    if (!hasScreen)
        FailStart(platformName);
    g_start.running = false;
    qInstallMessageHandler(g_start.handlerBefore);
    ::sigaction(SIGABRT, &g_start.abortBefore, nullptr);
    RestoreStderr();
    // What was written straight to standard error, then what Qt said, each as it was said.
    if (g_start.heldStderr >= 0) {
        char buffer[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(g_start.heldStderr, buffer, sizeof buffer, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
            offset += n;
        }
        ::close(g_start.heldStderr);
        g_start.heldStderr = -1;
    }
    const std::vector<PlatformMessage> held = std::move(g_start.held);
    g_start.held.clear();
    for (const PlatformMessage& message : held) {
        const QMessageLogContext context(
            nullptr, 0, nullptr,
            message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

DisplayVariables CurrentDisplayVariables() {
    return {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_RUNTIME_DIR")};
}

QString DisplayFailureLine(const std::vector<PlatformMessage>& said,
                           const DisplayVariables& variables,
                           const QString& platformWithoutScreen) {
    // How Qt's X11 platform names the display it could not reach.
    const QLatin1StringView kX11Failure("could not connect to display ");
    // The platforms asked for, in the order Qt tries them ("wayland;xcb"), without their options.
    QStringList asked;
    for (const QString& entry : variables.platform.split(u';', Qt::SkipEmptyParts))
        asked << entry.section(u':', 0, 0);
    QStringList reasons;
    QString x11WithoutName;
    QString unknown;
    // What the platform being tried said that no rule below knows: the first of it explains.
    QString detail;
    bool reasonGiven = false;
    const auto give = [&](const QString& reason) {
        reasons << reason;
        reasonGiven = true;
    };
    for (const PlatformMessage& m : said) {
        const QString& text = m.text;
        if (m.type == QtFatalMsg) {
            if (text.contains(QLatin1StringView("no Qt platform plugin could be initialized")))
                continue;
            const QString platform = asked.isEmpty() ? QString() : asked.front();
            give((platform.isEmpty() ? QStringLiteral("the display platform")
                                     : QStringLiteral("the display platform ") + Quoted(platform)) +
                 QStringLiteral(" could not start: ") + text.section(u'\n', 0, 0).trimmed());
        } else if (text.startsWith(kX11Failure)) {
            const QString name = text.mid(kX11Failure.size()).trimmed();
            if (name.isEmpty())
                x11WithoutName = QStringLiteral("no X11 display is named: DISPLAY is not set");
            else
                give(QStringLiteral("could not connect to display ") + name);
        } else if (text.startsWith(QLatin1StringView("Failed to create wl_display"))) {
            give(WaylandReason(text, variables));
        } else if (text.startsWith(QLatin1StringView("Could not find the Qt platform plugin"))) {
            const QString name = FirstQuoted(text);
            give(QStringLiteral("Qt has no display platform ") + Quoted(name));
            unknown = name;
            asked.removeAll(name);
            detail.clear();
            reasonGiven = false;
        } else if (text.startsWith(QLatin1StringView("Could not load the Qt platform plugin"))) {
            // The end of one platform's attempt.
            const QString name = FirstQuoted(text);
            if (!reasonGiven && !(name == QLatin1StringView("xcb") && !x11WithoutName.isEmpty()))
                reasons << QStringLiteral("the display platform ") + Quoted(name) +
                               QStringLiteral(" could not start") +
                               (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
            asked.removeAll(name);
            detail.clear();
            reasonGiven = false;
        } else if (m.type != QtDebugMsg && detail.isEmpty() &&
                   !IsRuntimeFolderNotice(m.type, text) && !IsWindowManagerNotice(m.type, text)) {
            detail = text.section(u'\n', 0, 0).trimmed();
        }
    }
    if (!platformWithoutScreen.isEmpty())
        reasons << QStringLiteral("the display platform ") + Quoted(platformWithoutScreen) +
                       QStringLiteral(" found no screen") +
                       (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    // An X11 display without a name is the reason only where nothing else was tried: with a
    // Wayland display named, Qt tries X11 only after it.
    if (reasons.isEmpty() && !x11WithoutName.isEmpty())
        reasons << x11WithoutName;
    if (reasons.isEmpty())
        reasons << QStringLiteral("Qt could not start a display platform");
    // A platform named that Qt does not have: say which it has.
    if (!said.empty() && said.back().type == QtFatalMsg && !unknown.isEmpty()) {
        const QString& fatal = said.back().text;
        const QLatin1StringView available("Available platform plugins are: ");
        const qsizetype at = fatal.indexOf(available);
        QString names = at < 0 ? QString() : fatal.mid(at + available.size()).trimmed();
        if (names.endsWith(u'.'))
            names.chop(1);
        if (!names.isEmpty())
            reasons << QStringLiteral("it has ") + names;
    }
    return QStringLiteral("no display: %1 (DISPLAY=%2, WAYLAND_DISPLAY=%3, QT_QPA_PLATFORM=%4)")
        .arg(reasons.join(QLatin1StringView("; ")), variables.display, variables.waylandDisplay,
             variables.platform);
}
