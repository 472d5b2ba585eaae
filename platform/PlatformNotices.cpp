#include "platform/PlatformNotices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLatin1StringView>
#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/TerminalColumns.h"
#include "platform/WaylandProbe.h"

namespace {

QtMessageHandler g_next = nullptr;

// The display platform's start.
struct DisplayStart {
    bool begun = false;
    bool running = false;
    int exitCode = 1;
    // Said instead of the display's failure, with its own code, when not empty.
    std::string insteadText;
    int insteadCode = 1;
    QtMessageHandler handlerBefore = nullptr;
    QLoggingCategory::CategoryFilter filterBefore = nullptr;
    // Whether Qt's platform loading category was to say its debug messages anyway.
    bool pluginDebugWanted = false;
    std::vector<PlatformMessage> held;
    // How much had been written straight to standard error when each message came.
    std::vector<off_t> writtenAt;
    // The platform Qt is starting now, as it says.
    QString trying;
    // The display variables as the user set them, before the start chose for Qt.
    DisplayVariables variables;
    // What the program found wrong with the Wayland display itself, when it did.
    QStringList waylandFound;
    // The Wayland display's socket, where one is named.
    std::string waylandSocket;
    // QT_QPA_PLATFORM as the user set it, while the start gives Qt a list without Wayland.
    bool platformChanged = false;
    bool platformWasSet = false;
    QByteArray platformBefore;
    // Standard error as it was, while descriptor 2 writes into the memory file.
    int savedStderr = -1;
    int heldStderr = -1;
    struct sigaction abortBefore = {};
};
DisplayStart g_start;
// The platform's own threads (an X11 event reader) may speak while the start goes on.
std::recursive_mutex g_holding;
// What an abort during the start says: kept ready, since the abort handler may not build it.
char g_abortText[4096];
size_t g_abortTextSize = 0;
// Only one way out says its line: a fatal message, an abort, or a display that did not answer.
std::atomic_flag g_ending = ATOMIC_FLAG_INIT;

// Ends the start when the display has said nothing for kDisplayAnswerSeconds. A thread of its own,
// since the program's own thread waits inside the display library.
struct Watchdog {
    std::mutex mutex;
    std::condition_variable disarm;
    bool disarmed = false;
    std::thread thread;
    // What it says and ends with then, kept ready by the program's thread as the start goes on.
    std::string text;
    int exitCode = 1;
    int fd = STDERR_FILENO;
};
Watchdog g_watchdog;

const char kPluginCategory[] = "qt.qpa.plugin";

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

// The line as one line whatever the names in it hold.
QString OneLine(const QString& line) {
    return QString::fromStdString(EscapedControlCharacters(line.toStdString()));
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

bool ClaimTheEnd() {
    return !g_ending.test_and_set();
}

// Another way out is saying its line and ending the process: wait for that.
[[noreturn]] void AwaitTheEnd() {
    for (;;)
        ::pause();
}

// What Qt's Wayland platform says as it ends the process when its display is lost.
const QLatin1StringView kWaylandBroke("The Wayland connection broke");
const QLatin1StringView kWaylandFailed("The Wayland connection experienced a fatal error: ");

bool IsWaylandConnectionLoss(const QString& message) {
    return message.startsWith(kWaylandBroke) || message.startsWith(kWaylandFailed);
}

// Qt's Wayland platform ends the process with 1 right after it says that it lost its display,
// whenever that is: Qt's start may return before it notices a display that hung up during it.
// The program ends instead, with its own code (for a batch run, 1 would be its success) and the
// line that names the display.
[[noreturn]] void EndForTheLostDisplay(QtMsgType type, const QString& message) {
    const std::string line =
        DisplayFailureLine({PlatformMessage(type, QByteArray(), message)},
                           g_start.begun ? g_start.variables : CurrentDisplayVariables())
            .toLocal8Bit()
            .toStdString() +
        "\n";
    if (!ClaimTheEnd())
        AwaitTheEnd();
    WriteAll(STDERR_FILENO, line.data(), line.size());
    std::_Exit(g_start.exitCode);
}

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsWindowManagerNotice(type, message) || IsRuntimeFolderNotice(type, message))
        return;
    if (IsWaylandConnectionLoss(message))
        EndForTheLostDisplay(type, message);
    if (g_next) {
        g_next(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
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
    return DisplayFailureLine(g_start.held, g_start.variables, platformWithoutScreen,
                              g_start.waylandFound)
               .toLocal8Bit()
               .toStdString() +
           "\n";
}

// The platform did not start: its one line (or what is said instead), and the end. Nothing of
// the program has started yet: no handler and no destructor has anything to do.
[[noreturn]] void FailStart(const QString& platformWithoutScreen) {
    const std::string text = FailureText(platformWithoutScreen);
    if (!ClaimTheEnd())
        AwaitTheEnd();
    RestoreStderr();
    WriteAll(STDERR_FILENO, text.data(), text.size());
    std::_Exit(g_start.insteadText.empty() ? g_start.exitCode : g_start.insteadCode);
}

void PrepareAbortText() {
    const std::string text = FailureText(QString());
    g_abortTextSize = std::min(text.size(), sizeof g_abortText);
    std::memcpy(g_abortText, text.data(), g_abortTextSize);
    std::string hang =
        g_start.insteadText.empty()
            ? DisplayHangLine(g_start.trying, g_start.variables).toLocal8Bit().toStdString() + "\n"
            : text;
    const std::lock_guard<std::mutex> lock(g_watchdog.mutex);
    g_watchdog.text = std::move(hang);
    g_watchdog.exitCode = g_start.insteadText.empty() ? g_start.exitCode : g_start.insteadCode;
    // Descriptor 2 writes into the memory file until the start has finished.
    g_watchdog.fd = g_start.savedStderr >= 0 ? g_start.savedStderr : STDERR_FILENO;
}

// What the program's threads other than the calling one have done so far: how often they
// stopped to wait or were stopped, and their processor time.
struct Activity {
    long switches = 0;
    long long microseconds = 0;
};

long long Microseconds(const timeval& time) {
    return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_usec;
}

Activity OtherThreadsActivity() {
    rusage process{};
    rusage own{};
    if (::getrusage(RUSAGE_SELF, &process) != 0 || ::getrusage(RUSAGE_THREAD, &own) != 0)
        return {};
    return {process.ru_nvcsw + process.ru_nivcsw - own.ru_nvcsw - own.ru_nivcsw,
            Microseconds(process.ru_utime) + Microseconds(process.ru_stime) -
                Microseconds(own.ru_utime) - Microseconds(own.ru_stime)};
}

// A display that answers wakes the thread that waits for it: a start whose threads have all
// stood still for the bound has heard nothing from its display in that time, however long the
// start has taken so far. Over a slow link every answer comes late, and each one counts.
void WatchTheStart() {
    // Below this, a difference in processor time is the two readings' own, not work done.
    constexpr long long kReadingNoise = 2000;
    constexpr auto kLook = std::chrono::milliseconds(250);
    std::unique_lock<std::mutex> lock(g_watchdog.mutex);
    Activity seen = OtherThreadsActivity();
    auto stillSince = std::chrono::steady_clock::now();
    for (;;) {
        if (g_watchdog.disarm.wait_for(lock, kLook, [] { return g_watchdog.disarmed; }))
            return;
        const Activity now = OtherThreadsActivity();
        if (now.switches != seen.switches || now.microseconds - seen.microseconds > kReadingNoise) {
            seen = now;
            stillSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stillSince >=
                   std::chrono::seconds(kDisplayAnswerSeconds)) {
            break;
        }
    }
    if (!ClaimTheEnd())
        return;
    WriteAll(g_watchdog.fd, g_watchdog.text.data(), g_watchdog.text.size());
    ::_exit(g_watchdog.exitCode);
}

void DisarmWatchdog() {
    if (!g_watchdog.thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(g_watchdog.mutex);
        g_watchdog.disarmed = true;
    }
    g_watchdog.disarm.notify_all();
    g_watchdog.thread.join();
}

// Qt names the platform it starts only in a debug message of its platform loading category:
// that message is wanted while the platform starts.
void HearPlatformLoading(QLoggingCategory* category) {
    if (g_start.filterBefore)
        g_start.filterBefore(category);
    if (std::strcmp(category->categoryName(), kPluginCategory) == 0) {
        g_start.pluginDebugWanted = category->isDebugEnabled();
        category->setEnabled(QtDebugMsg, true);
    }
}

bool IsPlatformLoadingDebug(const PlatformMessage& message) {
    return message.type == QtDebugMsg && message.category == kPluginCategory;
}

// Whether a message is Qt's word that it tries the platform it names next.
bool BeginsAnAttempt(const PlatformMessage& message) {
    return IsPlatformLoadingDebug(message) &&
           message.text.startsWith(QLatin1StringView("Attempting to load Qt platform plugin"));
}

// How much has been written straight to standard error so far.
off_t WrittenSoFar() {
    if (g_start.heldStderr < 0)
        return 0;
    struct stat status = {};
    return ::fstat(g_start.heldStderr, &status) == 0 ? status.st_size : 0;
}

// Copies [from, to) of what was written straight to standard error to fd.
void PassOnWritten(off_t from, off_t to, int fd) {
    char buffer[4096];
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<off_t>(to - from, sizeof buffer));
        const ssize_t n = ::pread(g_start.heldStderr, buffer, want, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        WriteAll(fd, buffer, static_cast<size_t>(n));
        from += n;
    }
}

// The start of what was written straight to standard error in [from, to): enough for a reason.
QByteArray WrittenBetween(off_t from, off_t to) {
    QByteArray text(static_cast<qsizetype>(std::min<off_t>(std::max<off_t>(to - from, 0), 4096)),
                    Qt::Uninitialized);
    qsizetype have = 0;
    while (have < text.size()) {
        const ssize_t n = ::pread(g_start.heldStderr, text.data() + have,
                                  static_cast<size_t>(text.size() - have), from + have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += n;
    }
    text.truncate(have);
    return text;
}

// Whether a message ends one platform's attempt, as Qt goes on to the next.
bool EndsAnAttempt(const PlatformMessage& message) {
    return message.text.startsWith(QLatin1StringView("Could not load the Qt platform plugin"));
}

// A platform plugin that gives up by aborting (or whose library does) ends the start like a
// fatal message; only calls that are safe in a signal handler.
void OnAbort(int) {
    if (!ClaimTheEnd())
        AwaitTheEnd();
    if (g_start.savedStderr >= 0)
        ::dup2(g_start.savedStderr, STDERR_FILENO);
    WriteAll(STDERR_FILENO, g_abortText, g_abortTextSize);
    ::_exit(g_start.insteadText.empty() ? g_start.exitCode : g_start.insteadCode);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::lock_guard<std::recursive_mutex> lock(g_holding);
    const off_t written = WrittenSoFar();
    const off_t writtenBefore = g_start.writtenAt.empty() ? 0 : g_start.writtenAt.back();
    g_start.held.push_back({type, context.category ? QByteArray(context.category) : QByteArray(),
                            message, WrittenBetween(writtenBefore, written)});
    g_start.writtenAt.push_back(written);
    if (BeginsAnAttempt(g_start.held.back()))
        g_start.trying = FirstQuoted(message);
    // Qt's Wayland platform ends the process right after saying that its display is lost.
    if (type == QtFatalMsg || IsWaylandConnectionLoss(message))
        FailStart(QString());
    PrepareAbortText();
}

// The Wayland display a platform connects to: the Wayland library's own default when
// WAYLAND_DISPLAY is not set.
QString WaylandDisplayName(const DisplayVariables& variables) {
    return variables.waylandDisplay.isEmpty() ? QStringLiteral("wayland-0")
                                              : variables.waylandDisplay;
}

QString WaylandHungUp(const DisplayVariables& variables) {
    return QStringLiteral("the Wayland display ") + WaylandDisplayName(variables) +
           QStringLiteral(" closed the connection");
}

QString WaylandFailed(const DisplayVariables& variables, const QString& why) {
    return QStringLiteral("the Wayland display ") + WaylandDisplayName(variables) +
           QStringLiteral(" failed: ") + why;
}

bool IsWaylandPlatform(const QString& entry) {
    return entry.section(u':', 0, 0).startsWith(QLatin1StringView("wayland"));
}

// The platforms Qt tries, in its order: those the user listed, or with none listed, Wayland
// first where WAYLAND_DISPLAY is set (empty or not) or the session is a Wayland one, then X11.
QStringList PlatformsQtTries(const DisplayVariables& variables) {
    if (!variables.platform.isEmpty())
        return variables.platform.split(u';', Qt::SkipEmptyParts);
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1StringView("wayland"))
        return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    return {QStringLiteral("xcb")};
}

// Where Qt would begin with a Wayland display that hangs up or does not speak Wayland, Qt is
// given the platforms listed after it, or, with none, the start ends naming the display. The
// exchange is watched like the rest of the start: a display that never answers ends it in time.
void PassOverABrokenWaylandDisplay() {
    const QStringList platforms = PlatformsQtTries(g_start.variables);
    // A socket handed down by the compositor can be used once only: Qt's. An empty name names
    // no socket at all.
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET") ||
        (display.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")))
        return;
    g_start.waylandSocket =
        WaylandSocketPath(display.toStdString(), qgetenv("XDG_RUNTIME_DIR").toStdString());
    if (platforms.isEmpty() || !IsWaylandPlatform(platforms.front()))
        return;
    g_start.trying = platforms.front().section(u':', 0, 0);
    PrepareAbortText();
    const WaylandProbe probe = ProbeWaylandDisplay(g_start.waylandSocket);
    g_start.trying.clear();
    const QString reason = WaylandProbeReason(probe, g_start.variables);
    if (!reason.isEmpty()) {
        g_start.waylandFound << reason;
        QStringList rest;
        for (const QString& platform : platforms)
            if (!IsWaylandPlatform(platform))
                rest << platform;
        if (rest.isEmpty())
            FailStart(QString());
        g_start.platformChanged = true;
        g_start.platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        g_start.platformBefore = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", rest.join(u';').toLocal8Bit());
    }
    PrepareAbortText();
}

// Whether the display at socket hung up the connection Qt made to it. Qt's Wayland platform
// returns from a start during which its display hung up with a placeholder screen, and says
// that the display is gone only later; the connection tells at once.
bool WaylandDisplayHungUpOnQt(const std::string& socket) {
    if (socket.empty())
        return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        struct stat status = {};
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sun_family != AF_UNIX || size <= offsetof(sockaddr_un, sun_path) ||
            ::strncmp(peer.sun_path, socket.c_str(), sizeof peer.sun_path) != 0)
            continue;
        pollfd connection{fd, POLLRDHUP, 0};
        if (::poll(&connection, 1, 0) == 1 &&
            (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return true;
    }
    return false;
}

QString WaylandReason(const QString& message, const DisplayVariables& variables) {
    const QString name = WaylandDisplayName(variables);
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

// Why the X server refused the connection, as the X library wrote it while Qt tried the display
// ("Authorization required, but no authorization protocol specified"): what the user has to put
// right. In one line, and not longer than a line's worth of it.
QString ServerRefusal(const QByteArray& written) {
    QStringList lines;
    for (const QByteArray& line : written.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).simplified();
        if (!text.isEmpty())
            lines << text;
    }
    QString reason = lines.join(QLatin1StringView("; "));
    constexpr qsizetype kLongest = 200;
    if (reason.size() > kLongest)
        reason = reason.left(kLongest) + QStringLiteral("...");
    return reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
}

// Qt's advice, on its way through the Wayland shells, to prefer a newer one: no reason for a
// failed start.
bool IsShellAdvice(QtMsgType type, const QString& message) {
    return type == QtWarningMsg &&
           message.contains(QLatin1StringView("is a deprecated shell extension, prefer using"));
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
    g_start.begun = true;
    g_start.running = true;
    g_start.exitCode = exitCode;
    g_start.held.clear();
    g_start.writtenAt.clear();
    g_start.trying.clear();
    g_start.variables = CurrentDisplayVariables();
    g_start.waylandFound.clear();
    g_start.waylandSocket.clear();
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
    struct sigaction onAbort = {};
    onAbort.sa_handler = &OnAbort;
    sigemptyset(&onAbort.sa_mask);
    ::sigaction(SIGABRT, &onAbort, &g_start.abortBefore);
    PrepareAbortText();
    g_watchdog.disarmed = false;
    try {
        g_watchdog.thread = std::thread(&WatchTheStart);
    } catch (const std::system_error&) {
        // No thread to spare: the start goes on unwatched, as it would have anyway.
    }
    PassOverABrokenWaylandDisplay();
    g_start.handlerBefore = qInstallMessageHandler(&HoldMessage);
    g_start.filterBefore = QLoggingCategory::installFilter(&HearPlatformLoading);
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
    {
        // The platform's own threads may still be saying what they hold.
        const std::lock_guard<std::recursive_mutex> lock(g_holding);
        if (!hasScreen)
            FailStart(platformName);
        if (IsWaylandPlatform(platformName) && WaylandDisplayHungUpOnQt(g_start.waylandSocket)) {
            g_start.waylandFound << WaylandHungUp(g_start.variables);
            FailStart(QString());
        }
    }
    DisarmWatchdog();
    g_start.running = false;
    if (g_start.platformChanged) {
        // What the program starts later sees the user's own choice.
        if (g_start.platformWasSet)
            qputenv("QT_QPA_PLATFORM", g_start.platformBefore);
        else
            qunsetenv("QT_QPA_PLATFORM");
        g_start.platformChanged = false;
    }
    QLoggingCategory::installFilter(g_start.filterBefore);
    std::vector<PlatformMessage> held;
    std::vector<off_t> writtenAt;
    {
        const std::lock_guard<std::recursive_mutex> lock(g_holding);
        qInstallMessageHandler(g_start.handlerBefore);
        ::sigaction(SIGABRT, &g_start.abortBefore, nullptr);
        RestoreStderr();
        held.swap(g_start.held);
        writtenAt.swap(g_start.writtenAt);
    }
    // What the platforms that gave way said goes with them; the rest is passed on in the order
    // it was said, what was written straight to standard error among Qt's messages.
    size_t first = 0;
    for (size_t i = 0; i < held.size(); ++i)
        if (EndsAnAttempt(held[i]))
            first = i + 1;
    off_t passed = first > 0 ? writtenAt[first - 1] : 0;
    for (size_t i = first; i < held.size(); ++i) {
        PassOnWritten(passed, writtenAt[i], STDERR_FILENO);
        passed = writtenAt[i];
        const PlatformMessage& message = held[i];
        if (IsPlatformLoadingDebug(message) && !g_start.pluginDebugWanted)
            continue;
        const QMessageLogContext context(
            nullptr, 0, nullptr,
            message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    PassOnWritten(passed, WrittenSoFar(), STDERR_FILENO);
    if (g_start.heldStderr >= 0) {
        ::close(g_start.heldStderr);
        g_start.heldStderr = -1;
    }
}

QString DisplayHangLine(const QString& platform, const DisplayVariables& variables) {
    QString what;
    if (platform.startsWith(QLatin1StringView("wayland")))
        what = QStringLiteral("the Wayland display ") + WaylandDisplayName(variables) +
               QStringLiteral(" took the connection but did not answer");
    else if (platform == QLatin1StringView("xcb"))
        what = QStringLiteral("the X11 display ") + variables.display +
               QStringLiteral(" took the connection but did not answer");
    else if (!platform.isEmpty())
        what = QStringLiteral("the display platform ") + Quoted(platform) +
               QStringLiteral(" did not start");
    else
        what = QStringLiteral("Qt's display platform did not start");
    return OneLine(QStringLiteral("no display: %1 within %2 s (DISPLAY=%3, WAYLAND_DISPLAY=%4, "
                                  "QT_QPA_PLATFORM=%5)")
                       .arg(what, QString::number(kDisplayAnswerSeconds), variables.display,
                            variables.waylandDisplay, variables.platform));
}

QString WaylandProbeReason(const WaylandProbe& probe, const DisplayVariables& variables) {
    switch (probe.answer) {
        case WaylandAnswer::kAnswered:
        case WaylandAnswer::kNotReached:
            return {};
        case WaylandAnswer::kHungUp:
            return WaylandHungUp(variables);
        case WaylandAnswer::kNotWayland:
            return WaylandFailed(variables, QStringLiteral("its answer is not Wayland"));
        case WaylandAnswer::kRefused:
            return WaylandFailed(
                variables,
                QStringLiteral("it refused the connection") +
                    (probe.detail.empty() ? QString()
                                          : QStringLiteral(": ") +
                                                QString::fromLocal8Bit(probe.detail).simplified()));
    }
    return {};
}

DisplayVariables CurrentDisplayVariables() {
    return {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_RUNTIME_DIR")};
}

QString DisplayFailureLine(const std::vector<PlatformMessage>& said,
                           const DisplayVariables& variables, const QString& platformWithoutScreen,
                           const QStringList& waylandFound) {
    // How Qt's X11 platform names the display it could not reach.
    const QLatin1StringView kX11Failure("could not connect to display ");
    // The platforms asked for, in the order Qt tries them ("wayland;xcb"), without their options.
    QStringList asked;
    for (const QString& entry : variables.platform.split(u';', Qt::SkipEmptyParts))
        if (waylandFound.isEmpty() || !IsWaylandPlatform(entry))
            asked << entry.section(u':', 0, 0);
    QStringList reasons = waylandFound;
    // What was written straight to standard error since Qt began to try its current platform.
    QByteArray writtenInAttempt;
    bool attemptNamed = false;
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
        if (BeginsAnAttempt(m)) {
            writtenInAttempt.clear();
            attemptNamed = true;
            continue;
        }
        if (attemptNamed)
            writtenInAttempt += m.writtenBefore;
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
                give(QStringLiteral("could not connect to display ") + name +
                     ServerRefusal(writtenInAttempt));
        } else if (text.startsWith(QLatin1StringView("Failed to create wl_display"))) {
            give(WaylandReason(text, variables));
        } else if (text.startsWith(kWaylandBroke)) {
            give(WaylandHungUp(variables));
        } else if (text.startsWith(kWaylandFailed)) {
            give(WaylandFailed(variables, text.mid(kWaylandFailed.size()).trimmed()));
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
                   !IsRuntimeFolderNotice(m.type, text) && !IsWindowManagerNotice(m.type, text) &&
                   !IsShellAdvice(m.type, text)) {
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
    // The program and Qt may both have found the Wayland display gone.
    reasons.removeDuplicates();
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
    return OneLine(
        QStringLiteral("no display: %1 (DISPLAY=%2, WAYLAND_DISPLAY=%3, QT_QPA_PLATFORM=%4)")
            .arg(reasons.join(QLatin1StringView("; ")), variables.display, variables.waylandDisplay,
                 variables.platform));
}
