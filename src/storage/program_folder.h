#pragma once

#include <QString>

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
// The same without filling the per-user folder: for the tools beside the program, which
// read the user's settings when the user has a folder and the installed ones otherwise.
QString ExistingProgramFile(const QString &name);
// Brings the per-user folder `own` up to the installed folder `installed`, on every
// start: a missing config.ini is copied; an existing one gets the sections and keys
// that the installed one has and it lacks, and keeps every value it holds; the
// pictures of image/, Icon1/ and Icon2/ that it lacks are copied, and none it has is
// replaced. Nothing is written when nothing is missing.
void FillUserFolder(const QString &installed, const QString &own);
// Overrides the folder the program file lives in (tests of the per-user mechanism).
void SetInstallFolderForTesting(const QString &folder);
