#pragma once
// The event log: one line per event appended to "Events.log"; a warning also goes to the status
// bar with the asterisk sound and a message box, an error shows a box and ends the program, a
// suspend asks whether to go on. The effects that belong to the user interface are installed by
// it (SetEffects), so the log itself needs none.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "core/VekFormatMessage.h"
#include "core/VekStringTable.h"

class EventLog {
public:
    enum Severity {
        kUndefined = 0,
        kDebug = 1,
        kVerbose = 2,
        kInformation = 3,
        kWarning = 4,
        kError = 5,
        kSuspend = 6,
        kFatal = 7,
    };

    struct Effects {
        std::function<void(const std::string&)>
            statusText;  // pane 0 of the main frame's status bar
        std::function<void()> asteriskSound;
        std::function<void(int)> exitProcess;  // std::exit when empty
        std::function<std::time_t()> clock;    // std::time when empty
    };

    EventLog() = default;
    virtual ~EventLog() = default;

    // Records one event.
    void Write(int severity, const std::string& message);

    // Formats string-table entry stringId with the arguments, puts one blank after its ninth
    // character, and writes it with the same severity.
    template <class... Args>
    void Log(int severity, uint32_t stringId, const Args&... args) {
        static_assert(sizeof...(Args) <= 20, "at most 20 inserts");
        WriteFormatted(severity, VekFormatString(stringId, args...));
    }

    int GetSeverity() const { return m_severity; }
    const std::string& GetMessage() const { return m_message; }
    int64_t GetTime() const { return m_time; }

    // Installs the user interface's effects (and, for tests, the clock and the exit).
    static void SetEffects(Effects effects);
    // The log file; "Events.log" in the current folder unless set. Closes the open stream.
    static void SetLogPath(std::string path);
    // A log that cannot be opened or written (a full disk) is said once per log path on
    // standard error, naming the file; the listener (a batch run's log) is given the same line.
    // The log is tried again at each event.
    static void SetUnavailableListener(std::function<void(const std::string&)> listener);

private:
    void WriteFormatted(int severity, std::string text);

    int m_severity = 0;
    std::string m_message;
    int64_t m_time = 0;
};
