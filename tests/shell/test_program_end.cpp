// The end of the program, seen from outside: the program runs as a process of its own in a
// folder with its own config.ini (the service is a scripted socket peer on loopback), it is
// told to end ("close", an update, "money;exit" on the balance channel, 是 on the exit
// question) while something is open, and the process must exit with its close steps done.
// The log mutex is the close step a process leaves behind when it ends without them: its
// name is the program's ND_LOG_MUTEX_NAME, unique per case, and must be gone.
//
// The boxes and the service's end of a workspace job run in the program itself
// (numberdesk). The exit question and the download need answers to the program's questions,
// so those cases run this test program in "--program-child" mode: the same program body and
// the same end, with a scripted prompter.
#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "widgets/chinese_qt.h"
#include "widgets/skin.h"
#include "workspace/workspace_page.h"

#include "loopback_http.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program body with a scripted prompter. "download FILE": the first result is saved
// as FILE. "exit-question FILE": FILE is imported as from the command line and, once the
// import has read some of it, the close button is clicked and "确定退出系统吗？" answered 是.
// Every box and dialog the prompter was asked to show is printed, one per line ("kind: text"),
// when the run ends.
int RunProgramChild(int argc, char **argv) {
    const QByteArray mode = argv[2];
    const QString file = QString::fromLocal8Bit(argv[3]);
    QApplication app(argc, argv);
    UseChineseForQt();
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    SetLogMutexNameForTesting(qgetenv("ND_LOG_MUTEX_NAME"));
    ScriptedPrompter prompter;
    ProgramBody body;
    body.EndRunWithMainWindow();
    body.FrmMain->show();
    std::atomic<bool> reading{false};
    QTimer closeClick;
    if (mode == "download") {
        prompter.fileNames.enqueue(file);
    } else {
        prompter.answers.enqueue(true);
        body.Workspace->ProgressObserver = [&reading](qint64 done, qint64) {
            if (done > 0) {
                reading = true;
            }
        };
        QObject::connect(&closeClick, &QTimer::timeout, [&] {
            if (reading) {
                closeClick.stop();
                QLabel *close = body.FrmMain->findChild<QLabel *>(QStringLiteral("LabClose"));
                QTest::mousePress(close, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(5, 5));
            }
        });
        closeClick.start(20);
        QTimer::singleShot(0, body.FrmMain, [&body, file] { body.OpenFiles({file}); });
    }
    const int code = QApplication::exec();
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly)) {
        for (const ScriptedPrompter::Shown &shown : std::as_const(prompter.shown)) {
            out.write((shown.kind + QStringLiteral(": ") + shown.text).toUtf8() + '\n');
        }
    }
    return code;
}

