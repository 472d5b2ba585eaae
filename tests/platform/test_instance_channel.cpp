#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include "platform/CInstanceChannel.h"
#include "platform/FileSystemName.h"
#include "tests/support/QtTempFolder.h"

namespace {

// Lets the first instance's event loop take what was sent, until count paths are queued.
QStringList WaitForPaths(CInstanceChannel& channel, int count, int ms = 3000) {
    QStringList all;
    QDeadlineTimer deadline(ms);
    while (all.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        all += channel.TakeReceivedPaths();
    }
    // Anything more that was still on its way.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return all + channel.TakeReceivedPaths();
}

void SendRaw(const QString& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
}

class Channel : public ::testing::Test {
protected:
    QString Folder() const { return dir.path() + "/run"; }
    trovtest::QtTempFolder dir;
};

}  // namespace

TEST_F(Channel, FirstInstanceListensLaterOneSends) {
    CInstanceChannel first(Folder());
    EXPECT_TRUE(first.CreateInstancePipe());
    EXPECT_TRUE(first.IsFirstInstance());
    EXPECT_TRUE(first.IsListening());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    CInstanceChannel later(Folder());
    EXPECT_FALSE(later.CreateInstancePipe());
    EXPECT_FALSE(later.IsFirstInstance());

    // Back to back, long and short: every one arrives, in order.
    const QString longPath = "/" + QString(4094, 'x');  // 4095 bytes and the NUL
    const QStringList sent = {"/data/a.wv3", "/data/b w.wv3", "/" + QString(299, 'p'), longPath,
                              QString::fromUtf8("/data/\xC3\xA9t\xC3\xA9.ca2"),
                              // A Windows-1252 name that is not UTF-8 arrives with its bytes.
                              FileNameFromBytes("/data/caf\xE9.wv3")};
    for (const QString& path : sent)
        EXPECT_TRUE(later.SendPath(path)) << path.size();
    EXPECT_EQ(WaitForPaths(first, sent.size()), sent);
}

TEST_F(Channel, ARelativePathIsMadeAbsoluteBySender) {
    CInstanceChannel first(Folder());
    first.CreateInstancePipe();
    CInstanceChannel later(Folder());
    later.CreateInstancePipe();
    ASSERT_TRUE(later.SendPath("jobs/one.wv3"));
    EXPECT_EQ(WaitForPaths(first, 1), QStringList{QDir::currentPath() + "/jobs/one.wv3"});
}

TEST_F(Channel, MalformedMessagesAreDroppedAndTheChannelStaysOpen) {
    CInstanceChannel first(Folder());
    first.CreateInstancePipe();
    SendRaw(first.SocketPath(), "/no/terminator.wv3");
    SendRaw(first.SocketPath(), QByteArray("/a\0/b.wv3\0", 10));  // a NUL inside
    SendRaw(first.SocketPath(), QByteArray(1, '\0'));             // empty path
    SendRaw(first.SocketPath(), QByteArray(CInstanceChannel::kMaxMessageBytes + 10, 'z') + '\0');
    SendRaw(first.SocketPath(), QByteArray("/good.wv3\0", 10));
    EXPECT_EQ(WaitForPaths(first, 1), QStringList{"/good.wv3"});

    // The sender refuses a path too long to be taken.
    CInstanceChannel later(Folder());
    EXPECT_FALSE(later.SendPath("/" + QString(5000, 'y')));
}

TEST_F(Channel, AStaleSocketIsReplaced) {
    // A socket left behind by an instance that crashed: bound, nobody listening, no lock held.
    ASSERT_TRUE(CInstanceChannel::PrepareFolder(Folder()));
    const QByteArray socketPath = QFile::encodeName(Folder() + "/TROVManager");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    CInstanceChannel later(Folder());
    EXPECT_FALSE(later.SendPath("/x.wv3", 200));  // nobody takes it: the caller opens it itself

    CInstanceChannel first(Folder());
    EXPECT_TRUE(first.CreateInstancePipe());
    EXPECT_TRUE(first.IsListening());
    EXPECT_TRUE(later.SendPath("/x.wv3"));
    EXPECT_EQ(WaitForPaths(first, 1), QStringList{"/x.wv3"});
}

TEST_F(Channel, AFolderOthersMayEnterIsNotUsed) {
    const QString open = dir.path() + "/open";
    ASSERT_TRUE(QDir().mkpath(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_FALSE(CInstanceChannel::PrepareFolder(open));
    const QString link = dir.path() + "/link";
    ASSERT_EQ(
        ::symlink(QFile::encodeName(Folder()).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(CInstanceChannel::PrepareFolder(Folder()));
    EXPECT_FALSE(CInstanceChannel::PrepareFolder(link));

    // Without a usable folder the process opens its own files: it counts as first, no socket.
    CInstanceChannel channel(open);
    EXPECT_TRUE(channel.CreateInstancePipe());
    EXPECT_TRUE(channel.IsFirstInstance());
    EXPECT_FALSE(channel.IsListening());
}

TEST_F(Channel, TheNextInstanceTakesOverAfterTheFirstEnds) {
    {
        CInstanceChannel first(Folder());
        first.CreateInstancePipe();
    }
    CInstanceChannel second(Folder());
    EXPECT_TRUE(second.CreateInstancePipe());
    EXPECT_TRUE(second.IsListening());
}
