#pragma once
// The pure text side of the FTP client: reply lines, the logon table, the passive-mode address,
// the gauge's DOS-style listing lines, the SIZE and MDTM replies and the MDTM stamp. Nothing
// here touches a socket, so every rule is testable from a table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nsFtpClient {

// One directory entry as the gauge lists it. Times are seconds since 1970 in the gauge's (local)
// time; size is 64-bit so files above 2 GiB neither wrap nor go negative.
struct FtpListEntry {
    enum Type : int32_t { None = 0, File = 1, Directory = 2 };
    std::string name;
    int64_t time = 0;
    int64_t size = 0;
    int32_t type = None;
};

// ---- reply lines ---------------------------------------------------------------------------

// The code of a line that may open or close a reply: three digits, the first 1 to 5, followed by
// nothing, a blank or "-". Anything else (an empty line, text, "2x0 ") is no reply line.
std::optional<int> ReplyCode(std::string_view line);

// True when the line opens a multi-line reply ("NNN-").
bool OpensMultiLine(std::string_view line);

// True when the line closes the multi-line reply opened with code: the same three digits followed
// by a blank, or the bare three digits.
bool ClosesMultiLine(std::string_view line, int code);

// ---- logon ---------------------------------------------------------------------------------

// One step of a logon row: the command code, then the next step after a class-2 and after a
// class-3 reply (the index of that step's first number in the row; -2 logged on, -1 refused).
struct LogonStep {
    int command;
    int onClass2;
    int onClass3;
};

constexpr int kLogonTypes = 9;
constexpr int kLoggedOn = -2;
constexpr int kRefused = -1;

// The steps of one logon type (0 to 8); empty for any other type.
std::vector<LogonStep> LogonRow(int logonType);

struct LogonArgs {
    std::string user, password, account, hostText, firewallUser, firewallPassword;
};

// The command line of one command code of the logon table.
std::string LogonCommandLine(int commandCode, const LogonArgs& args);

// The host text used inside logon commands: the host, with ":" and the port when it is not 21.
std::string LogonHostText(const std::string& host, int port);

// The text a command line is shown and logged as: a "PASS " argument is masked.
std::string MaskedCommandLine(const std::string& line);

// ---- passive mode --------------------------------------------------------------------------

struct PasvAddress {
    std::array<int, 4> host{};
    int port = 0;
};

enum class PasvError { None, NoParentheses, Malformed };

// Reads "h1,h2,h3,h4,p1,p2" between the first "(" and the first ")" of a 227 reply. Every
// number must be decimal and in 0..255, and the port not 0.
std::optional<PasvAddress> ParsePasv(std::string_view reply, PasvError* error = nullptr);

// ---- listings ------------------------------------------------------------------------------

// Parses one DOS-style listing line ("MM-DD-YY  HH:MMAM  <DIR>|size  name"). Lines of any other
// shape (Unix "ls -l" lines, "total 12") give no entry.
std::optional<FtpListEntry> ParseListLine(std::string_view line);

// Cuts received listing bytes into lines: a line is complete at LF when it ends with CR (the CR
// characters removed); a piece without CR is joined with what follows. Text still pending when
// the data end is never parsed.
class FtpLineCutter {
public:
    // Longest pending text kept; a longer run without a complete line is dropped, so a server
    // cannot make the client hold an unbounded line.
    static constexpr size_t kMaxPending = 64 * 1024;

    template <class Fn>
    void Feed(std::string_view chunk, Fn&& onLine) {
        while (!chunk.empty()) {
            const size_t lf = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, lf);
            Append(piece);
            if (lf == std::string_view::npos)
                return;
            chunk.remove_prefix(lf + 1);
            if (!m_pending.empty() && m_pending.back() == '\r') {
                while (!m_pending.empty() && m_pending.back() == '\r')
                    m_pending.pop_back();
                onLine(std::string_view(m_pending));
                m_pending.clear();
            }
        }
    }
    const std::string& Pending() const { return m_pending; }
    void Reset() { m_pending.clear(); }

private:
    void Append(std::string_view piece);
    std::string m_pending;
};

// ---- SIZE and MDTM -------------------------------------------------------------------------

// "213 <decimal>": the size; anything else gives 0.
int64_t ParseSizeReply(std::string_view reply);

// "213 YYYYMMDDHHMMSS": the local time of those fields; 0 when the reply is of another shape or
// the fields are out of range.
int64_t ParseMdtmReply(std::string_view reply);

// The 14-digit local-time stamp of the two-argument MDTM; empty when the time cannot be shown.
std::string FormatMdtmStamp(int64_t time);

// The local time of the fields (second 0..59, daylight saving decided by the system); 0 when a
// field is out of range.
int64_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second);

// The first blank-separated field of a reply line.
std::string_view FirstField(std::string_view line);

// ---- names ---------------------------------------------------------------------------------

// True when text may go into a command line: no CR, LF or NUL.
bool IsCommandSafe(std::string_view text);

}  // namespace nsFtpClient
