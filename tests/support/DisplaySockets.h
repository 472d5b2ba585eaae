#pragma once
// Displays of a test's own, on Unix sockets: one that takes connections and says nothing, a
// Wayland display that misbehaves in the ways a broken compositor does, and a relay that puts a
// slow link in front of a real display.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trovtest {

// A listening socket that takes every connection. While nobody serves it, it is a display that
// never answers: the kernel completes each connection itself, so a client's connect succeeds and
// its first request waits for an answer that never comes.
class ListeningSocket {
public:
    ListeningSocket() = default;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    ~ListeningSocket() { Close(); }

    bool Listen(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address))
            return false;
        m_path = path;
        return ::listen(m_fd, 16) == 0;
    }

    // Listens as an X11 display whose number nobody has taken; its name such as ":57", or empty.
    // The number is held as X servers hold theirs, by its lock file, so that no X server of
    // another test takes it meanwhile.
    QString ListenAsX11Display() {
        // Where no X server has run yet, the folder is made as the servers make it.
        if (::mkdir("/tmp/.X11-unix", 0777) == 0)
            ::chmod("/tmp/.X11-unix", 01777);
        for (int n = 50; n < 1000; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0)
                continue;
            char pid[16];
            const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
            const bool written = ::write(fd, pid, static_cast<size_t>(size)) == size;
            ::close(fd);
            m_lock = lock;
            if (written && Listen("/tmp/.X11-unix/X" + std::to_string(n)))
                return ":" + QString::number(n);
            Close();
        }
        return {};
    }

    int fd() const { return m_fd; }

private:
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        for (std::string* path : {&m_path, &m_lock}) {
            if (!path->empty())
                ::unlink(path->c_str());
            path->clear();
        }
    }

    int m_fd = -1;
    std::string m_path;
    std::string m_lock;
};

// Serves a listening socket's connections on a thread of its own until it is destroyed.
class SocketServer {
public:
    SocketServer() = default;
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;
    virtual ~SocketServer() { Stop(); }

protected:
    // Starts serving; derived classes call it once they are ready.
    bool Serve(int listening) {
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            return false;
        m_listening = listening;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    // Stops serving; a derived class calls it first in its destructor.
    void Stop() {
        if (!m_thread.joinable())
            return;
        ::close(m_stop[1]);
        m_thread.join();
        ::close(m_stop[0]);
        for (const int fd : m_open)
            ::close(fd);
        m_open.clear();
    }

    // A connection was taken: false ends it at once.
    virtual bool Accepted(int connection) = 0;
    // What a connection said (empty: it hung up) and the descriptors it passed with it, which
    // the server then owns; false ends the connection.
    virtual bool Said(int connection, const std::string& bytes, std::vector<int> passed) = 0;
    // When the server must wake next, whatever its connections say; then Wake is called.
    virtual std::chrono::steady_clock::time_point NextWake() {
        return std::chrono::steady_clock::time_point::max();
    }
    virtual void Wake() {}
    virtual void Ended(int connection) { (void)connection; }

    // Sends bytes, the descriptors passed with their first part.
    static void SendAll(int fd, const std::string& bytes, const std::vector<int>& passed = {}) {
        size_t done = 0;
        while (done < bytes.size()) {
            iovec part{const_cast<char*>(bytes.data() + done), bytes.size() - done};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostPassed)] = {};
            if (done == 0 && !passed.empty() && passed.size() <= kMostPassed) {
                message.msg_control = control;
                message.msg_controllen = CMSG_SPACE(sizeof(int) * passed.size());
                cmsghdr* header = CMSG_FIRSTHDR(&message);
                header->cmsg_level = SOL_SOCKET;
                header->cmsg_type = SCM_RIGHTS;
                header->cmsg_len = CMSG_LEN(sizeof(int) * passed.size());
                std::memcpy(CMSG_DATA(header), passed.data(), sizeof(int) * passed.size());
            }
            const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    static void CloseAll(const std::vector<int>& passed) {
        for (const int fd : passed)
            ::close(fd);
    }

    static constexpr size_t kMostPassed = 16;

    void EndConnection(int fd) {
        for (size_t i = 0; i < m_open.size(); ++i) {
            if (m_open[i] == fd) {
                m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(i));
                Ended(fd);
                ::close(fd);
                return;
            }
        }
    }

