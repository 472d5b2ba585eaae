// The FTP client and the gauge connection against a hostile server on loopback: a listing that
// never ends, a reply that trickles in, a reply line that never ends and a multi-line reply that
// never closes. Each ends by itself, in bounded time and memory, with a message saying why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "core/ShowMessageBox.h"
#include "gauge/CFTPclient.h"
#include "gauge/CuTROVComm.h"
#include "tests/gauge/GaugeCommFakes.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

using namespace nsFtpClient;

namespace {

// Resident memory of this process in KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

class Messages : public CVekObserver {
public:
    explicit Messages(CFTPclient& c) : m_client(c) { Subscribe(&c, &Messages::Proc); }
    static void Proc(CVekObserver* o, CVekSubject*, uint32_t hint) {
        auto* self = static_cast<Messages*>(o);
        if (hint & FtpNotifyMessage)
            self->texts.push_back(self->m_client.m_strMessage);
        if (hint & FtpNotifyListItem)
            ++self->entries;
    }
    bool Saw(const std::string& part) const {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> texts;
    size_t entries = 0;

private:
    CFTPclient& m_client;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The control connection: each hostile reply ends the logon within the reply's deadline (plus a
// poll slice and some slack), never after the server has finished (or given up) on its own.
TEST(FtpHostileServer, RepliesThatNeverEndMeetTheirBounds) {
    struct Case {
        const char* mode;
        std::vector<std::string> extra;
        const char* message;
    } cases[] = {
        // 52 bytes, four a second: 13 s to the end of the line, the deadline is 1.5 s.
        {"slow-reply", {"--delay", "0.25"}, "Network error: the server did not answer in time"},
        {"endless-line", {}, "Network error: reply line too long"},
        {"endless-multiline", {}, "Network error: the server's reply did not end"},
    };
    for (const Case& c : cases) {
        trovtest::ServerProcess server;
        const int port = trovtest::StartHostileFtp(server, c.mode, c.extra);
        ASSERT_NE(port, 0) << c.mode;
        CFTPclient client;
        client.SetTimeouts({2000, 1500, 2000, 1000});
        Messages messages(client);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Logon("127.0.0.1", port, "u", "p", "", "", "", "", 0, 0)) << c.mode;
        EXPECT_LT(SecondsSince(start), 4.0) << c.mode;
        EXPECT_TRUE(messages.Saw(c.message)) << c.mode;
        EXPECT_EQ(client.m_bConnected, 0) << c.mode;
    }
}

// A listing that never ends stops at the entry bound or the byte bound, whichever comes first;
// the client says why, reports no entry past the bound and holds no more memory than before.
TEST(FtpHostileServer, AnEndlessListingIsRefusedAtItsBound) {
    struct Case {
        const char* what;
        CFTPclient::Limits limits;
    } cases[] = {
        {"entries", {500, 64u << 20}},
        {"bytes", {1000000, 256u << 10}},
    };
    for (const Case& c : cases) {
        trovtest::ServerProcess server;
        const int port = trovtest::StartHostileFtp(server, "endless-list");
        ASSERT_NE(port, 0);
        CFTPclient client;
        client.SetTimeouts({2000, 2000, 2000, 1000});
        client.SetLimits(c.limits);
        Messages messages(client);
        ASSERT_TRUE(client.Logon("127.0.0.1", port, "u", "p", "", "", "", "", 0, 0));
        const long before = ResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.List("")) << c.what;
        EXPECT_LT(SecondsSince(start), 10.0) << c.what;
        EXPECT_TRUE(client.LastListOverflowed()) << c.what;
        EXPECT_TRUE(messages.Saw("Dir list too long")) << c.what;
        EXPECT_NE(client.m_strMessage.find("Dir list too long"), std::string::npos) << c.what;
        EXPECT_LE(messages.entries, c.limits.listEntries) << c.what;
        EXPECT_LE(client.m_nBytesDone, c.limits.listBytes + CFTPclient::kChunk) << c.what;
        EXPECT_LT(ResidentKiB() - before, 32 * 1024) << c.what;
        // The session goes on: the server answered the end of the listing.
        EXPECT_EQ(client.m_bConnected, 1) << c.what;
        EXPECT_EQ(client.GetCurrentDir(), "/") << c.what;
    }
}

// The gauge connection offers no file of a listing cut at its bound, says so in Xfer.log, and
// keeps its logs bounded however much the server sends.
TEST(FtpHostileServer, TheGaugeConnectionOffersNothingFromAnEndlessListing) {
    trovtest::ServerProcess server;
    const int port = trovtest::StartHostileFtp(server, "endless-list");
    ASSERT_NE(port, 0);
    trovtest::TempFolder data;
    trovtest::SilentCommUi ui;
    trovtest::MapIni ini;
    const MessageBoxHandler previous =
        SetMessageBoxHandler([](const std::string&, unsigned, const unsigned*) { return kIdOk; });
    {
        FtpClientSettings settings;
        settings.port = port;
        CuTROVComm comm(ui, ini, settings, data.Path());
        comm.m_strAddress = "127.0.0.1";
        comm.SetTimeouts({2000, 2000, 2000, 1000});
        comm.SetLimits({300, 8u << 20});
        EXPECT_FALSE(comm.getDir("."));
        EXPECT_TRUE(comm.m_dirList.empty());
    }
    SetMessageBoxHandler(previous);
    const std::string xfer = trovtest::ReadFile(data / "Xfer.log");
    EXPECT_NE(xfer.find("Dir list too long"), std::string::npos) << xfer.substr(0, 2000);
    EXPECT_LT(xfer.size(), 300u * 200u);
    const std::string ftp = trovtest::ReadFile(data / "ftp.log");
    EXPECT_NE(ftp.find("Dir list too long"), std::string::npos);
}

// A log line holds one event of bounded length, whatever text the server sent.
TEST(FtpHostileServer, LogLinesStayBounded) {
    const std::string longText = std::string(100000, 'x') + "\r\nforged line";
    const std::string line = CuTROVComm::LogLineText(longText);
    EXPECT_LE(line.size(), CuTROVComm::kMaxLogLine + 40);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("(100013 characters)"), std::string::npos);
    EXPECT_EQ(CuTROVComm::LogLineText("226 a\r\nb"), "226 a  b");
}
