// Listings, downloads and uploads against the fake gauge: byte for byte, file times, cancel,
// refusals, a dropped connection and a server that stops sending.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "gauge/CFTPclient.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

using namespace nsFtpClient;
using trovtest::TempFolder;

namespace {

// Records what the client reports; can stop a transfer after a number of chunks.
class Recorder : public CVekObserver {
public:
    // Each test declares the recorder after its client, so the reference stays good for the
    // recorder's whole life.
    explicit Recorder(CFTPclient& c) : m_client(c) { Subscribe(&c, &Recorder::Proc); }
    // Runs inside the client's own List, Download or Upload call, so it sees the client's fields
    // as they are at that moment.
    static void Proc(CVekObserver* o, CVekSubject*, uint32_t hint) {
        auto* self = static_cast<Recorder*>(o);
        CFTPclient& c = self->m_client;
        if (hint & FtpNotifyMessage)
            self->messages.push_back(c.m_strMessage);
        if (hint & FtpNotifyBytes) {
            ++self->chunks;
            // The abort is requested from within the transfer that is being counted. With >= every
            // later chunk asks again, because the count is not reset between transfers.
            if (self->abortAfterChunks > 0 && self->chunks >= self->abortAfterChunks)
                c.m_bAbort = 1;
        }
        // Copied, because the client fills the same m_entry for the next line of the listing.
        if (hint & FtpNotifyListItem)
            self->entries.push_back(c.m_entry);
        if (hint & FtpNotifyDone)
            ++self->done;
    }
    // Matches the start of a message, unlike a search for the text anywhere in it.
    bool Saw(const std::string& prefix) const {
        for (const auto& m : messages)
            if (m.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> messages;
    std::vector<FtpListEntry> entries;
    int chunks = 0;
    int done = 0;
    // 0 lets transfers run to their end.
    int abortAfterChunks = 0;

private:
    CFTPclient& m_client;
};

class FakeGaugeTransfer : public ::testing::Test {
protected:
    void StartGauge(const std::vector<std::string>& extra = {}) {
        port = trovtest::StartFakeGauge(server, gaugeRoot.Path(), extra);
        // The assertion leaves only this function. When it fails during SetUp, GoogleTest skips
        // the test body, so no test runs against port 0.
        ASSERT_NE(port, 0) << "the fake gauge did not start";
    }
    void SetUp() override { StartGauge(); }
    bool LogOn(CFTPclient& c) {
        return c.Logon("127.0.0.1", port, "anonymous", "guest@example.com", "", "", "", "", 0, 0);
    }
    // A path on the local disk, inside the folder the fake gauge serves. Tests use it to plant and
    // inspect files without going through FTP.
    std::string Jobs(const std::string& name = "") const {
        return gaugeRoot / ("Storage Card/TROV/jobs/" + name);
    }

    TempFolder gaugeRoot;
    TempFolder local;
    // Declared after the folders, so it is destroyed before the folder it serves.
    trovtest::ServerProcess server;
    int port = 0;
};

}  // namespace

TEST_F(FakeGaugeTransfer, ListsDosEntriesWithLocalTimes) {
    trovtest::WriteFile(Jobs("JOB1.WV3"), std::string(1234, 'x'));
    trovtest::WriteFile(Jobs("My Job 2.wv3"), "abc");
    // Set after the write, which would otherwise replace the time with the current one.
    trovtest::SetMTime(Jobs("JOB1.WV3"), trovtest::LocalTime(2024, 1, 15, 15, 30));
    trovtest::SetMTime(Jobs("My Job 2.wv3"), trovtest::LocalTime(2023, 12, 31, 0, 5));
    CFTPclient c;
    Recorder r(c);
    ASSERT_TRUE(LogOn(c));
    // "\" separators and another case than the folder's own.
    ASSERT_TRUE(c.SendCommand("CWD \\Storage Card\\TROV\\JOBS", 2));
    ASSERT_TRUE(c.List(""));
    // The folder's own spelling as the gauge gives it, not the "JOBS" that was sent.
    EXPECT_EQ(c.m_strCurrentDir, "/Storage Card/TROV/jobs");
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].name, "JOB1.WV3");
    EXPECT_EQ(r.entries[0].size, 1234);
    EXPECT_EQ(r.entries[0].type, FtpListEntry::File);
    EXPECT_EQ(r.entries[0].time, trovtest::LocalTime(2024, 1, 15, 15, 30));
    EXPECT_EQ(r.entries[1].name, "My Job 2.wv3");
    EXPECT_EQ(r.entries[1].time, trovtest::LocalTime(2023, 12, 31, 0, 5));
    // One completion notice for the whole listing, not one for each entry.
    EXPECT_EQ(r.done, 1);

