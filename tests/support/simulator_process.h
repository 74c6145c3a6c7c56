#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// The local service host (numberdesk-service-sim) as a separate process on free loopback
// ports with a data folder of its own; without a database it uses its built-in table.
// It logs every command it receives ("<< command"), which received() looks for.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QString &database = {}, const QStringList &extra = {}) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(ND_PROGRAM_DIR "/numberdesk-service-sim"),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--balance-port"),
                                    QStringLiteral("0"), QStringLiteral("--http-port"), QStringLiteral("0"),
                                    QStringLiteral("--data"), m_data.path()} +
                            (database.isEmpty() ? QStringList() : QStringList{QStringLiteral("--db"), database}) +
                            extra);
        m_ready = QTest::qWaitFor([this] { return output().contains("\nready"); }, 20000);
    }
    ~SimulatorProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool ready() const { return m_ready; }
    int port(const char *name) {
        const QByteArray key = QByteArray(name) + "=";
        const qsizetype at = output().indexOf(key);
        return at < 0 ? 0 : output().mid(at + key.size()).split('\n').value(0).trimmed().toInt();
    }
    QByteArray output() {
        m_output += m_process.readAll();
        return m_output;
    }
    // A line on the host's standard input: "close" (every client is told to close) or
    // "disable NAME" (the account's next balance poll is answered "money;exit").
    void command(const QByteArray &line) { m_process.write(line + '\n'); }
    bool received(const QString &command) { return output().contains(("<< " + command).toUtf8()); }
    QString resultFile(const QString &account) const {
        return m_data.filePath(QStringLiteral("results/") + account + QStringLiteral(".txt"));
    }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};
