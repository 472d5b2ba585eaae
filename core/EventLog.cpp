#include "core/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/ProgramConstants.h"
#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"

namespace {

std::mutex g_mutex;
EventLog::Effects g_effects;
std::string g_logPath = "Events.log";
std::FILE* g_log = nullptr;
// Whether the log path's failure to open or to be written has been said.
bool g_unavailableSaid = false;
// How the log ends as far as this run has seen, for a log it may write but not read.
enum class LogEnd { kUnknown, kEnded, kCut };
LogEnd g_logEnd = LogEnd::kUnknown;
std::function<void(const std::string&)> g_unavailableListener;

constexpr uint32_t kSuspendText = 9291;
constexpr uint32_t kWarningText = 9292;
constexpr uint32_t kErrorText = 9293;

EventLog::Effects CurrentEffects() {
    std::lock_guard lock(g_mutex);
    return g_effects;
}

std::string_view SeverityName(int severity) {
    if (severity < 1 || severity > 7)
        return kSeverityNames[0];
    return kSeverityNames[static_cast<size_t>(severity)];
}

// The message on one line: newlines become blanks, then white space is trimmed at both ends.
std::string OneLine(std::string message) {
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    const char* space = " \t\r\n\v\f";
    const size_t first = message.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return message.substr(first, message.find_last_not_of(space) - first + 1);
}

// The log's name is the program's own, not one the user chose: a link planted under that name
// must not send the lines into another file (or make one), so only a regular file that is
// itself the log is opened; anything else leaves the event unlogged, and *why says what it is.
//
// A log that ends inside a line (a full disk cut the last write, in this run or an earlier one)
// is ended first, so the next event starts a line of its own; *cut says so. How a log that may
// be written but not read ends is known only from this run's own writes to it: one it has not
// written yet is taken as cut when it holds anything, since an earlier run may have left it so.
std::FILE* OpenLog(const std::string& path, bool* cut, std::string* why) {
    constexpr int kFlags = O_APPEND | O_CREAT | O_NOFOLLOW;
    int fd = OpenRegularFile(path, O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES)
        fd = OpenRegularFile(path, O_WRONLY | kFlags);
    if (fd < 0) {
        const int error = errno;
        struct stat st = {};
        *why = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                   ? "a symbolic link, which the log does not follow"
                   : OpenErrorText(error);
        errno = error;
        return nullptr;
    }
    *cut = false;
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1)
            *cut = last != '\n';
        else
            *cut = g_logEnd != LogEnd::kEnded;
    }
    std::FILE* log = ::fdopen(fd, "a");
    if (!log)
        ::close(fd);
    return log;
}

// The log file's size; -1 when it cannot be told.
off_t LogSize(std::FILE* log) {
    struct stat st = {};
    return ::fstat(::fileno(log), &st) == 0 ? st.st_size : -1;
}

// How the log ends after a write of text that failed, from the part of it that reached the file
// (the file's size before and after), when no one else wrote to the file meanwhile. wasCut: the
// log ended inside a line before.
LogEnd EndAfterFailedWrite(const std::string& text, off_t before, off_t after, bool wasCut) {
    const off_t reached = before < 0 || after < 0 ? -1 : after - before;
    if (reached < 0 || reached > static_cast<off_t>(text.size()))
        return LogEnd::kUnknown;
    if (reached == 0)
        return wasCut ? LogEnd::kCut : LogEnd::kEnded;
    return text[static_cast<size_t>(reached) - 1] == '\n' ? LogEnd::kEnded : LogEnd::kCut;
}

// The line that says the log cannot be opened or written (what), with its full name: a desktop
// start keeps it in the data folder, any other in whatever folder the program was started in.
std::string UnavailableText(const std::string& path, const char* what, const std::string& why) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return "Error: the event log '" + (ec ? path : full.lexically_normal().string()) +
           "' could not be " + what + " (" + why + "); events are not logged until it can be.";
}

}  // namespace

