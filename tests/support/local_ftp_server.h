#pragma once

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// A real FTP server (pyftpdlib) on a free loopback port, serving a temporary folder
// with the service's account; stopped when the object goes.
class LocalFtpServer {
public:
    LocalFtpServer() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                         QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-P"),
                         QStringLiteral("kelmo4071"), QStringLiteral("-d"), m_root.path(), QStringLiteral("-w")});
        // Ready once it accepts a connection.
        for (int attempt = 0; attempt < 200 && m_process.state() != QProcess::NotRunning; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100)) {
                m_ready = true;
                socket.disconnectFromHost();
                // The readiness probe shows in the log as a session of its own: not counted.
                for (int wait = 0; wait < 40 && m_baseline == 0; ++wait) {
                    m_process.waitForReadyRead(50);
                    m_baseline = sessions();
                }
                break;
            }
            QThread::msleep(50);
        }
    }
    ~LocalFtpServer() {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    QString root() const { return m_root.path(); }
    // A file below the served folder ("pic/region/a.jpg"), parent folders made.
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    void makeFile(const QString &relative, const QByteArray &content = "x") const {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    void makeDir(const QString &relative) const { QDir().mkpath(path(relative)); }
    // How many control connections the server has seen so far.
    int sessions() {
        m_log += m_process.readAll();
        return int(m_log.count("FTP session opened")) - m_baseline;
    }
    QStringList files(const QString &relative) const { return QDir(path(relative)).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QByteArray m_log;
    int m_baseline = 0;
    int m_port = 0;
    bool m_ready = false;
};
