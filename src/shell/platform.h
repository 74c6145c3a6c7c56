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

// The folder the program keeps its files in: config.ini, image/, Icon1/, Icon2/ and
// param.dat. A program folder the user can write to (a portable copy) is used as it
// is. A read-only installed copy gets a per-user folder instead, filled on the first
// start with copies of the installed files, so settings and replaced pictures of
// each user are kept across restarts, and brought up to a newer package on every
// later start (FillUserFolder). The installed param.dat is read in place.
QString ProgramFolder();
// Path of `name` for reading: the per-user copy when there is one, else the
// installed file.
QString ProgramFile(const QString &name);
// Brings the per-user folder `own` up to the installed folder `installed`, on every
// start: a missing config.ini is copied; an existing one gets the sections and keys
// that the installed one has and it lacks, and keeps every value it holds; the
// pictures of image/, Icon1/ and Icon2/ that it lacks are copied, and none it has is
// replaced. Nothing is written when nothing is missing.
void FillUserFolder(const QString &installed, const QString &own);
// Overrides the folder the program file lives in (tests of the per-user mechanism).
void SetInstallFolderForTesting(const QString &folder);