    r.entries.clear();
    ASSERT_TRUE(c.SendCommand("CWD \\Storage Card\\TROV", 2));
    ASSERT_TRUE(c.List(""));
    ASSERT_EQ(r.entries.size(), 4u);
    for (const auto& e : r.entries)
        EXPECT_EQ(e.type, FtpListEntry::Directory) << e.name;

    // A one-file lookup by listing sends no entry notification but keeps the entry.
    r.entries.clear();
    // The flag stays set until the caller clears it. Left at 1, it would silence the entries of
    // later listings as well.
    c.m_bSingleEntry = 1;
    ASSERT_TRUE(c.List("jobs/JOB1.WV3"));
    c.m_bSingleEntry = 0;
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(c.m_entry.name, "JOB1.WV3");
}

TEST_F(FakeGaugeTransfer, DownloadAndUploadByteForByteWithTimes) {
    const std::string bytes = trovtest::RandomBytes(100000);
    trovtest::WriteFile(Jobs("BIG.WV3"), bytes);
    trovtest::SetMTime(Jobs("BIG.WV3"), trovtest::LocalTime(2024, 1, 15, 10, 30));
    // An existing file, to show that a finished download replaces it completely.
    trovtest::WriteFile(local / "BIG.WV3", "old contents");

    CFTPclient c;
    Recorder r(c);
    ASSERT_TRUE(LogOn(c));
    ASSERT_TRUE(c.Download("/Storage Card/TROV/jobs/BIG.WV3", local / "BIG.WV3"));
    EXPECT_EQ(c.m_nTotalBytes, bytes.size());  // SIZE answered: binary mode came first
    EXPECT_EQ(trovtest::ReadFile(local / "BIG.WV3"), bytes);
    // Fewer than four notices for 100000 bytes would mean steps of more than 33,000 bytes, too
    // coarse for showing progress or reacting to a cancel.
    EXPECT_GE(r.chunks, 4);
    // Nothing matching "ftp" may be left beside the target, here after success and in the tests
    // below after a failure.
    EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);
    int64_t t = 0;
    c.GetFileTime(t, "/Storage Card/TROV/jobs/BIG.WV3");
    EXPECT_EQ(t, trovtest::LocalTime(2024, 1, 15, 10, 30));

    // An odd length, so the last piece is a partial one for any even chunk size.
    const std::string up = trovtest::RandomBytes(70001, 9);
    trovtest::WriteFile(local / "UP.WV3", up);
    ASSERT_TRUE(c.SendCommand("CWD \\Storage Card\\TROV", 2));
    ASSERT_TRUE(c.Upload(local / "UP.WV3", "jobs/UP.WV3"));
    EXPECT_EQ(trovtest::ReadFile(Jobs("UP.WV3")), up);
    // The odd minute and the seconds would expose a stamp that gets rounded on the way.
    const int64_t stamp = trovtest::LocalTime(2022, 6, 30, 23, 59, 58);
    EXPECT_TRUE(c.SetFileTime(stamp, "jobs/UP.WV3"));
    EXPECT_EQ(trovtest::MTime(Jobs("UP.WV3")), stamp);

    // An empty file goes both ways too.
    trovtest::WriteFile(local / "EMPTY.ini", "");
    ASSERT_TRUE(c.Upload(local / "EMPTY.ini", "Settings/EMPTY.ini"));
    ASSERT_TRUE(c.Download("Settings/EMPTY.ini", local / "back.ini"));
    EXPECT_EQ(trovtest::ReadFile(local / "back.ini"), "");

    // A local file that cannot be sent says why, and the session goes on.
    ASSERT_EQ(::mkfifo((local / "pipe.wv3").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* detail;
    } unsendable[] = {
        {"missing.wv3", "No such file or directory"},
        {"pipe.wv3", "not a regular file"},
    };
    for (const auto& u : unsendable) {
        SCOPED_TRACE(u.name);
        EXPECT_FALSE(c.Upload(local / u.name, std::string("jobs/") + u.name));
        // The message is the same for both files; only FailureDetail tells the causes apart.
        EXPECT_EQ(c.m_strMessage, "Unable to open file on local machine");
        EXPECT_EQ(c.LastFailure(), FtpFailure::LocalFile);
        EXPECT_EQ(c.FailureDetail(), u.detail);
    }
    EXPECT_TRUE(c.SendCommand("NOOP", 2));
}

