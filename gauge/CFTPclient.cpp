#include "gauge/CFTPclient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/RegularFile.h"

namespace nsFtpClient {

namespace {

constexpr size_t kMaxReplyLine = 8192;
constexpr int kMaxReplyLines = 1000;

// One transfer buffer per thread: never more than one transfer runs on a thread at a time.
char* TransferBuffer() {
    thread_local std::vector<char> buffer(CFTPclient::kChunk);
    return buffer.data();
}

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

mode_t CurrentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

CFTPclient::CFTPclient() = default;

CFTPclient::~CFTPclient() {
    CloseControlChannel();
    if (m_file >= 0)
        ::close(m_file);
}

void CFTPclient::NotifyMessage(const std::string& text) {
    m_strMessage = text;
    Notify(FtpNotifyMessage);
}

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

int CFTPclient::ReplyTimeout() const {
    return m_nGrace > 0 ? std::min(m_timeouts.graceMs, m_timeouts.replyMs) : m_timeouts.replyMs;
}

bool CFTPclient::ControlFailure(WaitResult why) {
    switch (why) {
        case WaitResult::TimedOut:
            NotifyMessage("Network error: the server did not answer in time");
            break;
        case WaitResult::Cancelled:
            NotifyMessage("Network error: cancelled");
            break;
        default:
            NotifyMessage("Network error");
            break;
    }
    CloseControlChannel();
    m_bConnected = 0;
    return false;
}

bool CFTPclient::OpenControlChannel(const std::string& host, int port) {
    CloseControlChannel();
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

void CFTPclient::CloseControlChannel() {
    m_pControlSocket.reset();
    m_readBuffer.clear();
}

bool CFTPclient::WriteLine(const std::string& text) {
    if (!IsCommandSafe(text)) {
        NotifyMessage("Invalid character in command");
        return false;
    }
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
        if (m_readBuffer.size() > kMaxReplyLine) {
            NotifyMessage("Network error: reply line too long");
            CloseControlChannel();
            m_bConnected = 0;
            return false;
        }
        int timeoutMs = ReplyTimeout();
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

bool CFTPclient::ReadReply() {
    m_nReplyClass = 0;
    m_nReplyCode = 0;
    // One deadline for all lines of the reply: the time-out of a single read would let a server
    // that sends a byte now and then hold the reply open for ever.
    m_replyDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeout());
    struct EndOfReply {
        std::optional<std::chrono::steady_clock::time_point>& deadline;
        ~EndOfReply() { deadline.reset(); }
    } endOfReply{m_replyDeadline};
    if (!ReadLine())
        return false;
    const auto code = ReplyCode(m_strMessage);
    if (!code) {
        // An empty or malformed line never counts as a reply; the stream is out of step.
        NotifyMessage("Network error: malformed reply");
        CloseControlChannel();
        m_bConnected = 0;
        return false;
    }
    if (OpensMultiLine(m_strMessage)) {
        for (int n = 0;; ++n) {
            if (n >= kMaxReplyLines) {
                NotifyMessage("Network error: malformed reply");
                CloseControlChannel();
                m_bConnected = 0;
                return false;
            }
            if (!ReadLine())
                return false;
            if (ClosesMultiLine(m_strMessage, *code))
                break;
        }
    }
    m_nReplyCode = *code;
    m_nReplyClass = *code / 100;
    return true;
}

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
    if (m_nReplyClass == 1 && ReadReply() && m_nReplyClass == expectedClass)
        return true;
    return false;
}

bool CFTPclient::Logon(std::string host, int port, std::string user, std::string password,
                       std::string account, std::string firewallHost, std::string firewallUser,
                       std::string firewallPassword, int firewallPort, int logonType) {
    const std::vector<LogonStep> row = LogonRow(logonType);
    if (row.empty())
        return false;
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
    if (!SendCommand("", 2))
        return fail();
    size_t step = 0;
    for (;;) {
        const LogonStep& s = row[step / 3];
        if (!WriteLine(LogonCommandLine(s.command, args)) || !ReadReply())
            return fail();
        if (m_nReplyClass != 2 && m_nReplyClass != 3)
            return fail();
        const int next = m_nReplyClass == 2 ? s.onClass2 : s.onClass3;
        if (next == kLoggedOn)
            return true;
        if (next == kRefused) {
            NotifyMessage("Login Error");
            return fail();
        }
        step = static_cast<size_t>(next);
        if (step / 3 >= row.size())
            return fail();
    }
}

std::string CFTPclient::GetCurrentDir() {
    if (!SendCommand("PWD", 2))
        return {};
    const size_t open = m_strMessage.find('"');
    if (open == std::string::npos)
        return {};
    const size_t close = m_strMessage.find('"', open + 1);
    return m_strMessage.substr(open + 1,
                               close == std::string::npos ? std::string::npos : close - open - 1);
}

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

void CFTPclient::ParseLine(std::string_view line) {
    if (m_bListOverflowed)
        return;
    auto entry = ParseListLine(line);
    if (!entry)
        return;
    if (++m_nListEntries > m_limits.listEntries) {
        m_bListOverflowed = true;
        return;
    }
    m_entry = std::move(*entry);
    if (!m_bSingleEntry)
        Notify(FtpNotifyListItem);
}

bool CFTPclient::List(const std::string& name) {
    m_nTotalBytes = 0;
    m_nBytesDone = 0;
    m_nListEntries = 0;
    m_bListOverflowed = false;
    m_strCurrentDir = GetCurrentDir();
    if (!SendCommand("TYPE A", 2))
        return false;
    sockaddr_in to{};
    if (!PassiveAddress(to, false))
        return false;
    if (!WriteLine("LIST " + name))
        return false;
    FtpSocket data;
    if (!StartDataConnection(data, to))
        return false;
    if (!ReadReply() || m_nReplyClass != 1)
        return false;
    if (!FinishDataConnection(data))
        return false;

    m_cutter.Reset();
    char* buffer = TransferBuffer();
    bool stopped = false;
    using Clock = std::chrono::steady_clock;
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
            NotifyMessage(w == WaitResult::TimedOut ? "Network Error: Dir list (timed out)"
                                                    : "Network Error: Dir list");
            stopped = true;
            break;
        }
        m_nBytesDone += got;
        Notify(FtpNotifyBytes);
        if (m_nBytesDone > m_limits.listBytes)
            m_bListOverflowed = true;
        else
            m_cutter.Feed(std::string_view(buffer, got),
                          [this](std::string_view line) { ParseLine(line); });
        if (m_bListOverflowed) {
            NotifyMessage(ListTooLongText(m_limits));
            stopped = true;
            break;
        }
    }
    m_cutter.Reset();
    data.Close();
    ++m_nGrace;
    const bool ok = ReadReply() && m_nReplyClass == 2;
    --m_nGrace;
    // The reason the listing stopped stays the message, whatever the server answered to it.
    if (m_bListOverflowed)
        NotifyMessage(ListTooLongText(m_limits));
    if (!ok || stopped)
        return false;
    Notify(FtpNotifyDone);
    return true;
}

