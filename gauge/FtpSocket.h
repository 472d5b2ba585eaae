#pragma once
// A TCP socket for the FTP client whose every wait is bounded: the socket is non-blocking and
// each operation polls in short slices until it is ready, its time-out passes, or the caller's
// wait hook asks it to stop. Between slices the hook runs, so a user interface can repaint its
// progress and notice its Cancel button while the client waits.

#include <netinet/in.h>

#include <cstddef>
#include <functional>

namespace nsFtpClient {

enum class WaitResult { Ready, Closed, TimedOut, Cancelled, Failed };

// Called between wait slices; returning true ends the wait as cancelled.
using WaitHook = std::function<bool()>;

class FtpSocket {
public:
    // Length of one poll slice: how late a cancel request can be noticed at most.
    static constexpr int kSliceMs = 50;

    FtpSocket() = default;
    FtpSocket(const FtpSocket&) = delete;
    FtpSocket& operator=(const FtpSocket&) = delete;
    virtual ~FtpSocket();

    // Creates the socket (non-blocking stream socket); false when the system refuses.
    bool Create();
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Starts a connection without waiting; false when it failed at once.
    bool StartConnect(const sockaddr_in& to);
    // Waits until a started connection is made (or has failed).
    WaitResult FinishConnect(int timeoutMs, const WaitHook& hook);

    // Receives up to size bytes; Ready with got > 0, Closed at the end of the stream.
    WaitResult Receive(char* buffer, size_t size, size_t& got, int timeoutMs, const WaitHook& hook);
    // Sends all bytes unless the wait ends first; sent tells how many went out.
    WaitResult SendAll(const char* data, size_t size, size_t& sent, int timeoutMs,
                       const WaitHook& hook);

    // The address of the connected peer; false when unknown.
    bool Peer(sockaddr_in& out) const;

private:
    WaitResult Wait(short events, int timeoutMs, const WaitHook& hook);
    int m_fd = -1;
};

// A dotted IPv4 address and port; false for anything else (names are not looked up).
bool MakeIPv4Address(const char* host, int port, sockaddr_in& out);

}  // namespace nsFtpClient
