/*
 * Runs an FTP session over one control connection and opens a new passive-mode data connection for
 * each listing, download or upload. WriteLine sends a command, ReadReply takes in the whole
 * answer, and SendCommand joins the two for the transfers. Logon has to come first, because
 * SendCommand refuses while m_bConnected is 0. m_strMessage holds the latest text, from the server
 * or from the client itself, and a failed transfer also records a kind and a detail. m_bAbort
 * carries the stop request through the data phase, while m_nGrace shortens the waits for closing
 * replies and shields them from the hook.
 */
#include "gauge/CFTPclient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/RegularFile.h"

namespace nsFtpClient {

namespace {

// Bounds on what a server can make the client hold or read for one reply. The line limit applies
// to text still waiting for its line feed, the other to the lines after the opening one.
constexpr size_t kMaxReplyLine = 8192;
constexpr int kMaxReplyLines = 1000;

// One transfer buffer per thread: never more than one transfer runs on a thread at a time.
char* TransferBuffer() {
    thread_local std::vector<char> buffer(CFTPclient::kChunk);
    return buffer.data();
}

// write may take only part of the data, so the loop moves on by what was taken. On failure errno
// is still that of the write, and Download reads it straight after the call.
bool WriteAllFd(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string ListTooLongText(const CFTPclient::Limits& limits) {
    return "Network Error: Dir list too long (more than " + std::to_string(limits.listEntries) +
           " entries or " + std::to_string(limits.listBytes) + " bytes)";
}

// The mask can be read only by setting it, so it is put back at once. Download needs it because
// mkstemp makes files private to the user: with a mask of 022, 0666 & ~022 gives the usual 0644.
mode_t CurrentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

CFTPclient::CFTPclient() = default;

// Closes the sockets without sending QUIT. m_file is still open here only if an upload did not
// reach its own closeFile.
CFTPclient::~CFTPclient() {
    CloseControlChannel();
    if (m_file >= 0)
        ::close(m_file);
}

// The text is stored before the notification, so a listener can read it from m_strMessage. This
// overwrites the server's last reply: take what you need from the reply before calling it.
void CFTPclient::NotifyMessage(const std::string& text) {
    m_strMessage = text;
    Notify(FtpNotifyMessage);
}

// Within a grace period the hook is left out, so a user who has already cancelled does not also
// cancel the reading of the reply that closes the transfer.
WaitHook CFTPclient::ControlHook() const {
    if (m_nGrace > 0 || !m_waitHook)
        return {};
    return m_waitHook;
}

// During the data phase a wait also ends on the stop request; a cancel from the hook becomes it.
WaitHook CFTPclient::DataHook() {
    return [this]() {
        if (m_bAbort)
            return true;
        if (m_waitHook && m_waitHook()) {
            m_bAbort = 1;
            return true;
        }
        return false;
    };
}

// Grace can only shorten the wait: with graceMs 5000 and replyMs 2000 it stays 2000.
int CFTPclient::ReplyTimeout() const {
    return m_nGrace > 0 ? std::min(m_timeouts.graceMs, m_timeouts.replyMs) : m_timeouts.replyMs;
}

// Turns a failed wait into a lost channel. Even a time-out gives the connection up, since a late
// reply would otherwise be taken for the answer to the next command.
bool CFTPclient::ControlFailure(WaitResult why) {
    switch (why) {
        case WaitResult::TimedOut:
            // Lines that keep coming without the closing one are a reply that never ends.
            if (m_bInMultiLine)
                return LoseChannel("Network error: the server's reply did not end",
                                   FtpFailure::BadReply);
            return LoseChannel("Network error: the server did not answer in time",
                               FtpFailure::ConnectionLost);
        case WaitResult::Cancelled:
            return LoseChannel("Network error: cancelled", FtpFailure::Cancelled);
        default:
            return LoseChannel("Network error", FtpFailure::ConnectionLost);
    }
}

// Keeps the reason in m_strLostReason, because later notifications overwrite m_strMessage before
// FailCommand asks for it. Returns false so that callers can return the call itself.
bool CFTPclient::LoseChannel(const std::string& why, FtpFailure as) {
    NotifyMessage(why);
    m_strLostReason = why;
    m_lostAs = as;
    CloseControlChannel();
    m_bConnected = 0;
    return false;
}

// Records the failure without notifying anyone, and returns false for use in a return statement.
bool CFTPclient::Fail(FtpFailure kind, const std::string& detail) {
    m_lastFailure = kind;
    m_strFailureDetail = detail;
    return false;
}

// Chooses the failure after a command went wrong. With the connection still up, the server said no
// and its reply is the detail; otherwise the cause kept by LoseChannel counts, and m_strMessage
// only if none was kept.
bool CFTPclient::FailCommand() {
    if (m_pControlSocket && m_pControlSocket->IsOpen() && m_bConnected)
        return Fail(FtpFailure::Refused, m_strMessage);
    if (m_lostAs == FtpFailure::Cancelled)
        return Fail(FtpFailure::Cancelled, "");
    return Fail(m_lostAs, m_strLostReason.empty() ? m_strMessage : m_strLostReason);
}

// Forgets the last session's loss first, so that FailCommand cannot report an old reason for a new
// connection. It does not set m_bConnected; Logon does that.
bool CFTPclient::OpenControlChannel(const std::string& host, int port) {
    CloseControlChannel();
    m_strLostReason.clear();
    m_lostAs = FtpFailure::ConnectionLost;
    sockaddr_in to{};
    if (!MakeIPv4Address(host.c_str(), port, to)) {
        NotifyMessage("Unable to connect to server");
        return false;
    }
    m_pControlSocket = std::make_unique<FtpSocket>();
    if (!m_pControlSocket->Create()) {
        NotifyMessage("Unable to create socket");
        return false;
    }
    if (!m_pControlSocket->StartConnect(to) ||
        m_pControlSocket->FinishConnect(m_timeouts.connectMs, ControlHook()) != WaitResult::Ready) {
        NotifyMessage("Unable to connect to server");
        return false;
    }
    return true;
}

// The unread bytes go with the socket: left in the buffer, they would be read as the first reply
// of the next connection.
void CFTPclient::CloseControlChannel() {
    m_pControlSocket.reset();
    m_readBuffer.clear();
}

bool CFTPclient::WriteLine(const std::string& text) {
    // Checked before the notification and the send, so a rejected text reaches neither listeners
    // nor the server.
    if (!IsCommandSafe(text)) {
        NotifyMessage("Invalid character in command");
        return false;
    }
    // Listeners see the masked form, while the line sent below is built from the full text.
    m_strMessage = MaskedCommandLine(text);
    Notify(FtpNotifyMessage);
    if (!m_pControlSocket || !m_pControlSocket->IsOpen()) {
        NotifyMessage("Network error");
        return false;
    }
    const std::string line = text + "\r\n";
    size_t sent = 0;
    const WaitResult w =
        m_pControlSocket->SendAll(line.data(), line.size(), sent, ReplyTimeout(), ControlHook());
    if (w != WaitResult::Ready)
        return ControlFailure(w);
    return true;
}

// Takes one line out of m_readBuffer and receives only when no whole line is there. Bytes after
// the line feed stay for the next call, since one receive may bring several lines.
bool CFTPclient::ReadLine() {
    if (!m_pControlSocket || !m_pControlSocket->IsOpen()) {
        NotifyMessage("Network error");
        return false;
    }
    for (;;) {
        const size_t lf = m_readBuffer.find('\n');
        if (lf != std::string::npos) {
            std::string line = m_readBuffer.substr(0, lf);
            m_readBuffer.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_strMessage = std::move(line);
            Notify(FtpNotifyMessage);
            return true;
        }
        // Tested only while no line feed is found. The buffer therefore stays within 8192 + 4096 =
        // 12288 bytes.
        if (m_readBuffer.size() > kMaxReplyLine)
            return LoseChannel("Network error: reply line too long", FtpFailure::BadReply);
        int timeoutMs = ReplyTimeout();
        // Within a reply, each receive gets the smaller of the usual time-out and what is left of
        // the reply's deadline. With 300 ms left of 2000, it waits at most 300.
        if (m_replyDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  *m_replyDeadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return ControlFailure(WaitResult::TimedOut);
            timeoutMs = static_cast<int>(std::min<int64_t>(left, timeoutMs));
        }
        char buf[4096];
        size_t got = 0;
        const WaitResult w =
            m_pControlSocket->Receive(buf, sizeof buf, got, timeoutMs, ControlHook());
        if (w != WaitResult::Ready)
            return ControlFailure(w);
        m_readBuffer.append(buf, got);
    }
}

// Reads one complete reply and leaves its last line in m_strMessage, where callers look for the
// data. Code and class are cleared first, so after a failed read no caller can act on the previous
// answer.
bool CFTPclient::ReadReply() {
    m_nReplyClass = 0;
    m_nReplyCode = 0;
    // One deadline for all lines of the reply: the time-out of a single read would let a server
    // that sends a byte now and then hold the reply open for ever.
    m_replyDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeout());
    // Clears the deadline on every way out, so it cannot cut short a later reply.
    struct EndOfReply {
        std::optional<std::chrono::steady_clock::time_point>& deadline;
        ~EndOfReply() { deadline.reset(); }
    } endOfReply{m_replyDeadline};
    if (!ReadLine())
        return false;
    const auto code = ReplyCode(m_strMessage);
    if (!code) {
        // An empty or malformed line never counts as a reply; the stream is out of step.
        return LoseChannel("Network error: malformed reply", FtpFailure::BadReply);
    }
    if (OpensMultiLine(m_strMessage)) {
        // Stays set while the lines are read, so that ControlFailure can tell a reply that never
        // ends from a server that says nothing. The guard below clears it on each return.
        m_bInMultiLine = true;
        struct EndOfLines {
            bool& flag;
            ~EndOfLines() { flag = false; }
        } endOfLines{m_bInMultiLine};
        // Up to 1000 lines may follow the opening one; if the last of them does not close the
        // reply, the channel is given up.
        for (int n = 0;; ++n) {
            if (n >= kMaxReplyLines)
                return LoseChannel("Network error: the server's reply did not end (more than " +
                                       std::to_string(kMaxReplyLines) + " lines)",
                                   FtpFailure::BadReply);
            if (!ReadLine())
                return false;
            if (ClosesMultiLine(m_strMessage, *code))
                break;
        }
    }
    m_nReplyCode = *code;
    // The first digit decides success: 226 / 100 is 2, completed, and 150 / 100 is 1, preliminary.
    m_nReplyClass = *code / 100;
    return true;
}

// Sends a command and checks the class of the answer. An empty command sends nothing and only
// reads, which is how the transfers fetch their final reply. Class -1 sends without reading, and
// the caller must then call ReadReply itself to keep commands and replies in step.
bool CFTPclient::SendCommand(const std::string& command, int expectedClass) {
    if (!m_bConnected) {
        NotifyMessage("Not logged in");
        return false;
    }
    m_strLastCommand = command;
    if (!command.empty() && !WriteLine(command))
        return false;
    if (expectedClass == -1) {
        m_nReplyClass = -1;
        return true;
    }
    if (ReadReply() && m_nReplyClass == expectedClass)
        return true;
    // A preliminary reply is followed by one more: 150 and then 226 satisfies class 2. After a
    // failed read the class is 0, so this line does not read again.
    if (m_nReplyClass == 1 && ReadReply() && m_nReplyClass == expectedClass)
        return true;
    return false;
}

bool CFTPclient::Logon(std::string host, int port, std::string user, std::string password,
                       std::string account, std::string firewallHost, std::string firewallUser,
                       std::string firewallPassword, int firewallPort, int logonType) {
    // An empty row means an unknown logon type, refused before any connection is made.
    const std::vector<LogonStep> row = LogonRow(logonType);
    if (row.empty())
        return false;
    // This refers to host or firewallHost itself, so neither of them may be moved into args below.
    const std::string& targetHost = logonType == 0 ? host : firewallHost;
    const int targetPort = logonType == 0 ? port : firewallPort;
    const LogonArgs args{std::move(user),         std::move(password),
                         std::move(account),      LogonHostText(host, port),
                         std::move(firewallUser), std::move(firewallPassword)};

    if (!OpenControlChannel(targetHost, targetPort))
        return false;
    m_bConnected = 1;
    // Any failure from here on leaves the client not logged on, so no later command goes out on
    // a session the server never accepted.
    auto fail = [this]() {
        m_bConnected = 0;
        return false;
    };
    // The server speaks first: its greeting must be read before the first logon line, or each
    // later reply would be matched to the wrong command.
    if (!SendCommand("", 2))
        return fail();
    size_t step = 0;
    for (;;) {
        const LogonStep& s = row[step / 3];
        // Logon lines go through WriteLine and not SendCommand, so the password is not kept in
        // m_strLastCommand.
        if (!WriteLine(LogonCommandLine(s.command, args)) || !ReadReply())
            return fail();
        if (m_nReplyClass != 2 && m_nReplyClass != 3)
            return fail();
        // The reply class picks the next step: 2 means accepted, 3 that the server wants more,
        // such as a password after the user name.
        const int next = m_nReplyClass == 2 ? s.onClass2 : s.onClass3;
        if (next == kLoggedOn)
            return true;
        if (next == kRefused) {
            NotifyMessage("Login Error");
            return fail();
        }
        // Steps are numbered in threes, so a next value of 6 leads to row[2]. The two end marks
        // must be dealt with before this cast, and a step past the row ends the logon.
        step = static_cast<size_t>(next);
        if (step / 3 >= row.size())
            return fail();
    }
}

std::string CFTPclient::GetCurrentDir() {
    if (!SendCommand("PWD", 2))
        return {};
    // Takes the text between the first two quotes: 257 "/pub" has them at 4 and 9, so 4 characters
    // from position 5 give /pub. Without a closing quote the rest of the line is taken.
    const size_t open = m_strMessage.find('"');
    if (open == std::string::npos)
        return {};
    const size_t close = m_strMessage.find('"', open + 1);
    return m_strMessage.substr(open + 1,
                               close == std::string::npos ? std::string::npos : close - open - 1);
}

// Asks for a passive port and fills in the full address. On failure m_strMessage holds the reason,
// for the caller's failure detail.
bool CFTPclient::PassiveAddress(sockaddr_in& to, bool forUpload) {
    if (!SendCommand("PASV", 2))
        return false;
    const auto pasv = ParsePasv(m_strMessage);
    if (!pasv) {
        NotifyMessage(forUpload ? "Can not extract IP from server: " + m_strMessage
                                : std::string("Can not extract IP from server"));
        return false;
    }
    // The data connection goes to the server the control connection talks to, whatever address
    // the reply names: a reply cannot send the client's data elsewhere.
    if (!m_pControlSocket || !m_pControlSocket->Peer(to)) {
        NotifyMessage("Network error");
        return false;
    }
    to.sin_port = htons(static_cast<uint16_t>(pasv->port));
    return true;
}

// Only begins the connect; FinishDataConnection waits for it. The transfers exchange replies
// between the two calls.
bool CFTPclient::StartDataConnection(FtpSocket& socket, const sockaddr_in& to) {
    if (!socket.Create()) {
        NotifyMessage("Network error: Create Data Channel");
        return false;
    }
    if (!socket.StartConnect(to)) {
        NotifyMessage("Network error: Data Channel Select");
        return false;
    }
    return true;
}

bool CFTPclient::FinishDataConnection(FtpSocket& socket) {
    const WaitResult w = socket.FinishConnect(m_timeouts.connectMs, DataHook());
    if (w == WaitResult::Ready)
        return true;
    NotifyMessage(w == WaitResult::Cancelled ? "Network error: cancelled"
                                             : "Network error: Data Channel Select");
    return false;
}

// Lines that are not entries are skipped and do not count towards the limit.
void CFTPclient::ParseLine(std::string_view line) {
    if (m_bListOverflowed)
        return;
    auto entry = ParseListLine(line);
    if (!entry)
        return;
    // With a limit of 3, the fourth entry sets the overflow and is not delivered.
    if (++m_nListEntries > m_limits.listEntries) {
        m_bListOverflowed = true;
        return;
    }
    m_entry = std::move(*entry);
    // For GetFileTime's single-entry listing the entry only stays in m_entry, so listeners do not
    // mistake it for part of a folder listing.
    if (!m_bSingleEntry)
        Notify(FtpNotifyListItem);
}

// Delivers entries through notifications while the data arrives, so a listener may already hold
// some when the listing fails; m_bListIncomplete then tells it so. The command changes the server
// to ASCII mode, which is why Download and Upload each set binary mode again.
bool CFTPclient::List(const std::string& name) {
    m_nTotalBytes = 0;
    m_nBytesDone = 0;
    m_nListEntries = 0;
    m_bListOverflowed = false;
    m_bListIncomplete = false;
    m_lastFailure = FtpFailure::None;
    m_strFailureDetail.clear();
    m_strCurrentDir = GetCurrentDir();
    // A PWD that cost the connection fails the listing; a refused one only leaves the folder
    // name empty.
    if (!m_bConnected)
        return FailCommand();
    if (!SendCommand("TYPE A", 2))
        return FailCommand();
    sockaddr_in to{};
    if (!PassiveAddress(to, false))
        return FailCommand();
    if (!WriteLine("LIST " + name))
        return FailCommand();
    FtpSocket data;
    // The connect is started now but awaited only after the preliminary reply. A server may hold
    // back its 150 until the connection arrives, and a refusal can be read without waiting for the
    // connect.
    if (!StartDataConnection(data, to))
        return Fail(FtpFailure::ConnectionLost, m_strMessage);
    if (!ReadReply() || m_nReplyClass != 1)
        return FailCommand();
    if (!FinishDataConnection(data))
        return Fail(m_bAbort ? FtpFailure::Cancelled : FtpFailure::ConnectionLost, m_strMessage);

    m_cutter.Reset();
    char* buffer = TransferBuffer();
    std::string stopped;  // why the data stopped before its end
    bool cancelled = false;
    using Clock = std::chrono::steady_clock;
    // Limits the listing as a whole, while dataMs limits each receive. Without it, a server
    // sending a few bytes at a time could keep the loop going until a size limit stopped it.
    const auto listDeadline = Clock::now() + std::chrono::milliseconds(m_timeouts.listMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(listDeadline - Clock::now())
                .count();
        size_t got = 0;
        const WaitResult w =
            left <= 0 ? WaitResult::TimedOut
                      : data.Receive(buffer, kChunk, got,
                                     static_cast<int>(std::min<int64_t>(left, m_timeouts.dataMs)),
                                     DataHook());
        if (w == WaitResult::Closed)
            break;
        if (w != WaitResult::Ready) {
            cancelled = w == WaitResult::Cancelled;
            stopped = w == WaitResult::TimedOut ? "Network Error: Dir list (timed out)"
                                                : "Network Error: Dir list";
            NotifyMessage(stopped);
            break;
        }
        m_nBytesDone += got;
        Notify(FtpNotifyBytes);
        // Tested before the chunk is fed, so no entry is taken from the chunk that crosses the
        // limit.
        if (m_nBytesDone > m_limits.listBytes)
            m_bListOverflowed = true;
        else
            m_cutter.Feed(std::string_view(buffer, got),
                          [this](std::string_view line) { ParseLine(line); });
        if (m_bListOverflowed) {
            stopped = ListTooLongText(m_limits);
            NotifyMessage(stopped);
            break;
        }
    }
    m_cutter.Reset();
    // Closed before the reply is awaited, so that a server still sending after an early stop sees
    // the end and can answer. Reading that answer keeps it from being taken for the next
    // command's.
    data.Close();
    ++m_nGrace;
    const bool ok = ReadReply() && m_nReplyClass == 2;
    --m_nGrace;
    m_bListIncomplete = !ok || !stopped.empty();
    // The reason the listing stopped stays the message, whatever the server answered to it.
    if (m_bListOverflowed) {
        NotifyMessage(stopped);
        return Fail(FtpFailure::TooLong, stopped);
    }
    if (cancelled)
        return Fail(FtpFailure::Cancelled, stopped);
    if (!stopped.empty())
        return Fail(FtpFailure::ConnectionLost, stopped);
    if (!ok)
        return FailCommand();
    Notify(FtpNotifyDone);
    return true;
}

// Writes to a temporary file and renames it over localPath only when everything succeeded, so a
// failed download leaves an existing file as it was.
bool CFTPclient::Download(const std::string& remoteName, const std::string& localPath) {
    namespace fs = std::filesystem;
    m_lastFailure = FtpFailure::None;
    m_strFailureDetail.clear();
    // Binary mode first: servers refuse SIZE in ASCII mode.
    if (!SendCommand("TYPE I", 2))
        return FailCommand();
    // 0 when the server gives no size. The length check at the end then accepts any number of
    // bytes.
    m_nTotalBytes = static_cast<uint64_t>(GetFileSize(remoteName));
    m_nBytesDone = 0;
    if (!m_bConnected)
        return FailCommand();

    fs::path folder = fs::path(localPath).parent_path();
    if (folder.empty())
        folder = ".";
    // In the target's own folder, because rename cannot move a file between file systems.
    std::string tempName = (folder / "ftpXXXXXX").string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        const std::string why = std::strerror(errno);
        NotifyMessage("Unable to open file on local machine");
        return Fail(FtpFailure::LocalFile, why);
    }
    ::fchmod(fd, 0666 & ~CurrentUmask());
    // Lets dropTemp close the descriptor once only; a second close could hit a number already
    // reused elsewhere.
    bool tempOpen = true;
    auto dropTemp = [&]() {
        if (tempOpen)
            ::close(fd);
        tempOpen = false;
        ::unlink(tempName.c_str());
    };

