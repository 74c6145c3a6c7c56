#include "shell/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef ND_HAVE_XCB
#include <xcb/xcb.h>
#endif

void MinimizeApplication() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->showMinimized();
        }
    }
}

bool WindowOwnerMayEnd(const QByteArray &clientMachine, qint64 pid) {
    // 0 and negative numbers name process groups or every process to kill(2).
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == getpid()) {
        return false;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || clientMachine != QByteArray(host)) {
        return false;
    }
    struct stat st {};
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    return stat(proc.constData(), &st) == 0 && st.st_uid == geteuid();
}

#ifdef ND_HAVE_XCB
namespace {

// Ends `pid` when WindowOwnerMayEnd allows it. Through a process descriptor where the
// system has them: the checks then hold for the very process that gets the signal, even
// if the number is given to a new process in between.
bool endWindowOwner(const QByteArray &clientMachine, qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    // Called directly: the C library's wrappers are newer than some systems we run on.
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
    if (handle < 0 && errno != ENOSYS) {
        return false; // no such process
    }
    bool ended = false;
    if (WindowOwnerMayEnd(clientMachine, pid)) {
        ended = handle >= 0 ? syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0U) == 0
                            : ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }
    if (handle >= 0) {
        close(handle);
    }
    return ended;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

QByteArray property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1 << 16), nullptr);
    QByteArray out;
    if (r) {
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
    }
    return out;
}

} // namespace
#endif

bool TerminateWindowOwner(const QString &title) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    return TerminateWindowOwnerOn(QByteArray(), title);
}

bool TerminateWindowOwnerOn(const QByteArray &display, const QString &title) {
#ifdef ND_HAVE_XCB
    // A connection of our own keeps this independent of Qt's private X11 interface.
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) {
            xcb_disconnect(c);
        }
        return false;
    }
    bool ended = false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const QByteArray list = property(c, screen->root, clientList, XCB_ATOM_WINDOW);
    const auto *windows = reinterpret_cast<const xcb_window_t *>(list.constData());
    const int count = static_cast<int>(list.size() / sizeof(xcb_window_t));
    for (int i = 0; i < count && !ended; ++i) {
        QByteArray name = property(c, windows[i], wmName, utf8);
        if (name.isEmpty()) {
            name = property(c, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        }
        if (QString::fromUtf8(name) != title) {
            continue;
        }
        const QByteArray pid = property(c, windows[i], wmPid, XCB_ATOM_CARDINAL);
        if (pid.size() < 4) {
            continue;
        }
        // The machine is a host name as the client's C library gave it, without its end.
        QByteArray machine = property(c, windows[i], XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY);
        while (machine.endsWith('\0')) {
            machine.chop(1);
        }
        ended = endWindowOwner(machine, *reinterpret_cast<const uint32_t *>(pid.constData()));
    }
    xcb_disconnect(c);
    return ended;
#else
    Q_UNUSED(display);
    Q_UNUSED(title);
    return false;
#endif
}

QString GetDesktopPath() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

namespace {

QByteArray g_logMutexName = "/WriteLogMutex";
sem_t *g_logMutex = SEM_FAILED;
int g_logMutexLock = -1; // the name's file, share-locked while this copy holds the name

// glibc keeps a named semaphore as the file "sem." + name in /dev/shm (sem_overview(7)).
// Each running copy holds a shared lock on it; a copy that can turn its lock exclusive is
// the last one and removes the name.
QByteArray logMutexFile() { return "/dev/shm/sem." + g_logMutexName.mid(1); }

bool sameFile(int fd, const QByteArray &path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

void SetLogMutexNameForTesting(const QByteArray &name) { g_logMutexName = name; }

bool OpenLogMutex() {
    if (g_logMutex != SEM_FAILED) {
        return true;
    }
    // A few rounds: the last copy of another run may remove the name between our open
    // and our lock.
    for (int round = 0; round < 5; ++round) {
        sem_t *opened = sem_open(g_logMutexName.constData(), O_CREAT, 0666, 1);
        if (opened == SEM_FAILED) {
            return false;
        }
        const int fd = open(logMutexFile().constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // No file to lock (another C library): keep the name, never remove it.
            g_logMutex = opened;
            return true;
        }
        // Every user's copy must open the same name, whatever the creator's umask.
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
            fchmod(fd, 0666);
        }
        if (flock(fd, LOCK_SH) == 0 && sameFile(fd, logMutexFile())) {
            // While the lock is held the name cannot go: open it again so the semaphore
            // kept is the one under the name now, not one removed before the lock.
            sem_t *pinned = sem_open(g_logMutexName.constData(), 0);
            sem_close(opened);
            if (pinned == SEM_FAILED) {
                close(fd);
                return false;
            }
            g_logMutex = pinned;
            g_logMutexLock = fd;
            return true;
        }
        close(fd);
        sem_close(opened);
    }
    return false;
}

void CloseLogMutex() {
    if (g_logMutex == SEM_FAILED) {
        return;
    }
    if (g_logMutexLock >= 0) {
        // Exclusive only when no other copy holds its shared lock: this is the last one.
        if (flock(g_logMutexLock, LOCK_EX | LOCK_NB) == 0) {
            sem_unlink(g_logMutexName.constData());
        }
        close(g_logMutexLock);
        g_logMutexLock = -1;
    }
    sem_close(g_logMutex);
    g_logMutex = SEM_FAILED;
}

bool LogMutexOpen() { return g_logMutex != SEM_FAILED; }
