// The control connection against a scripted server on loopback: greeting and multi-line
// replies, the logon state machine, PWD, masking of the password, time-outs and cancel.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "gauge/CFTPclient.h"

using namespace nsFtpClient;

namespace {

// Answers the lines it receives from a script, one entry per received line, in order. A reply
// of "<silent>" answers nothing; the text is sent as it is (give the CR LF yourself).
class ScriptedServer {
public:
    // Binding, reading back the port and listening all happen here, before the thread exists.
    // Port() is therefore valid as soon as the constructor returns, and a client may connect at
    // once: the kernel queues the connection until Run reaches accept.
    ScriptedServer(std::string greeting, std::vector<std::string> replies)
        : m_greeting(std::move(greeting)), m_replies(std::move(replies)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port field asks the kernel for a free port, so the tests need no fixed
        // number. getsockname below reads back the one it chose.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 1);
        // Started last: Run reads m_listen without the lock, which holds because the descriptor is
        // already set by now.
        m_thread = std::thread([this] { Run(); });
    }
    // Shutting down the sockets wakes the thread from accept or recv, since join would otherwise
    // wait for as long as it blocks there. The lock is released before the join because Run takes
    // the same mutex on its way out; joining while holding it would deadlock.
    ~ScriptedServer() {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Run closes the socket and sets m_conn back to -1 under this same lock, so the
            // shutdown cannot hit a descriptor number that has since been reused.
            if (m_conn >= 0)
                ::shutdown(m_conn, SHUT_RDWR);
        }
        m_thread.join();
    }
    int Port() const { return m_port; }
    // Returns a copy made under the lock, because the server thread may still be appending.
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    // Serves a single client, then ends. The loop stops when the client closes the connection, on
    // a receive error, or when the destructor shuts the socket down.
    void Run() {
        const int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_conn = c;
        }
        Send(c, m_greeting);
        // Holds what has arrived but has no CR LF yet. TCP keeps no line boundaries, so one recv
        // may bring half a command or several.
        std::string buf;
        size_t next = 0;
        char tmp[512];
        for (;;) {
            const ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0)
                break;
            buf.append(tmp, static_cast<size_t>(n));
            size_t lf;
            while ((lf = buf.find("\r\n")) != std::string::npos) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Recorded before the reply goes out: once the client has read a reply, the
                    // line that caused it is already in the list.
                    m_received.push_back(buf.substr(0, lf));
                }
                buf.erase(0, lf + 2);
                // Every line uses up one script entry, "<silent>" included. Past the end of the
                // script each line gets a 502, so an unexpected command fails quickly instead of
                // running into a time-out.
                const std::string reply =
                    next < m_replies.size() ? m_replies[next++] : "502 unscripted\r\n";
                if (reply != "<silent>")
                    Send(c, reply);
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        ::close(c);
        m_conn = -1;
    }
    static void Send(int c, const std::string& s) {
        // An empty text sends nothing, which is how an empty greeting gives a server that stays
        // quiet. MSG_NOSIGNAL keeps a client that has already gone from ending the whole test
        // process with SIGPIPE.
        if (!s.empty())
            ::send(c, s.data(), s.size(), MSG_NOSIGNAL);
    }

    std::string m_greeting;
    std::vector<std::string> m_replies;
    int m_listen = -1;
    // -1 while no client is connected. Written by the server thread and read by the destructor,
    // both under m_mutex.
    int m_conn = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
    std::thread m_thread;
};

