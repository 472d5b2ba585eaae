/*
 * Wraps one non-blocking IPv4 TCP descriptor and bounds its blocking points through Wait. Create
 * comes first, then StartConnect and FinishConnect, and after that Receive and SendAll. The
 * transfer methods try the system call first and wait only when it would block. Time-outs,
 * cancellation and errors come back as WaitResult and leave the descriptor open, so closing is up
 * to the caller or the destructor.
 */
#include "gauge/FtpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace nsFtpClient {

FtpSocket::~FtpSocket() {
    Close();
}

bool FtpSocket::Create() {
    // Reusing the object closes the earlier descriptor first, so it is not leaked.
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

void FtpSocket::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // The reset makes a second Close harmless and lets the other methods recognise a closed
    // socket.
    m_fd = -1;
}

bool FtpSocket::StartConnect(const sockaddr_in& to) {
    if (m_fd < 0)
        return false;
    const int r = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // EINPROGRESS is the normal answer of a non-blocking socket; FinishConnect learns the real
    // outcome.
    return r == 0 || errno == EINPROGRESS;
}

WaitResult FtpSocket::Wait(short events, int timeoutMs, const WaitHook& hook) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps changes to the system time from stretching or cutting the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A time-out of 0 or less ends here without polling at all.
        if (left <= 0)
            return WaitResult::TimedOut;
        pollfd p{m_fd, events, 0};
        // The last slice is shortened to fit: with 120 ms the polls last about 50, 50 and 20 ms.
        const int r = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (r < 0 && errno != EINTR)
            return WaitResult::Failed;
        // Ready also covers an error or hang-up on the socket, so the caller's next system call
        // has to find out which it is.
        if (r > 0)
            return WaitResult::Ready;
        // Runs after a slice without an event or an interrupted poll. While data keeps flowing,
        // the hook is not called.
        if (hook && hook())
            return WaitResult::Cancelled;
    }
}

WaitResult FtpSocket::FinishConnect(int timeoutMs, const WaitHook& hook) {
    if (m_fd < 0)
        return WaitResult::Failed;
    const WaitResult w = Wait(POLLOUT, timeoutMs, hook);
    if (w != WaitResult::Ready)
        return w;
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connection also becomes writable, so only SO_ERROR tells success from refusal.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        return WaitResult::Failed;
    return WaitResult::Ready;
}

WaitResult FtpSocket::Receive(char* buffer, size_t size, size_t& got, int timeoutMs,
                              const WaitHook& hook) {
    got = 0;
    if (m_fd < 0)
        return WaitResult::Failed;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return WaitResult::Ready;
        }
        // A size of 0 would end here too, so callers must offer room for at least one byte.
        if (n == 0)
            return WaitResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return WaitResult::Failed;
        const WaitResult w = Wait(POLLIN, timeoutMs, hook);
        if (w != WaitResult::Ready)
            return w;
    }
}

WaitResult FtpSocket::SendAll(const char* data, size_t size, size_t& sent, int timeoutMs,
                              const WaitHook& hook) {
    sent = 0;
    if (m_fd < 0)
        return WaitResult::Failed;
    while (sent < size) {
        // May accept only part: if 4096 of 10000 bytes go out, the next call starts at 4096 with
        // 5904 left. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return WaitResult::Failed;
        // The time-out starts afresh with each wait, so it limits a stall and not the whole
        // transfer.
        const WaitResult w = Wait(POLLOUT, timeoutMs, hook);
        if (w != WaitResult::Ready)
            return w;
    }
    return WaitResult::Ready;
}

bool FtpSocket::Peer(sockaddr_in& out) const {
    socklen_t len = sizeof out;
    return m_fd >= 0 && ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&out), &len) == 0 &&
           out.sin_family == AF_INET;
}

bool MakeIPv4Address(const char* host, int port, sockaddr_in& out) {
    // Checked before the cast to 16 bits, where 70000 would silently become 4464.
    if (port <= 0 || port > 65535)
        return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return ::inet_pton(AF_INET, host, &out.sin_addr) == 1;
}

}  // namespace nsFtpClient
