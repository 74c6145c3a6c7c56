// The list tools of the workspace page: carrier analysis, removal of non-mobile
// numbers, sort, shuffle, de-duplication, the phone-book filter and the number
// clean-up. The algorithms live in the core (carrier.h, list_ops.h, normalize.h); these
// handlers set the status texts, ask, and refresh the view.
#include "workspace/workspace_page.h"

#include "shell/platform.h"
#include "widgets/prompter.h"
#include "workspace/carrier.h"
#include "workspace/frm_company.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis_action.h"
#include "workspace/normalize.h"

#include <QListWidget>

void WorkspacePage::LabMagicAddClick() {
    {
        WorkspaceBusy busy(*this);
        if (!busy) {
            return;
        }
        CarrierGroups.clear();
        SetStatus(QStringLiteral("正在运营商分析......"));
        const NumberingPlan plan = Plan();
        if (RunOffThread(QStringLiteral("运营商分析"), [&](const ProgressFn &progress) {
                AnalyseCarriers(Numbers, CarrierGroups, plan, progress);
            }) == Outcome::Cancelled) {
            CarrierGroups.clear();
            return;
        }
        ShowListPage();
        SetStatus(QStringLiteral("运营商分析完成!"));
    }
    if (FrmCompany) {
        FrmCompany->Plan = Plan();
        FrmCompany->ShowModal();
    }
}

void WorkspacePage::LabNotNumberClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    SetStatus(QStringLiteral("正在去非手机号......"));
    NumberList removed;
    const NumberingPlan plan = Plan();
    if (ChangeList(QStringLiteral("去非手机号"), [&](NumberList &list, const ProgressFn &progress) {
            RemoveNonMobile(list, removed, plan, progress);
        }) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    if (!removed.isEmpty()) {
        OfferSaveRemoved(removed);
    }
    ShowListPage();
    SetStatus(QStringLiteral("去非手机号完成!"));
    Popup::Info(ListView1, QStringLiteral("去非手机号完成!"));
}

void WorkspacePage::LabMagicSortClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    SetStatus(QStringLiteral("正在排序......"));
    // Sorted from the list into the result, which needs no copy of the list besides
    // (nothing else touches the list while the work runs).
    if (ChangeList(
            QStringLiteral("排序"),
            [this](NumberList &list, const ProgressFn &progress) { SortText(Numbers, list, progress); },
            StartFrom::Empty) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    ShowListPage();
    SetStatus(QStringLiteral("排序完成!"));
    Popup::Info(ListView1, QStringLiteral("排序完成!"));
}

void WorkspacePage::LabMagicLuanClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    SetStatus(QStringLiteral("正在打乱顺序......"));
    ShuffleRandom random(ShuffleState ? ShuffleState() : ShuffleRandom::ClockState());
    // The shuffle works on a copy beside the list; when that fails ("找到异常!") the list
    // is still whole, so it is kept and shown as it was.
    if (ChangeList(QStringLiteral("乱序"), [&random](NumberList &list, const ProgressFn &progress) {
            ShuffleList(list, random, progress);
        }) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    ShowListPage();
    SetStatus(QStringLiteral("打乱顺序完成!"));
    Popup::Info(ListView1, QStringLiteral("打乱顺序完成!"));
}

void WorkspacePage::LabMagicDoubleClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    SetStatus(QStringLiteral("正在去重复号......"));
    NumberList removed;
    if (ChangeList(
            QStringLiteral("去重复号"),
            [this, &removed](NumberList &list, const ProgressFn &progress) {
                RemoveDuplicates(Numbers, list, removed, progress);
            },
            StartFrom::Empty) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    if (!removed.isEmpty()) {
        OfferSaveRemoved(removed);
    }
    ShowListPage();
    SetStatus(QStringLiteral("去重复号完成!"));
    Popup::Info(ListView1, QStringLiteral("去重复号完成!"));
}

void WorkspacePage::LabMagicFilterClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    const QStringList files =
        Popup::OpenFiles(ListView1, ProgramFolder(), NumberSourceFilter(), QStringLiteral("打开待检测号码文件"));
    if (files.isEmpty()) {
        return;
    }
    CurrentPage = 0;
    SetStatus(QStringLiteral("正在号码本过滤......"));
    NumberList phoneBook;
    QString error;
    bool read = false;
    if (RunOffThread(QStringLiteral("号码本过滤"), [&](const ProgressFn &progress) {
            read = ReadNumberSource(files.first(), phoneBook, nullptr, &error, progress);
        }) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    if (!read) {
        Popup::Error(ListView1, error);
        return;
    }
    NumberList removed;
    if (ChangeList(QStringLiteral("号码本过滤"), [&](NumberList &list, const ProgressFn &progress) {
            FilterByPhoneBook(list, phoneBook, removed, progress);
            phoneBook.clear();
        }) == Outcome::Cancelled) {
        ShowListPage();
        return;
    }
    if (!removed.isEmpty()) {
        OfferSaveRemoved(removed);
    }
    ShowListPage();
    SetStatus(QStringLiteral("号码本过滤完成!"));
    Popup::Info(ListView1, QStringLiteral("号码本过滤完成!"));
}

void WorkspacePage::N4Click() {
    RunLocationDetailExport(*this);
}

void WorkspacePage::N3Click() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    SetStatus(QStringLiteral("正在规范号码......"));
    qint64 changed = 0;
    if (ChangeList(QStringLiteral("规范号码"), [&changed](NumberList &list, const ProgressFn &progress) {
            changed = NormalizeNumbers(list, progress);
        }) == Outcome::Cancelled) {
        return;
    }
    ShowListPage();
    SetStatus(QStringLiteral("规范号码完成! 改写%1个").arg(changed));
    Popup::Info(ListView1, QStringLiteral("规范号码完成! 共改写%1个号码。").arg(changed));
}