TEST_F(FakeGaugeTransfer, CancelledDownloadLeavesTheOldFile) {
    // 4 MiB, so that plenty is still to come when the second chunk triggers the stop.
    trovtest::WriteFile(Jobs("BIG.WV3"), trovtest::RandomBytes(4 << 20));
    trovtest::WriteFile(local / "BIG.WV3", "old contents");
    CFTPclient c;
    Recorder r(c);
    ASSERT_TRUE(LogOn(c));
    r.abortAfterChunks = 2;
    EXPECT_FALSE(c.Download("Storage Card/TROV/jobs/BIG.WV3", local / "BIG.WV3"));
    EXPECT_EQ(trovtest::ReadFile(local / "BIG.WV3"), "old contents");
    EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);
    // A stop is no fault of the local file.
    EXPECT_FALSE(r.Saw("Could not write to local file"));
    EXPECT_EQ(c.m_strMessage, "Transfer has canceled.");
    EXPECT_EQ(c.LastFailure(), FtpFailure::Cancelled);
    // The session goes on.
    r.abortAfterChunks = 0;
    // Needs the control connection to be back in step: a leftover reply from the stopped transfer
    // would be read as the answer to this NOOP.
    EXPECT_TRUE(c.SendCommand("NOOP", 2));
}

TEST_F(FakeGaugeTransfer, CancelledOrRefusedUploadIsDeleted) {
    trovtest::WriteFile(local / "UP.WV3", trovtest::RandomBytes(4 << 20));
    CFTPclient c;
    Recorder r(c);
    ASSERT_TRUE(LogOn(c));
    ASSERT_TRUE(c.SendCommand("CWD \\Storage Card\\TROV", 2));

    // The fake gauge refuses this file by its name, before it has stored anything.
    EXPECT_FALSE(c.Upload(local / "UP.WV3", "jobs/refuse_me.wv3"));
    // The clean-up is sent even after a refused STOR. Its own reply must not overwrite the stored
    // reason, which the next checks confirm.
    EXPECT_TRUE(r.Saw("DELE jobs/refuse_me.wv3"));
    // The gauge's refusal of STOR, not its answer to the clean-up DELE.
    EXPECT_EQ(c.m_strMessage, "Transfer has failed.\n\n550 Refused.");
    EXPECT_EQ(c.LastFailure(), FtpFailure::Refused);
    EXPECT_EQ(c.FailureDetail(), "550 Refused.");

    r.abortAfterChunks = 2;
    EXPECT_FALSE(c.Upload(local / "UP.WV3", "jobs/UP.WV3"));
    EXPECT_EQ(c.m_strMessage, "Transfer has canceled.");
    EXPECT_EQ(c.LastFailure(), FtpFailure::Cancelled);
    // The gauge had already taken part of the file; the DELE after the stop has to remove that
    // part.
    EXPECT_FALSE(std::filesystem::exists(Jobs("UP.WV3")));
    r.abortAfterChunks = 0;
    EXPECT_TRUE(c.SendCommand("NOOP", 2));
}

TEST_F(FakeGaugeTransfer, ServerStopsSendingOrAnswering) {
    using Clock = std::chrono::steady_clock;
    // Names beginning with "stall_" and "hang_" make the fake gauge stop sending data or leave a
    // command unanswered.
    trovtest::WriteFile(Jobs("stall_x.wv3"), "data");
    trovtest::WriteFile(local / "stall_x.wv3", "old");
    CFTPclient c;
    c.SetTimeouts({2000, 2000, 400, 400});
    ASSERT_TRUE(LogOn(c));
    auto t0 = Clock::now();
    EXPECT_FALSE(c.Download("Storage Card/TROV/jobs/stall_x.wv3", local / "stall_x.wv3"));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(4));
    EXPECT_EQ(trovtest::ReadFile(local / "stall_x.wv3"), "old");
    EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);

    // A command the server never answers ends at the time-out and closes the session.
    CFTPclient d;
    d.SetTimeouts({2000, 400, 400, 400});
    ASSERT_TRUE(LogOn(d));
    t0 = Clock::now();
    // 0 alone would also fit an empty file; the closed session checked below shows that it was the
    // time-out.
    EXPECT_EQ(d.GetFileSize("hang_x.wv3"), 0);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(d.m_bConnected, 0);

    // Cancel through the wait hook ends a stalled transfer at once.
    CFTPclient e;
    e.SetTimeouts({2000, 60000, 60000, 400});
    ASSERT_TRUE(LogOn(e));
    t0 = Clock::now();
    // Installed after the logon and after t0 is reset, so the 300 ms cover the download alone. The
    // lambda refers to t0 itself, so a later change to it would move the deadline.
    e.SetWaitHook([&] { return Clock::now() - t0 > std::chrono::milliseconds(300); });
    EXPECT_FALSE(e.Download("Storage Card/TROV/jobs/stall_x.wv3", local / "stall_x.wv3"));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(trovtest::ReadFile(local / "stall_x.wv3"), "old");
}

