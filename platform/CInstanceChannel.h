#pragma once
// The single-instance channel: the first instance of the program listens on a per-user local
// socket; a later instance sends it the absolute path of the file it was asked to open and
// ends. The socket lives in a folder only the user can enter.
//
// A message is the path as the file system's bytes followed by one NUL, one message per
// connection. Every connection is queued, so files sent back to back all arrive; a message
// without its NUL, with a NUL inside, or longer than kMaxMessageBytes is dropped.
#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/InstanceMessage.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;

class CInstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessageBytes = kMaxInstanceMessageBytes;
    static constexpr const char* kSocketName = "TROVManager";

    // folder: where the lock and the socket live; empty for ChannelFolder().
    explicit CInstanceChannel(const QString& folder = QString(), QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // $XDG_RUNTIME_DIR/trovmanager, or /tmp/trovmanager-<uid> without a runtime folder.
    static QString DefaultFolder();
    // Creates the folder with mode 0700, or accepts it when it exists, is the user's own and
    // no one else may enter it. False otherwise.
    static bool PrepareFolder(const QString& folder);

    // Decides whether this process is the first instance; the first one starts listening.
    // A process that cannot tell (no usable folder) counts as the first: it opens its own files.
    bool CreateInstancePipe();
    bool IsFirstInstance() const { return m_firstInstance; }
    bool IsListening() const;
    const QString& Folder() const { return m_folder; }
    QString SocketPath() const;

    // Sends one path to the first instance; it is made absolute first. False when no first
    // instance took it (the caller then opens the file itself).
    bool SendPath(const QString& path, int timeoutMs = 2000) const;

    // The paths received so far, oldest first; the queue is emptied.
    QStringList TakeReceivedPaths();

signals:
    // A path joined the queue.
    void pathReceived();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void Finish(QLocalSocket* socket);

    QString m_folder;
    bool m_firstInstance = true;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QStringList m_received;
};