    sockaddr_in to{};
    if (!PassiveAddress(to, false) || !WriteLine("RETR " + remoteName)) {
        dropTemp();
        return FailCommand();
    }
    FtpSocket data;
    if (!StartDataConnection(data, to)) {
        dropTemp();
        return Fail(FtpFailure::ConnectionLost, m_strMessage);
    }
    if (!ReadReply() || m_nReplyClass != 1) {
        dropTemp();
        return FailCommand();
    }
    if (!FinishDataConnection(data)) {
        dropTemp();
        return Fail(m_bAbort ? FtpFailure::Cancelled : FtpFailure::ConnectionLost, m_strMessage);
    }

    m_bTransferring = 1;
    m_bAbort = 0;
    // Why the data stopped coming, when the network stopped it; that stays the message.
    std::string networkFailure;
    std::string localFailure;
    char* buffer = TransferBuffer();
    while (!m_bAbort) {
        size_t got = 0;
        const WaitResult w = data.Receive(buffer, kChunk, got, m_timeouts.dataMs, DataHook());
        if (w == WaitResult::Closed)
            break;
        if (w == WaitResult::Cancelled)
            break;
        if (w != WaitResult::Ready) {
            networkFailure =
                w == WaitResult::TimedOut ? "Network Error: Get (timed out)" : "Network Error: Get";
            NotifyMessage(networkFailure);
            // Selects the short grace wait below. Because networkFailure is set as well, this does
            // not count as the user's stop.
            m_bAbort = 1;
            break;
        }
        if (!WriteAllFd(fd, buffer, got)) {
            localFailure = std::strerror(errno);
            NotifyMessage("Could not write to local file");
            m_bAbort = 1;
            break;
        }
        m_nBytesDone += got;
        Notify(FtpNotifyBytes);
    }
    m_bTransferring = 0;
    data.Close();
    // close can report a write error that the earlier writes did not, so it must succeed before
    // the file counts as written.
    if (::close(fd) != 0 && localFailure.empty())
        localFailure = std::strerror(errno);
    tempOpen = false;
    // The user's stop, not one the client made for a failure of its own.
    const bool cancelled = m_bAbort && networkFailure.empty() && localFailure.empty();