// Keeps every hint-1 text the client sends.
class MessageLog : public CVekObserver {
public:
    // Declare it after the client, as the tests here do: it keeps a reference and must be
    // destroyed first.
    explicit MessageLog(CFTPclient& c) : m_client(c) { Subscribe(&c, &MessageLog::Proc); }
    // The hint is a set of bits, so it is tested with &. The text is copied at once, because
    // m_strMessage holds just the latest message.
    static void Proc(CVekObserver* o, CVekSubject*, uint32_t hint) {
        auto* self = static_cast<MessageLog*>(o);
        if (hint & FtpNotifyMessage)
            self->messages.push_back(self->m_client.m_strMessage);
    }
    // Compares whole texts; a message that merely contains the text does not count.
    bool Saw(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    std::vector<std::string> messages;

private:
    CFTPclient& m_client;
};

// Logon type 0 dials the server directly, so the firewall host, user, password and port stay empty
// or 0.
bool Logon0(CFTPclient& c, int port, const std::string& password = "pw") {
    return c.Logon("127.0.0.1", port, "u", password, "", "", "", "", 0, 0);
}

}  // namespace

TEST(FtpControl, GreetingAndLogonType0) {
    struct Case {
        const char* what;
        std::string greeting;
        std::vector<std::string> replies;
        bool ok;
        // The exact lines the server must have received, in order. An extra command fails the case
        // just as a missing one does.
        std::vector<std::string> sent;
        // Whether "Login Error" is reported. That is so when the last step, ACCT, gets a 3xx and
        // the logon has no step left to go to; a plain 530 refusal fails without this text.
        bool loginError;
    } cases[] = {
        {"USER answered 230", "220 hi\r\n", {"230 ok\r\n"}, true, {"USER u"}, false},
        {"USER, PASS",
         "220 hi\r\n",
         {"331 pw\r\n", "230 ok\r\n"},
         true,
         {"USER u", "PASS pw"},
         false},
        {"PASS answered 332 asks ACCT",
         "220 hi\r\n",
         {"331 pw\r\n", "332 acct\r\n", "230 ok\r\n"},
         true,
         {"USER u", "PASS pw", "ACCT "},
         false},
        {"ACCT answered 3xx",
         "220 hi\r\n",
         {"331 pw\r\n", "332 acct\r\n", "331 again\r\n"},
         false,
         {"USER u", "PASS pw", "ACCT "},
         true},
        {"wrong password",
         "220 hi\r\n",
         {"331 pw\r\n", "530 no\r\n"},
         false,
         {"USER u", "PASS pw"},
         false},
        {"USER refused", "220 hi\r\n", {"530 no\r\n"}, false, {"USER u"}, false},
        {"multi-line greeting",
         "220-one\r\n220-two\r\n text\r\n220 done\r\n",
         {"230 ok\r\n"},
         true,
         {"USER u"},
         false},
        {"other numbers inside",
         "220-one\r\n230 not the end\r\n220 done\r\n",
         {"230 ok\r\n"},
         true,
         {"USER u"},
         false},
        {"bare code ends", "220-one\r\n220\r\n", {"230 ok\r\n"}, true, {"USER u"}, false},
        {"preliminary then 220",
         "120 soon\r\n220 now\r\n",
         {"230 ok\r\n"},
         true,
         {"USER u"},
         false},
        {"two preliminaries", "120 soon\r\n120 later\r\n", {}, false, {}, false},
        {"greeting 421", "421 busy\r\n", {}, false, {}, false},
        {"empty line", "\r\n", {}, false, {}, false},
        {"not a reply", "hello there\r\n", {}, false, {}, false},
        {"multi-line USER reply",
         "220 hi\r\n",
         {"331-a\r\n331 b\r\n", "230-x\r\n230 y\r\n"},
         true,
         {"USER u", "PASS pw"},
         false},
    };
    for (const auto& c : cases) {
        // A new server and client for each case, because replies are matched by position and a
        // leftover session would shift them.
        ScriptedServer server(c.greeting, c.replies);
        CFTPclient client;
        // Milliseconds; the second value is how long a reply may take.
        client.SetTimeouts({2000, 2000, 2000, 1000});
        MessageLog log(client);
        EXPECT_EQ(Logon0(client, server.Port()), c.ok) << c.what;
        EXPECT_EQ(client.m_bConnected, c.ok ? 1 : 0) << c.what;
        EXPECT_EQ(log.Saw("Login Error"), c.loginError) << c.what;
        client.CloseControlChannel();
        // No list holds a QUIT, so closing the channel is not expected to send one.
        EXPECT_EQ(server.Received(), c.sent) << c.what;
    }
}