// A folder holding a copy of a program with config.ini pointing at the scripted service,
// the skin and the location database of the build beside it.
class ProgramRun {
public:
    explicit ProgramRun(const QString &program, int httpPort = 1) {
        m_service.listen(QHostAddress::LocalHost, 0);
        m_balance.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_balance, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_balance.nextPendingConnection()) {
                m_balancePeer = socket;
            }
        });
        QObject::connect(&m_service, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_service.nextPendingConnection()) {
                m_peer = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { m_received += socket->readAll(); });
            }
        });
        m_program = m_dir.filePath(QFileInfo(program).fileName());
        // The location database is a copy: the program holds its file exclusively, and
        // other tests (or another run of this one) open the built file at the same time.
        m_ready = QFile::copy(program, m_program) &&
                  QFile::link(QStringLiteral(ND_PROGRAM_DIR "/image"), m_dir.filePath(QStringLiteral("image"))) &&
                  QFile::copy(QStringLiteral(ND_PROGRAM_DIR "/param.dat"), m_dir.filePath(QStringLiteral("param.dat")));
        QFile config(m_dir.filePath(QStringLiteral("config.ini")));
        m_ready =
            m_ready && config.open(QIODevice::WriteOnly) &&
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
    bool start(const QStringList &arguments, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ND_LOG_MUTEX_NAME"), m_mutexName);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(channels);
        m_process.start(m_program, arguments);
        if (!m_process.waitForStarted()) {
            return false;
        }
        // A program that ends (or stops at a box of its start-up) never connects: say which.
        const bool settled = QTest::qWaitFor(
            [this] { return m_received.contains("advert,") || m_process.state() == QProcess::NotRunning; }, 60000);
        if (!m_received.contains("advert,")) {
            qWarning().noquote() << (settled ? "the program ended before it connected, exit code"
                                             : "the program did not connect within 60 s; still running, pid")
                                 << (settled ? m_process.exitCode() : m_process.processId());
            return false;
        }
        return true;
    }
    // What the service writes, as one message.
    void send(const QByteArray &message) {
        m_peer->write(message);
        m_peer->flush();
    }
    // What the service writes on the balance channel, once the program has opened it.
    bool sendBalance(const QByteArray &message) {
        if (!QTest::qWaitFor([this] { return !m_balancePeer.isNull(); }, 10000)) {
            return false;
        }
        m_balancePeer->write(message);
        m_balancePeer->flush();
        return true;
    }
    QProcess &process() { return m_process; }
    // Waits for the process to end while this test's own loop goes on (its servers answer).
    bool ended(int ms) {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    // The file glibc keeps for the log mutex's name while it exists.
    QString MutexFile() const { return QStringLiteral("/dev/shm/sem.") + m_mutexName.mid(1); }

private:
    QTemporaryDir m_dir;
    QTcpServer m_service;
    QTcpServer m_balance; // the balance channel: the program opens it only after a login
    QPointer<QTcpSocket> m_peer;
    QPointer<QTcpSocket> m_balancePeer;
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
    void endWhileBoxIsOpen_data();
    void endWhileBoxIsOpen();
    void endWhileJobRuns_data();
    void endWhileJobRuns();
    void closeWhileDownloadRuns();
};

void TestProgramEnd::endWhileBoxIsOpen_data() {
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("close") << QByteArray("close");
    QTest::newRow("update") << QByteArray("advert;2.02;1");
    QTest::newRow("money;exit") << QByteArray("money;exit"); // on the balance channel
}

// "registry;ok;x" opens "注册成功..." in a real message box; the service's end while it is
// open ends the process, not only its window.
void TestProgramEnd::endWhileBoxIsOpen() {
    QFETCH(QByteArray, end);
    const bool balance = end.startsWith("money");
    ProgramRun run(kProgram);
    QVERIFY(run.ready());
    // The updater: notes what it was started with.
    const QString updater = QDir(run.folder()).filePath(QStringLiteral("up"));
    const QString started = QDir(run.folder()).filePath(QStringLiteral("up-started"));
    {
        QFile script(updater);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/up-started\"\n");
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QVERIFY(run.start({}));
    QVERIFY(QFile::exists(run.MutexFile()));
    if (balance) {
        // Logged in, the program opens the balance channel and polls it.
        run.send("login;ok;u;p;1000;0;0;0;13800000000;a@b.c;0");
        QVERIFY(run.sendBalance("money;1000"));
    }
    run.send("registry;ok;x");
    QTest::qWait(1000); // the box is open now
    QCOMPARE(run.process().state(), QProcess::Running);
    if (balance) {
        QVERIFY(run.sendBalance(end));
    } else {
        run.send(end);
    }
    QVERIFY2(run.ended(6000), "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), 0);
    QVERIFY2(!QFile::exists(run.MutexFile()), "the log mutex should be released");
    if (end.startsWith("advert")) {
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(started); }, 5000));
        QFile note(started);
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll().trimmed(), QByteArray("numberdesk"));
    } else {
        QVERIFY(!QFile::exists(started));
    }
}