bool CFTPclient::Download(const std::string& remoteName, const std::string& localPath) {
    namespace fs = std::filesystem;
    // Binary mode first: servers refuse SIZE in ASCII mode.
    if (!SendCommand("TYPE I", 2))
        return false;
    m_nTotalBytes = static_cast<uint64_t>(GetFileSize(remoteName));
    m_nBytesDone = 0;

    fs::path folder = fs::path(localPath).parent_path();
    if (folder.empty())
        folder = ".";
    std::string tempName = (folder / "ftpXXXXXX").string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        NotifyMessage("Unable to open file on local machine");
        return false;
    }
    ::fchmod(fd, 0666 & ~CurrentUmask());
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
        return false;
    }
    FtpSocket data;
    if (!StartDataConnection(data, to) || !ReadReply() || m_nReplyClass != 1 ||
        !FinishDataConnection(data)) {
        dropTemp();
        return false;
    }

    m_bTransferring = 1;
    m_bAbort = 0;
    // Why the data stopped coming, when the network stopped it; that stays the message.
    std::string networkFailure;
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
            m_bAbort = 1;
            break;
        }
        if (!WriteAllFd(fd, buffer, got)) {
            NotifyMessage("Could not write to local file");
            m_bAbort = 1;
            break;
        }
        m_nBytesDone += got;
        Notify(FtpNotifyBytes);
    }
    m_bTransferring = 0;
    data.Close();
    const bool closed = ::close(fd) == 0;
    tempOpen = false;

    // The final reply decides before anything replaces the old local file.
    if (m_bAbort)
        ++m_nGrace;
    const bool confirmed = SendCommand("", 2);
    if (m_bAbort)
        --m_nGrace;

    bool inPlace = false;
    if (confirmed && closed && !m_bAbort && m_nBytesDone >= m_nTotalBytes)
        inPlace = ::rename(tempName.c_str(), localPath.c_str()) == 0;
    if (!inPlace) {
        ::unlink(tempName.c_str());
        // A refused final reply stays the message, unless the transfer was stopped.
        if (!confirmed && !m_bAbort)
            return false;
        // A gauge that stopped sending is no fault of the local file; the final reply's own
        // failure may have replaced the text meanwhile.
        NotifyMessage(networkFailure.empty() ? "Could not write to local file" : networkFailure);
        if (!confirmed)
            return false;
    }
    Notify(FtpNotifyDone);
    return inPlace && !m_bAbort;
}

