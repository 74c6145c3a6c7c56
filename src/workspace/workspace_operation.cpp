// The one path every tool of the workspace runs through (see workspace_operation.h).
#include "workspace/workspace_operation.h"

#include "widgets/prompter.h"
#include "workspace/group_table.h"
#include "workspace/workspace_page.h"

#include <QDialog>
#include <QListWidget>
#include <QPointer>

#include <optional>

namespace {
// A dialog that asked for an operation steps aside while the work runs: open, a modal
// dialog would keep the main window's "取消" out of reach. Hiding it ends its modal loop,
// so a dialog that stays open for more shows again afterwards as a modal window of its
// own (its handlers and "关闭" work as before; the caller of its loop has gone on).
class StepAside {
public:
    StepAside(QDialog *dialog, bool comesBack)
        : m_dialog(dialog), m_wasVisible(dialog && dialog->isVisible()), m_comesBack(comesBack) {
        if (m_wasVisible) {
            dialog->hide();
        }
    }
    void End(bool done) {
        if (!m_dialog) {
            return;
        }
        if (!m_comesBack) {
            done ? m_dialog->accept() : m_dialog->reject();
        } else if (m_wasVisible) {
            m_dialog->show();
        }
    }

private:
    QPointer<QDialog> m_dialog;
    bool m_wasVisible;
    bool m_comesBack;
};
} // namespace

WorkspacePage::Outcome WorkspacePage::RunOperation(const WorkspaceOperation &operation, QDialog *asking) {
    using List = WorkspaceOperation::List;
    std::optional<WorkspaceBusy> busy(std::in_place, *this);
    if (!*busy || (operation.ask && !operation.ask())) {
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

    StepAside aside(asking, operation.askingComesBack);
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
            operation.list == List::Empty ? StartFrom::Empty : StartFrom::Copy);
    }

    if (outcome == Outcome::Cancelled) {
        if (operation.groups) {
            operation.groups->clear();
        }
        if (operation.list != List::Unchanged) {
            CurrentPage = pageBefore; // the list is as it was, and so is the page in view
            ShowListPage();
        }
        busy.reset();
        aside.End(false);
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
        Popup::Info(ListView1, closing(operation.doneBox));
    }
    busy.reset();
    if (operation.then) {
        operation.then();
    }
    aside.End(true);
    return outcome;
}
