// The FTP client against vsftpd, an independent stock server, started here on a loopback port
// with a private configuration: logon, PWD, SIZE, RETR, STOR, DELE and both forms of MDTM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "gauge/CFTPclient.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

using namespace nsFtpClient;

namespace {

// Runs the client against a real vsftpd process that serves a private folder tree to anonymous
// users. SetUp builds the tree, writes the configuration and waits for the port; the test then
// puts files straight on disk and fetches them over FTP, or sends them over FTP and checks them on
// disk. Where the server is absent, the user is not root or the start fails, the test is skipped
// rather than failed, so these outcomes say nothing about the client.
class Vsftpd : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, and the test body is then not run, so the lines
        // below may count on the program and on root rights.
        if (::access("/usr/sbin/vsftpd", X_OK) != 0)
            GTEST_SKIP() << "vsftpd is not installed";
        if (::geteuid() != 0)
            GTEST_SKIP() << "vsftpd needs root to start";
        // vsftpd refuses an anonymous root that its user may write, and reads it as user "ftp"
        // (which is why the folder is one an unprivileged user can reach).
        std::filesystem::create_directories(dir / "root/up");
        std::filesystem::create_directories(dir / "empty");
        ::chmod((dir / "root").c_str(), 0755);
        ::chmod((dir / "root/up").c_str(), 0777);
        port = trovtest::FreeLoopbackPort();
        int pasv = trovtest::FreeLoopbackPort();
        // The passive range is 41 ports wide and must end below 65536. A high port such as 65001
        // becomes 40000 + 5001 = 45001.
        if (pasv > 65000)
            pasv = 40000 + pasv % 20000;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the server reads it. use_localtime matters to the test, which compares MDTM times
        // with local times, and mdtm_write lets it set them. anon_other_write_enable is needed for
        // DELE.
        std::ofstream(dir / "vsftpd.conf")
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
               "anon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
               "anon_root="
            << dir / "root"
            << "\nno_anon_password=YES\nuse_localtime=YES\n"
               "mdtm_write=YES\npasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port="
            << pasv << "\npasv_max_port=" << pasv + 40 << "\nsecure_chroot_dir=" << dir / "empty"
            << "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n"
               "dirmessage_enable=NO\nconnect_from_port_20=NO\n";
        if (!server.Start({"/usr/sbin/vsftpd", dir / "vsftpd.conf"}, dir / "vsftpd.err") ||
            !server.WaitForPort(port, 5000))
            GTEST_SKIP() << "vsftpd could not start here: "
                         << trovtest::ReadFile(dir / "vsftpd.err");
    }

    // Members are destroyed in reverse order, so the server object goes before the folders it
    // works in.
    trovtest::TempFolder dir{"trov-vsftpd", trovtest::TempFolder::Reach::kUnprivileged};
    trovtest::TempFolder local;
    trovtest::ServerProcess server;
    int port = 0;
};

}  // namespace

TEST_F(Vsftpd, StockServerTransfersAndTimes) {
    const std::string bytes = trovtest::RandomBytes(200000, 3);
    // The file is written by root but read by the server as "ftp", so its mode is set explicitly
    // and does not depend on the umask of the test run.
    trovtest::WriteFile(dir / "root/up/DATA.WV3", bytes);
    ::chmod((dir / "root/up/DATA.WV3").c_str(), 0644);
    trovtest::SetMTime(dir / "root/up/DATA.WV3", trovtest::LocalTime(2024, 1, 15, 22, 30, 5));

    CFTPclient c;
    c.SetTimeouts({3000, 5000, 5000, 2000});
    ASSERT_TRUE(c.Logon("127.0.0.1", port, "anonymous", "guest@example.com", "", "", "", "", 0, 0))
        << c.m_strMessage;
    EXPECT_EQ(c.GetCurrentDir(), "/");
    // The 2 is the first digit of the reply that counts as success. The later file names are
    // relative to this folder.
    ASSERT_TRUE(c.SendCommand("CWD up", 2));

    ASSERT_TRUE(c.Download("DATA.WV3", local / "DATA.WV3")) << c.m_strMessage;
    EXPECT_EQ(c.m_nTotalBytes, bytes.size());
    EXPECT_EQ(trovtest::ReadFile(local / "DATA.WV3"), bytes);
    // GetFileTime hands its result back through t. Starting from 0 makes a call that leaves t
    // alone fail the comparison.
    int64_t t = 0;
    c.GetFileTime(t, "DATA.WV3");
    EXPECT_EQ(t, trovtest::LocalTime(2024, 1, 15, 22, 30, 5));

    const std::string up = trovtest::RandomBytes(99999, 4);
    trovtest::WriteFile(local / "UP.WV3", up);
    ASSERT_TRUE(c.Upload(local / "UP.WV3", "UP.WV3")) << c.m_strMessage;
    EXPECT_EQ(trovtest::ReadFile(dir / "root/up/UP.WV3"), up);
    EXPECT_EQ(c.GetFileSize("UP.WV3"), 99999);
    // A date far from the moment of the upload, so that only a time really set by the client can
    // match it.
    const int64_t stamp = trovtest::LocalTime(2021, 11, 2, 13, 14, 15);
    EXPECT_TRUE(c.SetFileTime(stamp, "UP.WV3")) << c.m_strMessage;
    EXPECT_EQ(trovtest::MTime(dir / "root/up/UP.WV3"), stamp);

    // vsftpd lists in Unix style: the client takes no entries from it, and says so by none.
    int entries = 0;
    struct Count : CVekObserver {
        int* n;
        // Proc is static, so it gets the observer as a base pointer. The downcast holds because
        // Proc is subscribed together with a Count only.
        static void Proc(CVekObserver* o, CVekSubject*, uint32_t hint) {
            if (hint & FtpNotifyListItem)
                ++*static_cast<Count*>(o)->n;
        }
    } counter;
    counter.n = &entries;
    counter.Subscribe(&c, &Count::Proc);
    EXPECT_TRUE(c.List(""));
    EXPECT_EQ(entries, 0);

    EXPECT_TRUE(c.SendCommand("DELE UP.WV3", 2));
    EXPECT_FALSE(std::filesystem::exists(dir / "root/up/UP.WV3"));
    // The file is already gone, so the same command now gets a refusal and SendCommand returns
    // false.
    EXPECT_FALSE(c.SendCommand("DELE UP.WV3", 2));
    EXPECT_TRUE(c.SendCommand("QUIT", 2));
}
