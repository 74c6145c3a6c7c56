// The one path every tool of the workspace runs through (see workspace_operation.h).
#include "workspace/workspace_operation.h"

#include "widgets/prompter.h"
#include "workspace/group_table.h"
#include "workspace/workspace_page.h"

#include <QDialog>
#include <QListWidget>

WorkspacePage::Outcome WorkspacePage::RunOperation(const WorkspaceOperation &operation, QDialog *asking) {
    using List = WorkspaceOperation::List;
    WorkspaceBusy busy(*this);
    if (!busy || (operation.ask && !operation.ask())) {
        return Outcome::Cancelled;
    }
    if (operation.groups) {
        operation.groups->clear();
    }
    const qint64 pageBefore = CurrentPage;
    if (operation.toFirstPage) {
        CurrentPage = 0;
    }
    if (!operation.running.isEmpty()) {
        SetStatus(operation.running);
    }

    OperationRun run{Numbers, nullptr, {}, 0};
    Outcome outcome;
    if (operation.list == List::Unchanged) {
        outcome = RunOffThread(operation.name, [&](const ProgressFn &progress) { operation.work(run, progress); });
    } else {
        outcome = ChangeList(
            operation.name,
            [&](NumberList &list, const ProgressFn &progress) {
                run.result = &list;
                operation.work(run, progress);
            },
            operation.list == List::Empty ? StartFrom::Empty : StartFrom::Copy, asking);
    }

    if (outcome == Outcome::Cancelled) {
        if (operation.groups) {
            operation.groups->clear();
        }
        if (operation.list != List::Unchanged) {
            CurrentPage = pageBefore; // the list is as it was, and so is the page in view
            ShowListPage();
        }
        if (asking) {
            asking->reject();
        }
        return outcome;
    }
    if (operation.offersRemoved && !run.removed.isEmpty()) {
        OfferSaveRemoved(run.removed);
    }
    ShowListPage();
    const auto closing = [&](const QString &text) { return operation.textsCount ? text.arg(run.count) : text; };
    if (!operation.doneStatus.isEmpty()) {
        SetStatus(closing(operation.doneStatus));
    }
    if (!operation.doneBox.isEmpty()) {
        Popup::Info(asking ? static_cast<QWidget *>(asking) : ListView1, closing(operation.doneBox));
    }
    if (asking) {
        asking->accept();
    }
    return outcome;
}
