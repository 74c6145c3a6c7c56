#pragma once

#include "workspace/number_list.h"

#include <QString>

#include <functional>

class GroupTable;

// What a run of an operation works with, off the window's thread.
struct OperationRun {
    const NumberList &current; // the list as it is
    NumberList *result;        // the list the operation makes; null for an analysis
    NumberList removed;        // the entries it took out (offered for saving when the operation says so)
    qint64 count = 0;          // the figure its closing texts give
};

// One tool of the workspace, described once: its name, what the status line and the boxes
// say, what it does to the list and the work itself. WorkspacePage::RunOperation runs every
// one the same way:
//   busy state -> questions (`ask`) -> the view goes to page 1 -> "正在…" status ->
//   the work off the window's thread with "取消" -> the list replaced, one undo step ->
//   the removed entries offered for saving -> "…完成!" status -> "…完成!" box -> `then`.
// A stopped, failed or refused work leaves the list as it was, on the page the user was on.
struct WorkspaceOperation {
    enum class List {
        Copy,      // the work changes a copy of the list, which then becomes the list
        Empty,     // the work builds the new list from `current` into an empty one
        Unchanged, // an analysis or an export: the list stays, nothing to undo
    };

    QString name;            // the undo step's name; "已取消: <name>", "<name>失败: <reason>"
    QString running;         // the status while the work runs; empty leaves the status line
    QString doneStatus;      // the status once done; empty leaves the status line
    QString doneBox;         // the information box once done; empty shows none
    bool textsCount = false; // the two closing texts carry the run's count as %1
    List list = List::Copy;
    bool toFirstPage = true;      // the view shows page 1 from the start of the work
    bool offersRemoved = false;   // asks whether to save the entries the work took out
    GroupTable *groups = nullptr; // an analysis's table: emptied first and when the work stops
    // The dialog that asked stays open for more (the range add, the segment split): it
    // shows again once the operation has ended, done or not, instead of closing.
    bool askingComesBack = false;

    // Questions asked before any work (a file to read, a file to write): false stops there.
    std::function<bool()> ask;
    // The work. It stops with WorkRefused when it cannot go on for a reason the user reads.
    std::function<void(OperationRun &run, const ProgressFn &progress)> work;
    // What follows a completed work once the busy state has ended (a result dialog).
    std::function<void()> then;

    // The usual texts of an operation named `name`: "正在<words>......" while it runs,
    // "<words>完成!" in the status line and in a box once done (`words` defaults to the name).
    static WorkspaceOperation Named(const QString &name, const QString &words = {}) {
        const QString said = words.isEmpty() ? name : words;
        WorkspaceOperation operation;
        operation.name = name;
        operation.running = QStringLiteral("正在") + said + QStringLiteral("......");
        operation.doneStatus = said + QStringLiteral("完成!");
        operation.doneBox = operation.doneStatus;
        return operation;
    }
};

// Thrown by an operation's work that cannot go on (a file it cannot read or write): the
// reason is shown in an error box as it stands and the list stays as it was.
struct WorkRefused {
    QString reason;
};

// Thrown by a work that found nothing to change (an import whose file could not be read):
// the list stays, no undo step is recorded and nothing is said; the caller says why.
struct WorkUnchanged {};