    std::vector<int> m_open;

private:
    void Run() {
        for (;;) {
            std::vector<pollfd> watched = {{m_stop[0], POLLIN, 0}, {m_listening, POLLIN, 0}};
            for (const int fd : m_open)
                watched.push_back({fd, POLLIN, 0});
            int timeout = -1;
            const auto next = NextWake();
            if (next != std::chrono::steady_clock::time_point::max()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                    next - std::chrono::steady_clock::now());
                timeout =
                    static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
            }
            if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
                return;
            if (watched[0].revents)
                return;
            Wake();
            if (watched[1].revents & POLLIN) {
                const int connection = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    m_open.push_back(connection);
                    if (!Accepted(connection))
                        EndConnection(connection);
                }
            }
            for (size_t i = 2; i < watched.size(); ++i) {
                // One ended meanwhile may have left its number to a new connection.
                if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)) ||
                    std::find(m_open.begin(), m_open.end(), watched[i].fd) == m_open.end())
                    continue;
                // X11 clients on the same machine are passed shared memory this way.
                char buffer[65536];
                iovec part{buffer, sizeof buffer};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostPassed)];
                msghdr message{};
                message.msg_iov = &part;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                const ssize_t n =
                    ::recvmsg(watched[i].fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                std::vector<int> passed;
                for (cmsghdr* header = CMSG_FIRSTHDR(&message); n >= 0 && header;
                     header = CMSG_NXTHDR(&message, header)) {
                    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                        continue;
                    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    const size_t at = passed.size();
                    passed.resize(at + count);
                    std::memcpy(passed.data() + at, CMSG_DATA(header), count * sizeof(int));
                }
                const std::string bytes = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
                if (!Said(watched[i].fd, bytes, std::move(passed)) || bytes.empty())
                    EndConnection(watched[i].fd);
            }
        }
    }

    int m_listening = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// A Wayland display that takes the connection and then fails the client, as a broken or
// misconfigured compositor does.
class FakeWaylandDisplay : public SocketServer {
public:
    enum class Fault {
        kHangsUp,                 // closes every connection at once
        kAnswersGarbage,          // answers with bytes that are not Wayland
        kHangsUpAfterARoundTrip,  // answers round trips, and hangs up at the first other request
    };

    ~FakeWaylandDisplay() override { Stop(); }

    // Listens at path and serves every connection with the fault.
    bool Listen(const std::string& path, Fault fault) {
        if (fault == Fault::kHangsUp)
            return ListenAnswering(path, "", true);
        if (fault == Fault::kAnswersGarbage)
            return ListenAnswering(path, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n",
                                   false);
        m_roundTrips = true;
        return m_socket.Listen(path) && Serve(m_socket.fd());
    }

    // Listens at path and answers every connection with answer as soon as it is taken, then hangs
    // up or waits for the client to.
    bool ListenAnswering(const std::string& path, const std::string& answer, bool hangUp) {
        m_answer = answer;
        m_hangUp = hangUp;
        return m_socket.Listen(path) && Serve(m_socket.fd());
    }

    // What the clients said, once they said at least bytes or the time is up.
    std::string Heard(size_t bytes, std::chrono::milliseconds within) {
        std::unique_lock<std::mutex> lock(m_heardMutex);
        m_said.wait_for(lock, within, [&] { return m_heard.size() >= bytes; });
        return m_heard;
    }

private:
    bool Accepted(int connection) override {
        if (m_roundTrips)
            return true;
        SendAll(connection, m_answer);
        return !m_hangUp;
    }

