#pragma once

#include <QString>

// Small Linux equivalents of the desktop services the program leans on.

// Minimises every top-level window of the application.
void MinimizeApplication();

// Finds a top-level window titled `title` (EWMH on X11; nothing elsewhere) and ends
// the process that owns it. Every failure is ignored. Returns whether one was ended.
bool TerminateWindowOwner(const QString &title);

// The user's desktop folder (XDG), read anew on every call and never case-altered.
QString GetDesktopPath();

// The log mutex "WriteLogMutex": a POSIX named semaphore opened or created at start
// and closed when the main window closes.
bool OpenLogMutex();
void CloseLogMutex();
bool LogMutexOpen();