// Feeds a named pipe with numbers for as long as it runs: an import of the pipe is a job
// that goes on until the test stops it.
class PipeFeeder {
public:
    explicit PipeFeeder(const QString &pipe) : m_pipe(QFile::encodeName(pipe)) {
        for (int i = 0; i < 4096; ++i) {
            m_block += QByteArray::number(13800000000LL + i) + "\r\n";
        }
        QObject::connect(&m_timer, &QTimer::timeout, [this] { feed(); });
        m_timer.start(10);
    }
    ~PipeFeeder() {
        if (m_writer >= 0) {
            ::close(m_writer);
        }
    }
    // Gives no more, but keeps the pipe open: a read of the job waits for ever.
    void stop() { m_timer.stop(); }
    qint64 given() const { return m_given; }
    qint64 blockSize() const { return m_block.size(); }

private:
    void feed() {
        if (m_writer < 0) {
            // Opens once the import has opened the pipe for reading.
            m_writer = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return;
        }
        // As much as the pipe takes: the job reads on and reports its progress.
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::write(m_writer, m_block.constData(), static_cast<size_t>(m_block.size()));
            if (n <= 0) {
                break;
            }
            m_given += n;
        }
    }
    QByteArray m_pipe;
    QByteArray m_block;
    QTimer m_timer;
    int m_writer = -1;
    qint64 m_given = 0;
};

void TestProgramEnd::endWhileJobRuns_data() {
    QTest::addColumn<bool>("question"); // 是 on the exit question; otherwise "close" from the service
    QTest::addColumn<bool>("stalled");  // the job is stuck in a read when the end comes
    QTest::newRow("close from the service") << false << false;
    QTest::newRow("close, the job stuck in a read") << false << true;
    QTest::newRow("yes to the exit question") << true << false;
}

// A number file named on the command line is being imported when the program is told to
// end: the job stops, the process ends, and no box of the job appears after the window. A
// job that cannot stop (its read waits for input that never comes) does not keep the
// process: the close steps are done and the process ends all the same.
void TestProgramEnd::endWhileJobRuns() {
    QFETCH(bool, question);
    QFETCH(bool, stalled);
    ProgramRun run(question ? QCoreApplication::applicationFilePath() : kProgram);
    QVERIFY(run.ready());
    const QString pipe = QDir(run.folder()).filePath(QStringLiteral("numbers.txt"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    if (question) {
        QVERIFY(run.start({QStringLiteral("--program-child"), QStringLiteral("exit-question"), pipe},
                          QProcess::ForwardedErrorChannel));
    } else {
        QVERIFY(run.start({pipe}));
    }
    PipeFeeder feeder(pipe);
    if (!question) {
        QVERIFY(QTest::qWaitFor([&] { return feeder.given() > 4 * feeder.blockSize(); }, 30000)); // reading
        if (stalled) {
            feeder.stop();
            QTest::qWait(500); // the job has read what there was and waits for more
        }
        run.send("close");
    }
    QVERIFY2(run.ended(question ? 60000 : 6000), "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QVERIFY(feeder.given() > 0);
    QVERIFY2(!QFile::exists(run.MutexFile()), "the close steps should release the log mutex");
    if (question) {
        // The question was the last box: nothing of the job was shown after it.
        QCOMPARE(QString::fromUtf8(run.process().readAllStandardOutput()),
                 QStringLiteral("question: 确定退出系统吗？\n"));
    }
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
    QVERIFY(run.start(
        {QStringLiteral("--program-child"), QStringLiteral("download"), results + QStringLiteral("/result.txt")},
        QProcess::ForwardedErrorChannel));
    run.send("filename;result.txt;200000;0");
    // The program holds a file in the results folder open: the body being written (named
    // or not: a temporary file may have no name until it is complete).
    const auto writing = [&] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(run.process().processId());
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget().startsWith(results + QLatin1Char('/'))) {
                return true;
            }
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor([&] { return writing() && http.requested.contains("/Zunta/.txt"); }, 30000),
             "the result should be on its way into the results folder");
    run.send("close");
    QVERIFY2(run.ended(6000), "the process should end");
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(results).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The save dialog was all the program showed: nothing came after the window.
    const QStringList shown = QString::fromUtf8(run.process().readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("save: ")), qPrintable(shown.first()));
    QVERIFY2(!QFile::exists(run.MutexFile()), "the close steps should release the log mutex");
}

int main(int argc, char **argv) {
    if (argc > 3 && std::strcmp(argv[1], "--program-child") == 0) {
        return RunProgramChild(argc, argv);
    }
    QApplication app(argc, argv);
    TestProgramEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_end.moc"
