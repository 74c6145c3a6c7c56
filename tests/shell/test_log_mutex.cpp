#include "shell/platform.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another copy of the program, as far as the log mutex goes: this executable started
// with "--hold NAME" opens the name, says "open" or "failed", and closes it when its
// input ends.
int holdLogMutex(const char *name) {
    SetLogMutexNameForTesting(name);
    const bool opened = OpenLogMutex();
    std::printf("%s\n", opened ? "open" : "failed");
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    CloseLogMutex();
    return 0;
}

bool nameExists(const QByteArray &name) {
    sem_t *s = sem_open(name.constData(), 0);
    if (s == SEM_FAILED) {
        return false;
    }
    sem_close(s);
    return true;
}

const uid_t kNobody = 65534;

} // namespace

class TestLogMutex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void lastCopyRemovesTheName_data();
    void lastCopyRemovesTheName();
    void anotherUsersCopyOpensIt();

private:
    // Starts another copy holding the name; `asUser` other than our own when root.
    bool startCopy(QProcess &copy, uid_t asUser);
    static void endCopy(QProcess &copy);

    QByteArray m_name;
};

void TestLogMutex::init() {
    m_name = "/WriteLogMutex-test-" + QByteArray::number(getpid());
    SetLogMutexNameForTesting(m_name);
    sem_unlink(m_name.constData());
}

void TestLogMutex::cleanup() {
    CloseLogMutex();
    sem_unlink(m_name.constData());
}

bool TestLogMutex::startCopy(QProcess &copy, uid_t asUser) {
    if (asUser != geteuid()) {
        copy.setChildProcessModifier([asUser] {
            if (setgid(asUser) != 0 || setuid(asUser) != 0) {
                _exit(3);
            }
        });
    }
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), QString::fromLatin1(m_name)});
    if (!copy.waitForStarted() || !copy.waitForReadyRead(10000)) {
        return false;
    }
    return copy.readLine().trimmed() == "open";
}

void TestLogMutex::endCopy(QProcess &copy) {
    copy.closeWriteChannel();
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitCode(), 0);
}

void TestLogMutex::lastCopyRemovesTheName_data() {
    QTest::addColumn<bool>("weOpenFirst");
    QTest::addColumn<bool>("weCloseFirst");
    QTest::newRow("we open first, close first") << true << true;
    QTest::newRow("we open first, close last") << true << false;
    QTest::newRow("other opens first, we close first") << false << true;
    QTest::newRow("other opens first, we close last") << false << false;
}

void TestLogMutex::lastCopyRemovesTheName() {
    QFETCH(bool, weOpenFirst);
    QFETCH(bool, weCloseFirst);
    QProcess other;
    if (weOpenFirst) {
        QVERIFY(OpenLogMutex());
        QVERIFY(startCopy(other, geteuid()));
    } else {
        QVERIFY(startCopy(other, geteuid()));
        QVERIFY(OpenLogMutex());
    }
    QVERIFY(nameExists(m_name));
    if (weCloseFirst) {
        CloseLogMutex();
        QVERIFY(!LogMutexOpen());
        QVERIFY(nameExists(m_name)); // the other copy still runs
        endCopy(other);
    } else {
        endCopy(other);
        QVERIFY(nameExists(m_name));
        CloseLogMutex();
    }
    QVERIFY(!nameExists(m_name));

    // A later start gets the name afresh and removes it again.
    QVERIFY(OpenLogMutex());
    QVERIFY(nameExists(m_name));
    CloseLogMutex();
    QVERIFY(!nameExists(m_name));
}

void TestLogMutex::anotherUsersCopyOpensIt() {
    // Made under the strictest umask, the name still serves every user.
    const mode_t old = umask(077);
    QVERIFY(OpenLogMutex());
    umask(old);
    if (geteuid() != 0) {
        struct stat st {};
        QCOMPARE(stat(("/dev/shm/sem." + m_name.mid(1)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0666));
        QSKIP("another user's copy can be started only by root");
    }
    QProcess other;
    QVERIFY(startCopy(other, kNobody));
    CloseLogMutex();
    QVERIFY(nameExists(m_name));
    endCopy(other);
    // The other user's copy closed last, but the name is ours and lies in a sticky
    // folder: only its owner may remove it, so it stays until our next copy closes.
    QVERIFY(OpenLogMutex());
    CloseLogMutex();
    QVERIFY(!nameExists(m_name));
}

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        return holdLogMutex(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TestLogMutex test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_log_mutex.moc"
