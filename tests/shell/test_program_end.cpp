// The end of the program, seen from outside: the program runs as a process of its own in a
// folder with its own config.ini (the service is a scripted socket peer on loopback), the
// service says "close" while something is open, and the process must exit with its close
// steps done. The log mutex is the close step a process leaves behind when it ends without
// them: its name is the program's ND_LOG_MUTEX_NAME, unique per case, and must be gone.
//
// The boxes and the workspace job run in the program itself (numberdesk). The download
// needs an answer to its save dialog, so that case runs this test program in
// "--program-child" mode: the same program body and the same end, with a scripted prompter
// that names the file.
#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "widgets/chinese_qt.h"
#include "widgets/skin.h"

#include "loopback_http.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RunProgramChild(int argc, char **argv) {
    const QString target = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    UseChineseForQt();
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    SetLogMutexNameForTesting(qgetenv("ND_LOG_MUTEX_NAME"));
    ScriptedPrompter prompter;
    prompter.fileNames.enqueue(target); // the save dialog of the first result
    ProgramBody body;
    body.EndRunWithMainWindow();
    body.FrmMain->show();
    return QApplication::exec();
}

// A folder holding a copy of a program with config.ini pointing at the scripted service,
// the skin and the location database of the build beside it.
class ProgramRun {
public:
    explicit ProgramRun(const QString &program, int httpPort = 1) {
        m_service.listen(QHostAddress::LocalHost, 0);
        m_balance.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_service, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_service.nextPendingConnection()) {
                m_peer = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                });
            }
        });
        m_program = m_dir.filePath(QFileInfo(program).fileName());
        m_ready = QFile::copy(program, m_program) &&
                  QFile::link(QStringLiteral(ND_PROGRAM_DIR "/image"), m_dir.filePath(QStringLiteral("image"))) &&
                  QFile::link(QStringLiteral(ND_PROGRAM_DIR "/param.dat"), m_dir.filePath(QStringLiteral("param.dat")));
        QFile config(m_dir.filePath(QStringLiteral("config.ini")));
        m_ready = m_ready && config.open(QIODevice::WriteOnly) &&
                  config.write(QStringLiteral("[service]\r\nhost=127.0.0.1\r\nport=%1\r\nbalanceport=%2\r\nhttpport=%3\r\n"
                                              "ftpport=1\r\n")
                                   .arg(m_service.serverPort())
                                   .arg(m_balance.serverPort())
                                   .arg(httpPort)
                                   .toLatin1()) > 0;
        m_mutexName = QStringLiteral("/ndtest-end-%1-%2").arg(getpid()).arg(QRandomGenerator::global()->generate());
    }
    ~ProgramRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        QFile::remove(MutexFile());
    }
    bool ready() const { return m_ready; }
    QString folder() const { return m_dir.path(); }

    // Starts the program and waits until it has connected and sent its version check.
    bool start(const QStringList &arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ND_LOG_MUTEX_NAME"), m_mutexName);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(m_program, arguments);
        return m_process.waitForStarted() &&
               QTest::qWaitFor([this] { return m_received.contains("advert,"); }, 60000);
    }
    // What the service writes, as one message.
    void send(const QByteArray &message) {
        m_peer->write(message);
        m_peer->flush();
    }
    QProcess &process() { return m_process; }
    // The file glibc keeps for the log mutex's name while it exists.
    QString MutexFile() const { return QStringLiteral("/dev/shm/sem.") + m_mutexName.mid(1); }

private:
    QTemporaryDir m_dir;
    QTcpServer m_service;
    QTcpServer m_balance; // the balance channel: the program opens it only after a login
    QPointer<QTcpSocket> m_peer;
    QByteArray m_received;
    QString m_program;
    QString m_mutexName;
    QProcess m_process;
    bool m_ready = false;
};

const QString kProgram = QStringLiteral(ND_PROGRAM_DIR "/numberdesk");

} // namespace

class TestProgramEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void closeWhileBoxIsOpen();
    void closeWhileJobRuns();
    void closeWhileDownloadRuns();
};

// "registry;ok;x" opens "注册成功..." in a real message box; "close" while it is open ends the
// process, not only its window.
void TestProgramEnd::closeWhileBoxIsOpen() {
    ProgramRun run(kProgram);
    QVERIFY(run.ready());
    QVERIFY(run.start({}));
    QVERIFY(QFile::exists(run.MutexFile()));
    run.send("registry;ok;x");
    QTest::qWait(1000); // the box is open now
    QCOMPARE(run.process().state(), QProcess::Running);
    run.send("close");
    QVERIFY2(run.process().waitForFinished(6000), "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(!QFile::exists(run.MutexFile()), "the close steps should release the log mutex");
}

// A number file named on the command line is being imported (a pipe that keeps giving
// numbers: the job runs as long as the test wants) when "close" arrives.
void TestProgramEnd::closeWhileJobRuns() {
    ProgramRun run(kProgram);
    QVERIFY(run.ready());
    const QString pipe = QDir(run.folder()).filePath(QStringLiteral("numbers.txt"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(run.start({pipe}));
    // The import opens the pipe for reading.
    int writer = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        },
        30000));
    QByteArray block;
    for (int i = 0; i < 4096; ++i) {
        block += QByteArray::number(13800000000LL + i) + "\r\n";
    }
    qint64 given = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // As much as the pipe takes: the job reads on and reports its progress.
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::write(writer, block.constData(), static_cast<size_t>(block.size()));
            if (n <= 0) {
                break;
            }
            given += n;
        }
    });
    feed.start(10);
    QVERIFY(QTest::qWaitFor([&] { return given > 4 * block.size(); }, 30000)); // the job is reading
    run.send("close");
    const bool ended = run.process().waitForFinished(6000);
    feed.stop();
    ::close(writer);
    QVERIFY2(ended, "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(!QFile::exists(run.MutexFile()), "the close steps should release the log mutex");
}

// A result file is on its way (the server sends half of it and holds the rest) when
// "close" arrives: the process ends and the temporary file beside the target is gone.
void TestProgramEnd::closeWhileDownloadRuns() {
    LoopbackHttp http;
    LoopbackHttp::Route slow;
    for (int i = 0; i < 200000; ++i) {
        slow.body += QByteArray::number(13800000000LL + i) + "\r\n";
    }
    slow.hold = true;
    http.routes.insert("/Zunta/.txt", slow);
    ProgramRun run(QCoreApplication::applicationFilePath(), http.serverPort());
    QVERIFY(run.ready());
    const QString results = QDir(run.folder()).filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(results));
    QVERIFY(run.start({QStringLiteral("--program-child"), results + QStringLiteral("/result.txt")}));
    run.send("filename;result.txt;200000;0");
    const auto written = [&] {
        const QFileInfoList files = QDir(results).entryInfoList(QDir::Files | QDir::Hidden);
        return !files.isEmpty() && files.first().size() > 0;
    };
    QVERIFY2(QTest::qWaitFor(written, 30000), "the transfer should be writing beside the target");
    QVERIFY(http.requested.contains("/Zunta/.txt"));
    run.send("close");
    QVERIFY2(run.process().waitForFinished(6000), "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(results).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY2(!QFile::exists(run.MutexFile()), "the close steps should release the log mutex");
}

int main(int argc, char **argv) {
    if (argc > 2 && std::strcmp(argv[1], "--program-child") == 0) {
        return RunProgramChild(argc, argv);
    }
    QApplication app(argc, argv);
    TestProgramEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_end.moc"
