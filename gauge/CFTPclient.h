#pragma once
// The program's own FTP client for the gauge: one control connection, passive data connections,
// listings in the gauge's DOS style, downloads into a temporary file moved into place, uploads,
// SIZE and MDTM. Every operation runs on the caller's thread and returns when done; it reports
// each command, reply and error to its observers and never shows anything itself.
//
// Every wait is bounded by a time-out, and every reply by a deadline for the whole reply (its
// lines and their bytes), so a server that trickles bytes cannot hold the client. Between the
// short slices of a wait the wait hook runs; returning true from it ends the wait (a cancel).
// During the data phase of a transfer the stop request m_bAbort, set by an observer, ends the
// transfer at the next chunk.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/VekObserver.h"
#include "gauge/FtpParse.h"
#include "gauge/FtpSocket.h"

namespace nsFtpClient {

// Hints of the client's notifications.
enum FtpNotifyAspect : uint32_t {
    FtpNotifyMessage = 1,   // m_strMessage: a command line sent, a reply line read, an error text
    FtpNotifyBytes = 2,     // m_nBytesDone / m_nTotalBytes / m_bTransferring changed
    FtpNotifyListItem = 4,  // m_entry holds a parsed directory entry
    FtpNotifyDone = 8,      // a listing or transfer ended with its final reply
};

class CFTPclient;

// Why the last listing or transfer failed; the owner words its message from it.
enum class FtpFailure {
    None,
    Refused,         // the server refused (the detail is its reply line)
    ConnectionLost,  // the server stopped answering or closed the connection
    BadReply,        // a reply that could not be read (malformed or never ending)
    Cancelled,       // the stop request ended it
    ShortTransfer,   // fewer bytes arrived than the server announced
    TooLong,         // a listing beyond the client's limits
    LocalFile,       // the local file could not be opened, written or put in place
};

// The data socket of an upload; its send loop moves the source file to the server.
class CDataSocket : public FtpSocket {
public:
    explicit CDataSocket(CFTPclient* client) : m_pClient(client) {}
    void OnSend(int errorCode);

    CFTPclient* m_pClient;
};

class CFTPclient : public CVekSubject {
public:
    // One transfer chunk: the size of the single transfer buffer.
    static constexpr size_t kChunk = 32767;

    CFTPclient();
    ~CFTPclient() override;

    bool Logon(std::string host, int port, std::string user, std::string password,
               std::string account, std::string firewallHost, std::string firewallUser,
               std::string firewallPassword, int firewallPort, int logonType);
    // Sends one command line (none for an empty command) and reads its reply; expectedClass -1
    // sends without waiting for a reply.
    bool SendCommand(const std::string& command, int expectedClass);
    std::string GetCurrentDir();
    void CloseControlChannel();

    bool List(const std::string& name);
    bool Download(const std::string& remoteName, const std::string& localPath);
    bool Upload(const std::string& localPath, const std::string& remoteName);
    int64_t GetFileSize(const std::string& name);
    void GetFileTime(int64_t& time, const std::string& name);
    bool SetFileTime(int64_t time, const std::string& name);

    // Time-outs of the waits, in milliseconds.
    struct Timeouts {
        int connectMs = 10000;
        int replyMs = 30000;
        int dataMs = 30000;
        // The final reply and clean-up after a cancelled transfer.
        int graceMs = 5000;
        // The whole data of one listing, however slowly it trickles in.
        int listMs = 120000;
    };
    void SetTimeouts(const Timeouts& t) { m_timeouts = t; }
    const Timeouts& GetTimeouts() const { return m_timeouts; }
    void SetWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }

    // The reply code of the last whole reply read (0 when none or when the read failed).
    int LastReplyCode() const { return m_nReplyCode; }