    bool Said(int connection, const std::string& bytes, std::vector<int> passed) override {
        CloseAll(passed);
        {
            const std::lock_guard<std::mutex> lock(m_heardMutex);
            m_heard += bytes;
        }
        m_said.notify_all();
        if (!m_roundTrips)
            return true;
        std::string& pending = m_pending[connection];
        pending += bytes;
        // Each request: the object, its size over its opcode, then its arguments. A round trip
        // is wl_display.sync, answered by the done event of the callback it makes.
        while (pending.size() >= 8) {
            uint32_t header[2];
            std::memcpy(header, pending.data(), sizeof header);
            const uint32_t size = header[1] >> 16;
            if (size < 8)
                return false;
            if (pending.size() < size)
                return true;
            if (header[0] != 1 || (header[1] & 0xFFFFu) != 0 || size != 12)
                return false;
            uint32_t done[3] = {0, 12u << 16, 1};
            std::memcpy(&done[0], pending.data() + 8, 4);
            SendAll(connection, std::string(reinterpret_cast<const char*>(done), sizeof done));
            pending.erase(0, size);
        }
        return true;
    }

    void Ended(int connection) override { m_pending.erase(connection); }

    ListeningSocket m_socket;
    bool m_roundTrips = false;
    std::string m_answer;
    bool m_hangUp = false;
    std::map<int, std::string> m_pending;
    std::mutex m_heardMutex;
    std::condition_variable m_said;
    std::string m_heard;
};

// Passes every connection made to a listening socket on to a real display, and what either side
// says to the other (with the descriptors it passes), each piece late by the same delay: a display
// over a slow link, which answers all along.
class DelayingRelay : public SocketServer {
public:
    ~DelayingRelay() override {
        Stop();
        for (const Piece& piece : m_pieces)
            CloseAll(piece.passed);
    }

    bool Start(int listening, const std::string& displaySocket, std::chrono::milliseconds delay) {
        m_target = displaySocket;
        m_delay = delay;
        return Serve(listening);
    }

private:
    struct Piece {
        std::chrono::steady_clock::time_point due;
        int to;
        std::string bytes;
        std::vector<int> passed;
    };

    bool Accepted(int connection) override {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_target.c_str(),
                    std::min(m_target.size() + 1, sizeof address.sun_path - 1));
        const int display = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (display < 0 ||
            ::connect(display, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (display >= 0)
                ::close(display);
            return false;
        }
        m_open.push_back(display);
        m_peer[connection] = display;
        m_peer[display] = connection;
        return true;
    }

    bool Said(int from, const std::string& bytes, std::vector<int> passed) override {
        const auto peer = m_peer.find(from);
        if (peer == m_peer.end()) {
            CloseAll(passed);
            return false;
        }
        // Pieces keep their order: none is due before the one said before it.
        auto due = std::chrono::steady_clock::now() + m_delay;
        if (!m_pieces.empty() && m_pieces.back().due > due)
            due = m_pieces.back().due;
        m_pieces.push_back({due, peer->second, bytes, std::move(passed)});
        return true;
    }

    std::chrono::steady_clock::time_point NextWake() override {
        return m_pieces.empty() ? std::chrono::steady_clock::time_point::max()
                                : m_pieces.front().due;
    }

    void Wake() override {
        const auto now = std::chrono::steady_clock::now();
        while (!m_pieces.empty() && m_pieces.front().due <= now) {
            const Piece piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            // An empty piece is a side that hung up: the other side's end follows it.
            if (piece.bytes.empty())
                EndConnection(piece.to);
            else if (m_peer.count(piece.to))
                SendAll(piece.to, piece.bytes, piece.passed);
            CloseAll(piece.passed);
        }
    }

    void Ended(int connection) override {
        // Its number may be taken by the next connection: nothing more goes to it.
        for (auto piece = m_pieces.begin(); piece != m_pieces.end();) {
            if (piece->to == connection) {
                CloseAll(piece->passed);
                piece = m_pieces.erase(piece);
            } else {
                ++piece;
            }
        }
        const auto peer = m_peer.find(connection);
        if (peer == m_peer.end())
            return;
        const int other = peer->second;
        m_peer.erase(peer);
        m_peer.erase(other);
    }

    std::string m_target;
    std::chrono::milliseconds m_delay{0};
    std::map<int, int> m_peer;
    std::deque<Piece> m_pieces;
};

}  // namespace trovtest