void EventLog::SetEffects(Effects effects) {
    std::lock_guard lock(g_mutex);
    g_effects = std::move(effects);
}

void EventLog::SetLogPath(std::string path) {
    std::lock_guard lock(g_mutex);
    if (g_log)
        std::fclose(g_log);
    g_log = nullptr;
    g_logPath = std::move(path);
    g_unavailableSaid = false;
    g_logEnd = LogEnd::kUnknown;
}

void EventLog::SetUnavailableListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(g_mutex);
    g_unavailableListener = std::move(listener);
}

void EventLog::WriteFormatted(int severity, std::string text) {
    if (text.size() < 9)
        text += ' ';
    else
        text.insert(9, 1, ' ');
    Write(severity, text);
}

void EventLog::Write(int severity, const std::string& message) {
    const Effects effects = CurrentEffects();
    m_severity = severity;
    m_message = message;
    m_time = static_cast<int64_t>(effects.clock ? effects.clock() : std::time(nullptr));

    bool endProcess = false;
    switch (severity) {
        case kWarning: {
            const std::string text = VekFormatString(kWarningText, message);
            // Before the main frame exists there is no status bar; the box still shows.
            if (effects.statusText)
                effects.statusText(text);
            if (effects.asteriskSound)
                effects.asteriskSound();
            ShowMessageBox(text, kMbIconExclamation);
            break;
        }
        case kError:
            ShowMessageBox(VekFormatString(kErrorText, message), kMbIconExclamation);
            endProcess = true;
            break;
        case kSuspend:
            endProcess =
                ShowMessageBox(VekFormatString(kSuspendText, message), kMbOkCancel) != kIdOk;
            break;
        default:
            break;
    }

    std::string line = std::string(SeverityName(severity)) + ":";
    if (line.size() < 13)
        line.resize(13, ' ');
    std::tm tm{};
    const time_t t = static_cast<time_t>(m_time);
    char stamp[128];
    size_t n = 0;
    if (localtime_r(&t, &tm))
        n = std::strftime(stamp, sizeof stamp, "%a %m/%d/%y  %H:%M:%S    ", &tm);
    line.append(stamp, n);
    line += OneLine(message);
    line += '\n';

    std::string unavailable;
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(g_mutex);
        bool cut = false;
        if (!g_log) {
            std::string why;
            g_log = OpenLog(g_logPath, &cut, &why);
            if (!g_log && !g_unavailableSaid) {
                g_unavailableSaid = true;
                unavailable = UnavailableText(g_logPath, "opened", why);
                listener = g_unavailableListener;
            }
        }
        if (g_log) {
            // A full disk opens the log and then takes none of its lines: said like a log that
            // cannot be opened.
            errno = 0;
            const std::string text = cut ? "\n" + line : line;
            const off_t before = LogSize(g_log);
            const bool written = std::fwrite(text.data(), 1, text.size(), g_log) == text.size() &&
                                 std::fflush(g_log) == 0 && !std::ferror(g_log);
            g_logEnd = LogEnd::kEnded;
            if (!written) {
                const int error = errno ? errno : EIO;
                g_logEnd = EndAfterFailedWrite(text, before, LogSize(g_log), cut);
                if (!g_unavailableSaid) {
                    g_unavailableSaid = true;
                    unavailable = UnavailableText(g_logPath, "written", std::strerror(error));
                    listener = g_unavailableListener;
                }
                // Try the file afresh at the next event.
                std::fclose(g_log);
                g_log = nullptr;
            }
        }
    }

    // Said once, outside the lock: the listener writes a file of its own.
    if (!unavailable.empty()) {
        std::fprintf(stderr, "%s\n", unavailable.c_str());
        std::fflush(stderr);
        if (listener)
            listener(unavailable);
    }

    if (endProcess) {
        if (effects.exitProcess)
            effects.exitProcess(1);
        else
            std::exit(1);
    }
}