// A failed download says what failed: a gauge that stops sending is a time-out, not a local file
// that could not be written; a local file that really cannot be replaced says so; a gauge that
// sends less than SIZE announced says that; a refusal keeps the gauge's reply.
TEST_F(FakeGaugeTransfer, FailedDownloadSaysWhatFailed) {
    trovtest::WriteFile(Jobs("stall_x.wv3"), "data");
    trovtest::WriteFile(Jobs("J.wv3"), "data");
    trovtest::WriteFile(Jobs("short_x.wv3"), std::string(10000, 's'));
    // The folder has to contain something: a file cannot be renamed over a non-empty directory, so
    // putting the download in place fails.
    std::filesystem::create_directories(local / "busy.wv3/inside");  // a folder in the way
    const struct {
        const char* what;
        const char* remote;
        const char* local;
        // Compared as a prefix, so "550 " accepts whatever wording the gauge adds after the code.
        const char* message;
        FtpFailure kind;
    } cases[] = {
        {"gauge stops sending", "stall_x.wv3", "stall_x.wv3", "Network Error: Get (timed out)",
         FtpFailure::ConnectionLost},
        {"local file cannot be replaced", "J.wv3", "busy.wv3", "Could not write to local file",
         FtpFailure::LocalFile},
        {"gauge sends half", "short_x.wv3", "short_x.wv3",
         "Transfer has failed: 5000 of 10000 bytes arrived", FtpFailure::ShortTransfer},
        {"no such file", "none.wv3", "none.wv3", "550 ", FtpFailure::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client for every row, because a stalled transfer may cost the session.
        CFTPclient client;
        client.SetTimeouts({2000, 2000, 400, 400});
        Recorder r(client);
        ASSERT_TRUE(LogOn(client));
        EXPECT_FALSE(
            client.Download(std::string("Storage Card/TROV/jobs/") + c.remote, local / c.local));
        // rfind with position 0 looks only at the start of the message, so 0 means that it begins
        // with the expected text.
        EXPECT_EQ(client.m_strMessage.rfind(c.message, 0), 0u) << client.m_strMessage;
        EXPECT_EQ(client.LastFailure(), c.kind);
        // Of the messages sent on the way, one starting with "Could not write" is allowed only in
        // the row that expects exactly that.
        for (const std::string& m : r.messages)
            EXPECT_TRUE(m.rfind("Could not write", 0) != 0 || m == c.message) << m;
        EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);
    }
}

TEST_F(FakeGaugeTransfer, DroppedConnectionMidTransfer) {
    // SetUp has already started a gauge without options. It is replaced by a throttled one, and
    // StartGauge stores the new port for LogOn.
    server.Stop();
    StartGauge({"--throttle", "1000000"});
    trovtest::WriteFile(Jobs("drop_big.wv3"), trovtest::RandomBytes(3 << 20));
    trovtest::WriteFile(local / "drop_big.wv3", "old");
    CFTPclient c;
    c.SetTimeouts({2000, 3000, 3000, 1000});
    Recorder r(c);
    ASSERT_TRUE(LogOn(c));
    EXPECT_FALSE(c.Download("Storage Card/TROV/jobs/drop_big.wv3", local / "drop_big.wv3"));
    // Together with the next check this shows that the break came midway: some data arrived, but
    // less than the full 3 MiB (3145728 bytes).
    EXPECT_GT(r.chunks, 0);
    EXPECT_LT(c.m_nBytesDone, 3u << 20);
    EXPECT_EQ(trovtest::ReadFile(local / "drop_big.wv3"), "old");
    EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);
    // Losing the connection also ends the session, whereas after a cancel it stays usable.
    EXPECT_EQ(c.m_bConnected, 0);
    EXPECT_EQ(c.LastFailure(), FtpFailure::ConnectionLost);
}