    // The final reply decides before anything replaces the old local file.
    if (m_bAbort)
        ++m_nGrace;
    // Read even after a stop: the server still answers the RETR, and an unread answer would put
    // the next command out of step.
    const bool confirmed = SendCommand("", 2);
    if (m_bAbort)
        --m_nGrace;
    // With 1000 bytes announced and 900 received the transfer is short even if the server
    // confirmed it.
    const bool whole = m_nBytesDone >= m_nTotalBytes;

    if (confirmed && localFailure.empty() && !m_bAbort && whole) {
        if (::rename(tempName.c_str(), localPath.c_str()) == 0) {
            Notify(FtpNotifyDone);
            return true;
        }
        localFailure = std::strerror(errno);
    }
    ::unlink(tempName.c_str());
    // What failed the download stays the message, never what the clean-up said after it.
    if (!localFailure.empty()) {
        NotifyMessage("Could not write to local file");
        Fail(FtpFailure::LocalFile, localFailure);
    } else if (cancelled) {
        NotifyMessage("Transfer has canceled.");
        Fail(FtpFailure::Cancelled, "");
    } else if (!networkFailure.empty()) {
        NotifyMessage(networkFailure);
        Fail(FtpFailure::ConnectionLost, networkFailure);
    } else if (!confirmed) {
        FailCommand();
    } else {
        const std::string text = "Transfer has failed: " + std::to_string(m_nBytesDone) + " of " +
                                 std::to_string(m_nTotalBytes) + " bytes arrived";
        NotifyMessage(text);
        Fail(FtpFailure::ShortTransfer, text);
    }
    // The server closed the transfer properly even though the download failed, so listeners still
    // get the end notice.
    if (confirmed)
        Notify(FtpNotifyDone);
    return false;
}

// Sends the file through CDataSocket::OnSend, which reads from m_file and counts in m_nBytesDone.
// The size taken at opening is what must be sent: a file that grows or shrinks meanwhile makes the
// upload fail.
bool CFTPclient::Upload(const std::string& localPath, const std::string& remoteName) {
    struct stat st = {};
    m_nBytesDone = 0;
    m_nTotalBytes = 0;
    m_lastFailure = FtpFailure::None;
    m_strFailureDetail.clear();
    m_file = OpenRegularFile(localPath, O_RDONLY);
    if (m_file < 0 || ::fstat(m_file, &st) != 0) {
        const std::string why = OpenErrorText(errno);
        if (m_file >= 0)
            ::close(m_file);
        m_file = -1;
        NotifyMessage("Unable to open file on local machine");
        return Fail(FtpFailure::LocalFile, why);
    }
    m_nTotalBytes = static_cast<uint64_t>(st.st_size);
    auto closeFile = [this]() {
        if (m_file >= 0)
            ::close(m_file);
        m_file = -1;
    };

    sockaddr_in to{};
    // STOR is sent with class -1, so its reply stays unread until the data connection has been
    // tried.
    if (!SendCommand("TYPE I", 2) || !PassiveAddress(to, true) ||
        !SendCommand("STOR " + remoteName, -1)) {
        closeFile();
        return FailCommand();
    }
    CDataSocket data(this);
    if (!StartDataConnection(data, to)) {
        closeFile();
        return Fail(FtpFailure::ConnectionLost, m_strMessage);
    }
    const bool dataConnected = FinishDataConnection(data);
    // Why the upload failed, taken when it happens: the reply to the clean-up DELE never is.
    std::string why = dataConnected ? std::string() : m_strMessage;
    m_bTransferring = 1;
    m_bAbort = 0;
    m_strSendFailure.clear();

    // The preliminary reply may run over several lines. A server that answers with a final
    // class-2 reply at once has nothing more to say after the data.
    bool sent = false;
    bool confirmed = false;
    const bool started = ReadReply() && (m_nReplyClass == 1 || m_nReplyClass == 2);
    const bool finalAlready = started && m_nReplyClass == 2;
    if (!started) {
        why = m_strMessage;
    } else {
        if (dataConnected)
            data.OnSend(0);
        // In FTP's stream mode the closed connection is the end of the file; the server confirms
        // only after it.
        data.Close();
        confirmed = finalAlready;
        if (!finalAlready) {
            // The confirmation is awaited without the hook, so a cancel at this point cannot cost
            // the control connection.
            ++m_nGrace;
            confirmed = SendCommand("", 2);
            --m_nGrace;
        }
        // All must hold: a server may confirm a file it received only in part, since a connection
        // closed early looks to it like a normal end.
        sent = dataConnected && confirmed && !m_bAbort && m_nBytesDone == m_nTotalBytes;
        if (why.empty() && !m_strSendFailure.empty())
            why = m_strSendFailure;
        else if (why.empty() && !confirmed)
            why = m_strMessage;
        else if (why.empty() && !sent && !m_bAbort)
            why = "Only " + std::to_string(m_nBytesDone) + " of " + std::to_string(m_nTotalBytes) +
                  " bytes were sent";
    }
    m_bTransferring = 0;
    data.Close();
    if (sent) {
        closeFile();
        Notify(FtpNotifyDone);
        return true;
    }
    closeFile();
    // A send failure leaves m_strSendFailure filled, so it is not reported as the user's stop.
    const bool cancelled = m_bAbort != 0 && m_strSendFailure.empty();
    if (cancelled)
        Fail(FtpFailure::Cancelled, "");
    else if (!m_bConnected)
        FailCommand();
    else if (!m_strSendFailure.empty() || !dataConnected)
        Fail(FtpFailure::ConnectionLost, why);
    else
        Fail(FtpFailure::Refused, why);
    // Runs after Fail has stored the reason. DELE changes m_strMessage but not m_strFailureDetail,
    // from which the text below is built.
    if (m_bDeleteFailedUpload) {
        ++m_nGrace;
        SendCommand("DELE " + remoteName, 2);
        --m_nGrace;
    }
    NotifyMessage(cancelled ? std::string("Transfer has canceled.")
                            : "Transfer has failed.\n\n" + m_strFailureDetail);
    Notify(FtpNotifyDone);
    return false;
}

// Sends the whole file in one call, in chunks, until the end, a stop or a failure. Upload calls it
// directly and judges the result from m_nBytesDone, m_bAbort and m_strSendFailure.
void CDataSocket::OnSend(int /*errorCode*/) {
    CFTPclient& c = *m_pClient;
    if (c.m_bTransferring) {
        char* buffer = TransferBuffer();
        while (!c.m_bAbort && c.m_file >= 0) {
            const ssize_t n = ::read(c.m_file, buffer, CFTPclient::kChunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size_t sent = 0;
            const WaitResult w =
                SendAll(buffer, static_cast<size_t>(n), sent, c.m_timeouts.dataMs, c.DataHook());
            // Counted before the result is examined, because a failed or cancelled send may
            // already have passed on part of the chunk.
            if (sent > 0) {
                c.m_nBytesDone += sent;
                c.Notify(FtpNotifyBytes);
            }
            // m_strSendFailure stays empty here, which is how Upload recognises a cancel.
            if (w == WaitResult::Cancelled)
                break;
            if (w != WaitResult::Ready) {
                c.m_strSendFailure = w == WaitResult::TimedOut ? "Network Error: Send (timed out)"
                                                               : "Network Error: Send";
                c.NotifyMessage(c.m_strSendFailure);
                c.Notify(FtpNotifyMessage);
                break;
            }
        }
    }
    if (c.m_bAbort || c.m_nBytesDone == c.m_nTotalBytes) {
        c.m_bTransferring = 0;
        Close();
    }
}

// Gives 0 when SIZE is refused, so a caller cannot tell that from an empty file. Binary mode
// should be set first, as Download does.
int64_t CFTPclient::GetFileSize(const std::string& name) {
    if (!SendCommand("SIZE " + name, 2))
        return 0;
    return ParseSizeReply(m_strMessage);
}

// Asks with MDTM and falls back on listing the one name; time stays 0 if neither gives one. The
// fallback goes through List, so it also resets the byte counts and the last failure.
void CFTPclient::GetFileTime(int64_t& time, const std::string& name) {
    time = 0;
    if (m_bMdtmSupported) {
        if (SendCommand("MDTM " + name, 2)) {
            time = ParseMdtmReply(m_strMessage);
            return;
        }
        // Only "command not recognised / not implemented" means the server has no MDTM; a
        // refusal for this one file leaves MDTM on for the others.
        if (m_nReplyCode == 500 || m_nReplyCode == 502)
            m_bMdtmSupported = 0;
        if (!m_bConnected)
            return;
    }
    m_bSingleEntry = 1;
    // Marks the entry as not found: if the listing brings no usable line, the type is still None
    // and the time of an earlier entry is not returned.
    m_entry.type = FtpListEntry::None;
    List(name);
    m_bSingleEntry = 0;
    if (m_entry.type != FtpListEntry::None)
        time = m_entry.time;
}

// Sets the time through the MDTM form that takes a stamp before the name. It returns false without
// asking the server once MDTM is known to be missing or when the time gives no stamp.
bool CFTPclient::SetFileTime(int64_t time, const std::string& name) {
    const std::string stamp = FormatMdtmStamp(time);
    if (!m_bMdtmSupported || stamp.empty())
        return false;
    if (!SendCommand("MDTM " + stamp + " " + name, 2)) {
        if (m_nReplyCode == 500 || m_nReplyCode == 502)
            m_bMdtmSupported = 0;
        return false;
    }
    // Class 2 alone is not enough: a reply such as 200 counts as the time not being set.
    return FirstField(m_strMessage) == "213";
}

}  // namespace nsFtpClient