TEST(FtpControl, PasswordMaskedAndFirewallHostText) {
    {
        ScriptedServer server("220 hi\r\n", {"331 pw\r\n", "230 ok\r\n"});
        CFTPclient client;
        MessageLog log(client);
        // The password has an "@" in it, so masking that stopped at such a character would show up
        // in the search below.
        ASSERT_TRUE(Logon0(client, server.Port(), "s3cret@example.com"));
        for (const auto& m : log.messages)
            EXPECT_EQ(m.find("s3cret"), std::string::npos) << m;
        // Eight stars for a password of 18 characters: the mask does not give away the length.
        EXPECT_TRUE(log.Saw("PASS ********"));
        client.CloseControlChannel();
        // Masking affects the reported text alone. Index 1 is the line after USER, and it carries
        // the real password.
        EXPECT_EQ(server.Received()[1], "PASS s3cret@example.com");
    }
    {
        // Type 1 connects to the firewall and names the server with its port in SITE.
        ScriptedServer server("220 fw\r\n",
                              {"331 fw pw\r\n", "230 fw ok\r\n", "331 site\r\n", "230 ok\r\n"});
        CFTPclient client;
        ASSERT_TRUE(client.Logon("10.9.9.9", 8021, "u", "p", "", "127.0.0.1", "fu", "fp",
                                 server.Port(), 1));
        client.CloseControlChannel();
        EXPECT_EQ(server.Received(),
                  (std::vector<std::string>{"USER fu", "PASS fp", "SITE 10.9.9.9:8021", "USER u"}));
    }
}

TEST(FtpControl, RefusalsBeforeAnyTraffic) {
    CFTPclient client;
    MessageLog log(client);
    EXPECT_FALSE(client.SendCommand("PWD", 2));
    EXPECT_EQ(client.m_strMessage, "Not logged in");
    // Type 9 has no row in the logon table, so the call fails before it connects.
    EXPECT_FALSE(client.Logon("127.0.0.1", 21, "u", "p", "", "", "", "", 0, 9));
    // One message for the two refused calls together.
    EXPECT_TRUE(log.messages.size() == 1);
    // Names are not looked up: only a dotted address is dialled.
    EXPECT_FALSE(client.Logon("localhost", 21, "u", "p", "", "", "", "", 0, 0));
    EXPECT_EQ(client.m_strMessage, "Unable to connect to server");
    // Yields a port on which nothing listens: the server takes a free one, the number is copied
    // out, and the destructor closes the socket before the lambda's caller goes on.
    const int closedPort = [] {
        ScriptedServer s("", {});
        return s.Port();
    }();
    EXPECT_FALSE(client.Logon("127.0.0.1", closedPort, "u", "p", "", "", "", "", 0, 0));
    EXPECT_EQ(client.m_strMessage, "Unable to connect to server");
    EXPECT_EQ(client.m_bConnected, 0);
}

TEST(FtpControl, PwdAndCommandLines) {
    ScriptedServer server("220 hi\r\n",
                          {"230 ok\r\n", "257 \"/Storage Card/TROV\" is current\r\n",
                           "257 no quotes here\r\n", "257 \"/open only\r\n", "250 ok\r\n"});
    CFTPclient client;
    ASSERT_TRUE(Logon0(client, server.Port()));
    // The three PWD replies in turn: the text between the quotes, an empty result without quotes,
    // and everything after the opening quote when the closing one is missing.
    EXPECT_EQ(client.GetCurrentDir(), "/Storage Card/TROV");
    EXPECT_EQ(client.GetCurrentDir(), "");
    EXPECT_EQ(client.GetCurrentDir(), "/open only");
    // A name with a line break never reaches the server.
    EXPECT_FALSE(client.SendCommand("DELE a\r\nDELE b", 2));
    // Gets the script's fifth reply, 250, which works out because the refused DELE used up no
    // entry.
    EXPECT_TRUE(client.SendCommand("NOOP", 2));
    client.CloseControlChannel();
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"USER u", "PWD", "PWD", "PWD", "NOOP"}));
}

