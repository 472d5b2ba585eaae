#pragma once
// An X server of a test's own: the programs a test starts on it share no display with other
// work on the machine. The server picks a free display number and tells it.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    ~XvfbDisplay() { Stop(); }

    // Starts a server with one screen of the given size ("1280x1024") and any further arguments
    // of the server's; the display name such as ":5", or empty when the server did not come up.
    QString Start(const QString& size, const QStringList& more = {}) {
        m_server.setProgram(QStringLiteral("/usr/bin/Xvfb"));
        m_server.setArguments(
            QStringList{"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"} +
            more);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return {};
        QDeadlineTimer deadline(20000);
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(500);
        const QByteArray number = m_server.readLine().trimmed();
        return number.isEmpty() ? QString() : ":" + QString::fromLatin1(number);
    }

    void Stop() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
};
