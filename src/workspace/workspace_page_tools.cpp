// The list tools of the workspace page: carrier analysis, removal of non-mobile
// numbers, sort, shuffle, de-duplication, the phone-book filter and the number
// clean-up. The algorithms live in the core (carrier.h, list_ops.h, normalize.h); each
// handler describes its operation once and RunOperation runs it (workspace_operation.h).
#include "workspace/workspace_page.h"

#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "workspace/carrier.h"
#include "workspace/frm_company.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis_action.h"
#include "workspace/normalize.h"
#include "workspace/workspace_operation.h"

#include <QListWidget>

using List = WorkspaceOperation::List;

void WorkspacePage::LabMagicAddClick() {
    WorkspaceOperation analysis = WorkspaceOperation::Named(QStringLiteral("运营商分析"));
    analysis.doneBox.clear(); // the result dialog follows
    analysis.list = List::Unchanged;
    analysis.toFirstPage = false;
    analysis.groups = &CarrierGroups;
    analysis.work = [this, plan = Plan()](OperationRun &run, const ProgressFn &progress) {
        AnalyseCarriers(run.current, CarrierGroups, plan, progress);
    };
    analysis.then = [this] {
        if (FrmCompany) {
            FrmCompany->Plan = Plan();
            FrmCompany->ShowModal();
        }
    };
    RunOperation(analysis);
}

void WorkspacePage::LabNotNumberClick() {
    WorkspaceOperation removal = WorkspaceOperation::Named(QStringLiteral("去非手机号"));
    removal.offersRemoved = true;
    removal.work = [plan = Plan()](OperationRun &run, const ProgressFn &progress) {
        RemoveNonMobile(*run.result, run.removed, plan, progress);
    };
    RunOperation(removal);
}

void WorkspacePage::LabMagicSortClick() {
    WorkspaceOperation sort = WorkspaceOperation::Named(QStringLiteral("排序"));
    // Sorted from the list into the result, which needs no copy of the list besides
    // (nothing else touches the list while the work runs).
    sort.list = List::Empty;
    sort.work = [](OperationRun &run, const ProgressFn &progress) { SortText(run.current, *run.result, progress); };
    RunOperation(sort);
}

void WorkspacePage::LabMagicLuanClick() {
    WorkspaceOperation shuffle = WorkspaceOperation::Named(QStringLiteral("乱序"), QStringLiteral("打乱顺序"));
    // The shuffle works on a copy beside the list; when that fails ("找到异常!") the list
    // is still whole, so it is kept and shown as it was.
    shuffle.work = [random = ShuffleRandom(ShuffleState ? ShuffleState() : ShuffleRandom::ClockState())](
                       OperationRun &run, const ProgressFn &progress) mutable {
        ShuffleList(*run.result, random, progress);
    };
    RunOperation(shuffle);
}

void WorkspacePage::LabMagicDoubleClick() {
    WorkspaceOperation dedupe = WorkspaceOperation::Named(QStringLiteral("去重复号"));
    dedupe.list = List::Empty;
    dedupe.offersRemoved = true;
    dedupe.work = [](OperationRun &run, const ProgressFn &progress) {
        RemoveDuplicates(run.current, *run.result, run.removed, progress);
    };
    RunOperation(dedupe);
}

void WorkspacePage::LabMagicFilterClick() {
    WorkspaceOperation filter = WorkspaceOperation::Named(QStringLiteral("号码本过滤"));
    filter.offersRemoved = true;
    QString phoneBookFile;
    filter.ask = [this, &phoneBookFile] {
        const QStringList files = Popup::OpenFiles(ListView1, ProgramFolder(), NumberSourceFilter(),
                                                   QStringLiteral("打开待检测号码文件"));
        phoneBookFile = files.value(0);
        return !files.isEmpty();
    };
    filter.work = [&phoneBookFile](OperationRun &run, const ProgressFn &progress) {
        NumberList phoneBook;
        QString error;
        if (!ReadNumberSource(phoneBookFile, phoneBook, nullptr, &error, progress)) {
            throw WorkRefused{error};
        }
        FilterByPhoneBook(*run.result, phoneBook, run.removed, progress);
    };
    RunOperation(filter);
}

void WorkspacePage::N4Click() {
    RunLocationDetailExport(*this);
}

void WorkspacePage::N3Click() {
    WorkspaceOperation cleanUp = WorkspaceOperation::Named(QStringLiteral("规范号码"));
    cleanUp.doneStatus = QStringLiteral("规范号码完成! 改写%1个");
    cleanUp.doneBox = QStringLiteral("规范号码完成! 共改写%1个号码。");
    cleanUp.textsCount = true;
    cleanUp.toFirstPage = false;
    cleanUp.work = [](OperationRun &run, const ProgressFn &progress) {
        run.count = NormalizeNumbers(*run.result, progress);
    };
    RunOperation(cleanUp);
}
