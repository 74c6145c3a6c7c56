#pragma once

#include <QByteArray>
#include <QString>

// Small Linux equivalents of the desktop services the program leans on.

// Minimises every top-level window of the application.
void MinimizeApplication();

// Finds a top-level window titled `title` (EWMH on X11; nothing elsewhere) and ends
// the process that owns it. Only a window of a client on this host whose owner is a
// process of this user counts (WindowOwnerMayEnd): the X server may serve clients of
// other machines, whose process numbers mean nothing here. Every failure is ignored.
// Returns whether one was ended.
bool TerminateWindowOwner(const QString &title);
// The same on the X display named `display` (":1"), whatever platform Qt runs on.
bool TerminateWindowOwnerOn(const QByteArray &display, const QString &title);
// Whether the owner `pid` of a window whose WM_CLIENT_MACHINE is `clientMachine` may be
// ended: the machine is this host's name exactly, and the process is a live process of
// this user (the owner of /proc/<pid>) other than this program.
bool WindowOwnerMayEnd(const QByteArray &clientMachine, qint64 pid);

// The user's desktop folder (XDG), read anew on every call and never case-altered.
QString GetDesktopPath();

// The log mutex "WriteLogMutex": a POSIX named semaphore opened or created at start
// and closed when the main window closes. The name exists only while a copy of the
// program runs: the last copy to close removes it. Copies of every user share it.
bool OpenLogMutex();
void CloseLogMutex();
bool LogMutexOpen();
// Another name than "/WriteLogMutex" (tests that must not meet a running program).
void SetLogMutexNameForTesting(const QByteArray &name);
