// Ending the owner of a leftover "Zunta" window when the program closes: only a window of
// a client on this host, owned by a process of this user, ever costs a process its life.
// The X part runs on an Xvfb server of its own, with this test as the window manager
// (it keeps the client list) and sleeping children as the windows' owners.
#include "shell/platform.h"

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray hostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return QByteArray(host);
}

// A child that sleeps until it is ended; with `uid`, as that user (needs root).
pid_t sleeper(uid_t uid = static_cast<uid_t>(-1)) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) {
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    return pid;
}

void endChild(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

xcb_atom_t intern(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

} // namespace

class TestWindowOwner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        for (pid_t pid : std::as_const(m_children)) {
            endChild(pid);
        }
        m_children.clear();
    }
    void cleanupTestCase() {
        if (m_x) {
            xcb_disconnect(m_x);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    void whichOwnersMayEnd_data();
    void whichOwnersMayEnd();
    void onlyWindowsOfThisHostEnd();

private:
    // Whether our child `pid` has ended; it is reaped on the first call that sees it so.
    bool ended(pid_t pid) {
        int status = 0;
        if (!m_reaped.contains(pid) && waitpid(pid, &status, WNOHANG) == pid) {
            m_reaped.insert(pid);
            m_children.removeAll(pid);
        }
        return m_reaped.contains(pid);
    }
    pid_t child(uid_t uid = static_cast<uid_t>(-1)) {
        const pid_t pid = sleeper(uid);
        m_children.append(pid);
        return pid;
    }
    bool startServer();
    xcb_window_t window(const QByteArray &title, const QByteArray &machine, quint32 pid);
    void listClients();

    QList<pid_t> m_children;
    QSet<pid_t> m_reaped;
    QProcess m_server;
    QByteArray m_display;
    xcb_connection_t *m_x = nullptr;
    QList<xcb_window_t> m_windows;
};

void TestWindowOwner::whichOwnersMayEnd_data() {
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("mayEnd");
    const QByteArray host = hostName();
    QTest::newRow("this host, a process of this user") << host << "child" << true;
    QTest::newRow("another machine") << QByteArray("elsewhere.example") << "child" << false;
    QTest::newRow("this host's name with a domain added") << host + ".example"
                                                          << "child" << false;
    QTest::newRow("no machine named") << QByteArray() << "child" << false;
    QTest::newRow("this program") << host << "self" << false;
    QTest::newRow("a process of another user") << host << "other user" << false;
    QTest::newRow("no such process") << host << "gone" << false;
    // Numbers kill(2) reads as process groups or as every process.
    QTest::newRow("0") << host << "0" << false;
    QTest::newRow("-1 as a 32-bit window property") << host << "4294967295" << false;
    QTest::newRow("a negative number") << host << "-2" << false;
}

void TestWindowOwner::whichOwnersMayEnd() {
    QFETCH(QByteArray, machine);
    QFETCH(QString, owner);
    QFETCH(bool, mayEnd);
    qint64 pid = 0;
    if (owner == QLatin1String("child")) {
        pid = child();
    } else if (owner == QLatin1String("self")) {
        pid = getpid();
    } else if (owner == QLatin1String("other user")) {
        if (geteuid() == 0) {
            pid = child(65534); // nobody
            QTRY_VERIFY([&] {
                struct stat st {};
                const QByteArray proc = "/proc/" + QByteArray::number(pid);
                return stat(proc.constData(), &st) == 0 && st.st_uid == 65534;
            }());
        } else {
            pid = 1; // init belongs to root
            struct stat st {};
            if (stat("/proc/1", &st) != 0 || st.st_uid == geteuid()) {
                QSKIP("no process of another user to point at");
            }
        }
    } else if (owner == QLatin1String("gone")) {
        const pid_t gone = sleeper();
        endChild(gone);
        pid = gone;
    } else {
        pid = owner.toLongLong();
    }
    QCOMPARE(WindowOwnerMayEnd(machine, pid), mayEnd);
}

bool TestWindowOwner::startServer() {
    if (m_x) {
        return true;
    }
    // Xvfb picks a free display and writes its number on its standard output.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("320x240x24")});
    if (!m_server.waitForStarted()) {
        return false;
    }
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(20000)) {
        number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        return false;
    }
    m_display = ":" + number.trimmed();
    m_x = xcb_connect(m_display.constData(), nullptr);
    return m_x && !xcb_connection_has_error(m_x);
}

// A top-level window titled `title` (WM_NAME and _NET_WM_NAME) that says it belongs to
// process `pid` on `machine`.
xcb_window_t TestWindowOwner::window(const QByteArray &title, const QByteArray &machine, quint32 pid) {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
    const xcb_window_t w = xcb_generate_id(m_x);
    xcb_create_window(m_x, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const auto set = [&](xcb_atom_t property, xcb_atom_t type, quint8 format, quint32 length, const void *data) {
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, w, property, type, format, length, data);
    };
    set(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.constData());
    set(intern(m_x, "_NET_WM_NAME"), intern(m_x, "UTF8_STRING"), 8, title.size(), title.constData());
    if (!machine.isNull()) {
        set(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, machine.size(), machine.constData());
    }
    set(intern(m_x, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    m_windows.append(w);
    listClients();
    return w;
}

// The window manager's part: the root window lists the managed windows, oldest first.
void TestWindowOwner::listClients() {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
    xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, screen->root, intern(m_x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        static_cast<quint32>(m_windows.size()), m_windows.constData());
    // A round trip: the server has done all of the above before anyone else looks.
    free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr));
}

void TestWindowOwner::onlyWindowsOfThisHostEnd() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        QSKIP("Xvfb is not installed");
    }
    QVERIFY2(startServer(), "Xvfb did not start");

    // A window of a client on another machine, whose process number is a process of ours:
    // the process lives on.
    const pid_t remoteNumber = child();
    window("Zunta", "elsewhere.example", static_cast<quint32>(remoteNumber));
    // One that names no machine at all is no better.
    const pid_t unnamed = child();
    window("Zunta", QByteArray(), static_cast<quint32>(unnamed));
    // A window of this host with another title.
    const pid_t otherTitle = child();
    window("Zunta 2", hostName(), static_cast<quint32>(otherTitle));
    QVERIFY(!TerminateWindowOwnerOn(m_display, QStringLiteral("Zunta")));
    QTest::qWait(100);
    for (pid_t pid : {remoteNumber, unnamed, otherTitle}) {
        QVERIFY2(!ended(pid), qPrintable(QString::number(pid)));
    }

    // The same title from this host, after the remote ones: its owner ends, they do not.
    const pid_t local = child();
    window("Zunta", hostName(), static_cast<quint32>(local));
    QVERIFY(TerminateWindowOwnerOn(m_display, QStringLiteral("Zunta")));
    QTRY_VERIFY(ended(local));
    for (pid_t pid : {remoteNumber, unnamed, otherTitle}) {
        QVERIFY2(!ended(pid), qPrintable(QString::number(pid)));
    }
}

QTEST_GUILESS_MAIN(TestWindowOwner)
#include "test_window_owner.moc"
