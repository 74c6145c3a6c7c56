#pragma once

#include "workspace/group_table.h"

#include <QString>

#include <functional>

// Where the three analyses' result dialogs save their groups: one result folder per
// kind below the desktop folder, one file per group named after the group and its size.
enum class GroupFileKind { Location, Carrier, Segment };

// "归属地分析", "运营商分析" or "号段分拣".
QString ResultFolderName(GroupFileKind kind);

// Makes a group name safe as one file or folder name inside a result folder: "/"
// becomes "_" (as the program always did), and so do "\" and control characters; a
// name that is exactly "." or ".." becomes "_" or "__". Other dots stay, so no name
// from the data can leave the result folder and "138..01" keeps its name.
QString SafeResultName(const QString &name);

// Where one group goes and how it reads in the replace question and after a
// double-click save. `saveAll` tells the save of every group from the double-click.
struct GroupFileTarget {
    QString subfolder; // empty, or one folder level below the result folder
    QString fileStem;  // file name without "_" + count + ".txt"
    QString askName;   // the name in the replace question
    QString doneText;  // the dialog's label after a double-click save
};
GroupFileTarget GroupFileTargetOf(GroupFileKind kind, const QString &name, bool saveAll);

// desktop + "/" + result folder [+ "/" + subfolder] + "/" + stem + "_" + count + ".txt"
QString GroupFileFolder(const QString &desktop, GroupFileKind kind, const GroupFileTarget &target);
QString GroupFilePath(const QString &desktop, GroupFileKind kind, const GroupFileTarget &target, qint64 count);

// Saves every group of `table`, in the name index's sorted order, as "保   存" does:
// the result folder is created (even for an empty table), then each group's file is
// written, replacing an existing file unless `replace(askName)` answers false (no
// function: replace without asking). Stops at the first folder or file that cannot be
// written, with `error` naming it; the groups saved before it stay saved.
bool SaveAllGroups(const GroupTable &table, GroupFileKind kind, const QString &desktop,
                   const std::function<bool(const QString &askName)> &replace, QString *error);