bool CFTPclient::Upload(const std::string& localPath, const std::string& remoteName) {
    struct stat st {};
    m_nBytesDone = 0;
    m_nTotalBytes = 0;
    m_file = OpenRegularFile(localPath, O_RDONLY);
    if (m_file < 0 || ::fstat(m_file, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (m_file >= 0)
            ::close(m_file);
        m_file = -1;
        NotifyMessage("Unable to open file on local machine");
        return false;
    }
    m_nTotalBytes = static_cast<uint64_t>(st.st_size);
    auto closeFile = [this]() {
        if (m_file >= 0)
            ::close(m_file);
        m_file = -1;
    };

    sockaddr_in to{};
    if (!SendCommand("TYPE I", 2) || !PassiveAddress(to, true) ||
        !SendCommand("STOR " + remoteName, -1)) {
        closeFile();
        return false;
    }
    CDataSocket data(this);
    if (!StartDataConnection(data, to)) {
        closeFile();
        return false;
    }
    const bool dataConnected = FinishDataConnection(data);
    m_bTransferring = 1;
    m_bAbort = 0;

    // The preliminary reply may run over several lines. A server that answers with a final
    // class-2 reply at once has nothing more to say after the data.
    bool sent = false;
    const bool started = ReadReply() && (m_nReplyClass == 1 || m_nReplyClass == 2);
    const bool finalAlready = started && m_nReplyClass == 2;
    if (started) {
        if (dataConnected)
            data.OnSend(0);
        data.Close();
        bool confirmed = finalAlready;
        if (!finalAlready) {
            ++m_nGrace;
            confirmed = SendCommand("", 2);
            --m_nGrace;
        }
        sent = dataConnected && confirmed && !m_bAbort && m_nBytesDone == m_nTotalBytes;
    }
    m_bTransferring = 0;
    data.Close();
    if (sent) {
        closeFile();
        Notify(FtpNotifyDone);
        return true;
    }
    closeFile();
    const bool cancelled = m_bAbort != 0;
    if (m_bDeleteFailedUpload) {
        ++m_nGrace;
        SendCommand("DELE " + remoteName, 2);
        --m_nGrace;
    }
    NotifyMessage((cancelled ? "Transfer has canceled.\n\n" : "Transfer has failed.\n\n") +
                  m_strMessage);
    Notify(FtpNotifyDone);
    return false;
}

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
            if (sent > 0) {
                c.m_nBytesDone += sent;
                c.Notify(FtpNotifyBytes);
            }
            if (w == WaitResult::Cancelled)
                break;
            if (w != WaitResult::Ready) {
                c.NotifyMessage(w == WaitResult::TimedOut ? "Network Error: Send (timed out)"
                                                          : "Network Error: Send");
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

int64_t CFTPclient::GetFileSize(const std::string& name) {
    if (!SendCommand("SIZE " + name, 2))
        return 0;
    return ParseSizeReply(m_strMessage);
}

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
    m_entry.type = FtpListEntry::None;
    List(name);
    m_bSingleEntry = 0;
    if (m_entry.type != FtpListEntry::None)
        time = m_entry.time;
}

bool CFTPclient::SetFileTime(int64_t time, const std::string& name) {
    const std::string stamp = FormatMdtmStamp(time);
    if (!m_bMdtmSupported || stamp.empty())
        return false;
    if (!SendCommand("MDTM " + stamp + " " + name, 2)) {
        if (m_nReplyCode == 500 || m_nReplyCode == 502)
            m_bMdtmSupported = 0;
        return false;
    }
    return FirstField(m_strMessage) == "213";
}

}  // namespace nsFtpClient