TEST(FtpControl, SilentServerTimesOutAndCancelEndsTheWait) {
    using Clock = std::chrono::steady_clock;
    {
        ScriptedServer server("220 hi\r\n", {"230 ok\r\n", "<silent>"});
        CFTPclient client;
        client.SetTimeouts({2000, 400, 400, 200});
        ASSERT_TRUE(Logon0(client, server.Port()));
        const auto t0 = Clock::now();
        EXPECT_FALSE(client.SendCommand("NOOP", 2));
        // The reply deadline is 400 ms; the 3 s limit leaves room for a slow machine.
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
        EXPECT_EQ(client.m_bConnected, 0);
        EXPECT_NE(client.m_strMessage.find("did not answer"), std::string::npos);
        // The stream is out of step: nothing more goes out on it.
        EXPECT_FALSE(client.SendCommand("NOOP", 2));
        EXPECT_EQ(client.m_strMessage, "Not logged in");
    }
    {
        ScriptedServer server("220 hi\r\n", {"230 ok\r\n", "<silent>"});
        CFTPclient client;
        // With 60 s time-outs, only the hook can end the wait within the 2 s allowed below.
        client.SetTimeouts({2000, 60000, 60000, 1000});
        ASSERT_TRUE(Logon0(client, server.Port()));
        const auto t0 = Clock::now();
        // Set after the logon, so it can cancel nothing but the NOOP. Returning true ends the
        // wait.
        client.SetWaitHook([&] { return Clock::now() - t0 > std::chrono::milliseconds(150); });
        EXPECT_FALSE(client.SendCommand("NOOP", 2));
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
        EXPECT_EQ(client.m_strMessage, "Network error: cancelled");
    }
}

TEST(FtpControl, MdtmOffOnlyWhenNotImplemented) {
    // 550 for one file keeps MDTM for the others; 500 turns it off, and setting a time then sends
    // nothing.
    ScriptedServer server(
        "220 hi\r\n",
        {"230 ok\r\n", "550 no such file\r\n", "550 no pwd\r\n", "500 no type\r\n",
         "213 20240115103000\r\n", "500 unknown command\r\n", "550 no pwd\r\n", "500 no type\r\n"});
    CFTPclient client;
    ASSERT_TRUE(Logon0(client, server.Port()));
    // Starts at -1 so that the 0 expected below proves the call wrote a result.
    int64_t t = -1;
    client.GetFileTime(t, "a.wv3");
    // When MDTM fails the client tries another way, beginning with PWD. The script refuses that as
    // well, and the time comes back as 0.
    EXPECT_EQ(t, 0);
    EXPECT_EQ(client.m_bMdtmSupported, 1);
    client.GetFileTime(t, "b.wv3");
    EXPECT_NE(t, 0);
    client.GetFileTime(t, "c.wv3");
    EXPECT_EQ(client.m_bMdtmSupported, 0);
    // This must send nothing: the count of 8 below is one USER, three lines each for a and c, and
    // one for b.
    EXPECT_FALSE(client.SetFileTime(t, "c.wv3"));
    client.CloseControlChannel();
    const auto got = server.Received();
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[1], "MDTM a.wv3");
    EXPECT_EQ(got[2], "PWD");
    EXPECT_EQ(got[4], "MDTM b.wv3");
    EXPECT_EQ(got[5], "MDTM c.wv3");
}
