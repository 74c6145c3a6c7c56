#pragma once

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// A real FTP server (pyftpdlib) on a free loopback port, serving a temporary folder
// with the service's account; stopped when the object goes. By default a session starts
// in the served folder and names travel in UTF-8; the options give a login folder below
// it and GBK names (as on the service's server).
class LocalFtpServer {
public:
    struct Options {
        QString loginFolder; // relative to the served folder, made at start; empty: the root
        bool gbk = false;
    };

    LocalFtpServer() : LocalFtpServer(Options()) {}
    explicit LocalFtpServer(const Options &options) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QStringList arguments{QStringLiteral(ND_SOURCE_DIR "/tests/support/local_ftp_server.py"),
                              QString::number(m_port), m_root.path()};
        if (!options.loginFolder.isEmpty()) {
            makeDir(options.loginFolder);
            arguments << QStringLiteral("--login") << options.loginFolder;
        }
        if (options.gbk) {
            arguments << QStringLiteral("--gbk");
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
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
