#pragma once
// Starts a server program for a test (the fake gauge, vsftpd), reads the port it announces or
// waits for a known port to accept, and stops it again when the object goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace trovtest {

// In a child process: becomes argv[0] with the arguments, or ends with 127 when it cannot.
[[noreturn]] inline void ExecOrExit(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Runs argv[0] with the arguments and waits for it; true when it ended with exit code 0.
inline bool RunToEnd(const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        ExecOrExit(argv);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // Runs argv[0] with the arguments; its standard output comes back through a pipe and its
    // standard error goes to errPath (or nowhere).
    bool Start(const std::vector<std::string>& argv, const std::string& errPath = "/dev/null") {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                ::dup2(err, 2);
            ::setpgid(0, 0);
            ExecOrExit(argv);
        }
        ::close(out[1]);
        m_out = out[0];
        return true;
    }

    // Reads the "PORT <n>" line the fake gauge prints; 0 when it never comes.
    int ReadAnnouncedPort(int timeoutMs = 10000) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_out, &set);
            timeval tv{0, 100000};
            if (::select(m_out + 1, &set, nullptr, nullptr, &tv) > 0) {
                char buf[256];
                const ssize_t n = ::read(m_out, buf, sizeof buf);
                if (n <= 0)
                    return 0;
                text.append(buf, static_cast<size_t>(n));
                const size_t p = text.find("PORT ");
                const size_t nl = p == std::string::npos ? p : text.find('\n', p);
                if (nl != std::string::npos)
                    return std::atoi(text.c_str() + p + 5);
            }
        }
        return 0;
    }

    // Waits until something accepts connections on 127.0.0.1:port.
    bool WaitForPort(int port, int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (!Running())
                return false;
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool Running() {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    void Stop() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 50; ++i) {
                if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                    m_pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (m_pid > 0) {
                ::kill(-m_pid, SIGKILL);
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
        }
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// A port nobody listens on at the moment of the call.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Starts the fake gauge over root; returns its port, 0 when it did not start.
inline int StartFakeGauge(ServerProcess& p, const std::string& root,
                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{
        "/usr/bin/python3", std::string(TROV_SOURCE_DIR) + "/tests/gauge/fake_gauge.py", root};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!p.Start(argv))
        return 0;
    return p.ReadAnnouncedPort();
}

// Starts the hostile FTP server in one of its modes; returns its port, 0 when it did not start.
inline int StartHostileFtp(ServerProcess& p, const std::string& mode,
                           const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  std::string(TROV_SOURCE_DIR) + "/tests/gauge/hostile_ftp.py",
                                  mode, "--lifetime", "40"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!p.Start(argv))
        return 0;
    return p.ReadAnnouncedPort();
}

}  // namespace trovtest