    // How much one listing may hold. A gauge lists a few hundred files; a listing beyond these
    // bounds is refused as a whole (List returns false with a message saying so), so a server
    // cannot make the client, its observers or their logs grow without end.
    struct Limits {
        size_t listEntries = 20000;
        uint64_t listBytes = 8u << 20;
    };
    void SetLimits(const Limits& l) { m_limits = l; }
    const Limits& GetLimits() const { return m_limits; }
    // True when the last List was refused for going beyond the limits: the entries it had
    // already reported belong to no whole listing and must not be used.
    bool LastListOverflowed() const { return m_bListOverflowed; }

    // Why the last List, Download or Upload failed (None after one that worked), and the reply
    // or error text that failed it. A later clean-up command never replaces them.
    FtpFailure LastFailure() const { return m_lastFailure; }
    // True when the last List failed after its entries had begun to arrive: what it reported
    // is no whole listing.
    bool LastListIncomplete() const { return m_bListIncomplete; }
    const std::string& FailureDetail() const { return m_strFailureDetail; }

    int32_t m_bConnected = 0;
    std::string m_strMessage;
    std::string m_strLastCommand;
    FtpListEntry m_entry;
    std::string m_strCurrentDir;
    int32_t m_nReplyClass = 0;
    int32_t m_bMdtmSupported = 1;
    int32_t m_bSingleEntry = 0;
    uint64_t m_nTotalBytes = 0;
    uint64_t m_nBytesDone = 0;
    int32_t m_bTransferring = 0;
    std::atomic<int32_t> m_bAbort{0};
    // A failed upload deletes what reached the server, unless the caller keeps the remote file
    // (an upload over a file the caller can put back itself).
    bool m_bDeleteFailedUpload = true;

protected:
    bool OpenControlChannel(const std::string& host, int port);
    bool WriteLine(const std::string& text);
    bool ReadLine();
    bool ReadReply();
    void NotifyMessage(const std::string& text);

private:
    friend class CDataSocket;

    // Ends a control wait that failed: the reply stream is out of step, so the channel is closed.
    bool ControlFailure(WaitResult why);
    // Closes the channel for a reason that stays the cause of what fails after it.
    bool LoseChannel(const std::string& why, FtpFailure as);
    // Records why the operation under way failed; returns false.
    bool Fail(FtpFailure kind, const std::string& detail);
    // The same for a command of the operation that failed: a refusal, or the channel lost.
    bool FailCommand();
    WaitHook ControlHook() const;
    WaitHook DataHook();
    int ReplyTimeout() const;

    // Sends PASV and works out where the data connection goes: the control connection's peer,
    // at the port the reply names.
    bool PassiveAddress(sockaddr_in& to, bool forUpload);
    bool StartDataConnection(FtpSocket& socket, const sockaddr_in& to);
    bool FinishDataConnection(FtpSocket& socket);
    void ParseLine(std::string_view line);

    std::unique_ptr<FtpSocket> m_pControlSocket;
    std::string m_readBuffer;
    int m_file = -1;  // upload source
    int m_nReplyCode = 0;
    int m_nGrace = 0;  // > 0 while the cancel hook is ignored (final reply after a stop)
    // While a reply is read: when it must be complete, however its bytes trickle in.
    std::optional<std::chrono::steady_clock::time_point> m_replyDeadline;
    Timeouts m_timeouts;
    Limits m_limits;
    size_t m_nListEntries = 0;
    bool m_bListOverflowed = false;
    bool m_bListIncomplete = false;
    FtpFailure m_lastFailure = FtpFailure::None;
    std::string m_strFailureDetail;
    std::string m_strLostReason;                       // why the channel was closed
    FtpFailure m_lostAs = FtpFailure::ConnectionLost;  // what closing it makes of a failure
    bool m_bInMultiLine = false;   // reading the further lines of a multi-line reply
    std::string m_strSendFailure;  // why the send loop of an upload stopped
    WaitHook m_waitHook;
    FtpLineCutter m_cutter;
};

}  // namespace nsFtpClient
