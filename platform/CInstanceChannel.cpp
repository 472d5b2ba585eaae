/*
 * Passes file paths from later program instances to the first over a local socket.
 * CreateInstancePipe() lets a lock file decide who is first, and that process listens. Each
 * accepted connection collects its bytes in a property of its socket through OnReadyRead(), and
 * Finish() decodes them, queues the path and signals it; TakeReceivedPaths() empties the queue. A
 * later instance uses only SendPath(), which blocks up to its timeouts and needs no event loop.
 */
#include "platform/CInstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include "platform/InstanceMessage.h"
#include "platform/XdgFolders.h"

namespace {

constexpr const char* kBufferProperty = "trovMessage";
// A client that neither finishes its message nor hangs up is dropped after this.
constexpr int kClientTimeoutMs = 5000;

// Only a peer running as this user may hand us paths.
bool PeerIsThisUser(QLocalSocket* socket) {
    // The kernel supplies these credentials, so the peer cannot choose them. A failed query counts
    // as a foreign user.
    ucred cred{};
    socklen_t length = sizeof cred;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::getuid();
}

}  // namespace

CInstanceChannel::CInstanceChannel(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? DefaultFolder() : folder) {}

// The socket file goes while the lock is still held, since m_lock is destroyed only after this
// body. An instance that never listened has no server and removes nothing.
CInstanceChannel::~CInstanceChannel() {
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(SocketPath());
    }
}

QString CInstanceChannel::DefaultFolder() {
    const QString runtime = xdgfolders::RuntimeDir();
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + "/trovmanager";
    return QStringLiteral("/tmp/trovmanager-%1").arg(::getuid());
}

bool CInstanceChannel::PrepareFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is no failure here; the checks below decide whether it may be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    // lstat: a link planted in place of the folder is refused, not followed.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    // No permission bit for group or others may be set: 0700 passes, while 0750 leaves 0050 and is
    // refused.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

QString CInstanceChannel::SocketPath() const {
    return m_folder + "/" + kSocketName;
}

bool CInstanceChannel::IsListening() const {
    return m_server && m_server->isListening();
}

// False only when the lock cannot be taken. True does not promise a listening server: without a
// usable folder, or when listening fails, the process still counts as first, and IsListening()
// tells the difference.
bool CInstanceChannel::CreateInstancePipe() {
    m_firstInstance = true;
    if (m_server)
        return true;
    if (!PrepareFolder(m_folder))
        return true;
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(m_folder + "/" + kSocketName + ".lock");
        // A lock whose process has gone is taken over at once.
        m_lock->setStaleLockTime(0);
    }
    if (!m_lock->tryLock(0)) {
        m_firstInstance = false;
        return false;
    }
    // Holding the lock, any socket left in the folder belongs to an instance that ended.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(64);
    connect(m_server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
    if (!m_server->listen(SocketPath())) {
        delete m_server;
        m_server = nullptr;
    }
    return true;
}

void CInstanceChannel::OnNewConnection() {
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the user check so that a refused socket is freed too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        socket->setProperty(kBufferProperty, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Finish(socket); });
        // With the socket as context, the timer is dropped when the socket is deleted.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CInstanceChannel::OnReadyRead(QLocalSocket* socket) {
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Reads at most one byte past the limit, enough to detect a message that is too long without
    // storing the rest. With a limit of 100 and 60 bytes held, it takes up to 41.
    const QByteArray more = socket->read(kMaxMessageBytes + 1 - buffer.size());
    buffer += more;
    socket->setProperty(kBufferProperty, buffer);
    if (buffer.size() > kMaxMessageBytes) {
        // Too long: drop it and the connection; the channel stays open for the next sender.
        socket->setProperty(kBufferProperty, QByteArray());
        socket->abort();
        return;
    }
    if (buffer.contains('\0'))
        Finish(socket);
}

// Runs at the NUL and again at the disconnection. The buffer is emptied before disconnecting, so
// the second run finds nothing and the path is queued once.
void CInstanceChannel::Finish(QLocalSocket* socket) {
    const QByteArray message = socket->property(kBufferProperty).toByteArray();
    socket->setProperty(kBufferProperty, QByteArray());
    if (socket->state() != QLocalSocket::UnconnectedState)
        socket->disconnectFromServer();
    // One path and its NUL; anything else is malformed and dropped.
    const QString path = DecodeInstanceMessage(message);
    if (path.isEmpty())
        return;
    m_received << path;
    emit pathReceived();
}

bool CInstanceChannel::SendPath(const QString& path, int timeoutMs) const {
    const QByteArray message = EncodeInstanceMessage(path);
    if (message.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath(), QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (socket.write(message) != message.size())
        return false;
    // The wait also returns false when nothing is left to write, so only bytes still pending count
    // as a failure.
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    // Waits for the close because the local socket object ends with this method. The receiver
    // sends no answer, so true means that the bytes were written.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

QStringList CInstanceChannel::TakeReceivedPaths() {
    QStringList paths;
    paths.swap(m_received);
    return paths;
}
