// The workspace's files: opening and dropping number sources into the list, saving the
// list or the numbers an operation removed, and clearing the list. A change of the list
// is one undo step (none when nothing changed).
#include "workspace/workspace_page.h"

#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "workspace/number_source.h"
#include "workspace/workspace_operation.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>

namespace {

const QString kOpenFilter = NumberSourceFilter();
const QString kSaveFilter = QStringLiteral("号码文件(*.txt)");

const QString kOpenTitle = QStringLiteral("打开号码文件");
const QString kSaveTitle = QStringLiteral("保存号码文件");

} // namespace

void WorkspacePage::LabMagicOpenClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    ShowView();
    ReadFiles(Popup::OpenFiles(ListView1, ProgramFolder(), kOpenFilter, kOpenTitle));
}

void WorkspacePage::ImportFiles(const QStringList &files) {
    WorkspaceBusy busy(*this);
    if (!busy || files.isEmpty()) {
        return;
    }
    ShowView();
    ReadFiles(files);
}

void WorkspacePage::ReadFiles(const QStringList &files) {
    if (files.isEmpty()) {
        return;
    }
    SetStatus(QStringLiteral("正在打开文件......"));
    QString error;
    SourceReport report;
    const qint64 before = Numbers.size();
    const Outcome outcome = ChangeList(QStringLiteral("导入"), [&](NumberList &list, const ProgressFn &progress) {
        for (const QString &file : files) {
            if (!ReadNumberSource(file, list, &report, &error, progress)) {
                if (list.size() == before) {
                    throw WorkUnchanged{}; // nothing read: no undo step
                }
                return; // the files read before this one stay in the list
            }
        }
    });
    ShowListPage();
    if (outcome == Outcome::Cancelled) {
        if (!error.isEmpty()) {
            Popup::Error(ListView1, error);
        }
        return;
    }
    if (!error.isEmpty()) {
        Popup::Error(ListView1, error);
        return;
    }
    if (report.any()) {
        // Spreadsheets and phone books say what they gave.
        SetStatus(report.summary());
        Popup::Info(ListView1, report.summary());
        return;
    }
    SetStatus(QStringLiteral("打开文件完成!"));
}

void WorkspacePage::LoadDroppedFile(const QStringList &paths) {
    if (paths.size() > 1) {
        Popup::Plain(ListView1, QStringLiteral("每次请只加载一个文件!"));
        return;
    }
    if (paths.isEmpty()) {
        return;
    }
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    bool read = true;
    QString error;
    SourceReport report;
    const Outcome outcome = ChangeList(QStringLiteral("导入"), [&](NumberList &list, const ProgressFn &progress) {
        read = ReadNumberSource(paths.first(), list, &report, &error, progress);
        if (!read) {
            throw WorkUnchanged{}; // the list is as it was: no undo step
        }
    });
    ShowListPage();
    if (outcome != Outcome::Done && read) {
        return;
    }
    if (!read) {
        // A spreadsheet or phone book that cannot be read says why; any other file is
        // simply not one the list takes.
        if (NumberSourceKind(paths.first()) == SourceKind::Text) {
            Popup::Plain(ListView1, QStringLiteral("不支持的文件!"));
        } else {
            Popup::Error(ListView1, error);
        }
    } else if (report.any()) {
        SetStatus(report.summary());
        Popup::Info(ListView1, report.summary());
    }
}

bool WorkspacePage::eventFilter(QObject *watched, QEvent *event) {
    // Only drag and drop events are wanted; checking their type before asking the list for its
    // viewport keeps the filter away from a list that is being destroyed.
    const QEvent::Type type = event->type();
    const bool dragOrDrop = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    if (dragOrDrop && watched == ListView1->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                QStringList paths;
                for (const QUrl &url : drop->mimeData()->urls()) {
                    paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
                }
                drop->acceptProposedAction();
                LoadDroppedFile(paths);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WorkspacePage::LabMagicSaveClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    // The file written is the chosen name with the count and ".txt" added (a_1500.txt for
    // "a"): the dialog asks before replacing that file, not the name as typed, so an earlier
    // save of as many numbers under the same name is never replaced unasked.
    const QString suffix = QStringLiteral("_%1.txt").arg(Numbers.size());
    const QString target = Popup::SaveFile(ListView1, ProgramFolder(), kSaveFilter, kSaveTitle,
                                           [suffix](const QString &name) { return name + suffix; });
    if (target.isEmpty()) {
        return;
    }
    SetStatus(QStringLiteral("正在保存......"));
    if (WriteList(QStringLiteral("保存"), target, Numbers)) {
        SetStatus(QStringLiteral("保存完成!"));
        Popup::Info(ListView1, QStringLiteral("保存完成!"));
    }
}

void WorkspacePage::LabMagicLastClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    SetStatus(QStringLiteral("正在清空数据......"));
    CurrentPage = 0;
    // The list as it was becomes the undo step: swapped out, not copied or freed.
    NumberList before;
    Numbers.swap(before);
    RecordStep(QStringLiteral("清空"), before);
    ShowListPage();
    SetStatus(QStringLiteral("清空数据完成!"));
    Popup::Info(ListView1, QStringLiteral("清空数据完成!"));
}

void WorkspacePage::OfferSaveRemoved(const NumberList &removed) {
    if (!Popup::Ask(ListView1, QStringLiteral("成功删除%1个号码，是否保存已删除的号码？").arg(removed.size()))) {
        return;
    }
    // ".txt" is always added: the dialog asks about that file, not the name as typed.
    const QString chosen = Popup::SaveFile(ListView1, ProgramFolder(), kSaveFilter, kSaveTitle,
                                           [](const QString &name) { return name + QStringLiteral(".txt"); });
    if (chosen.isEmpty()) {
        return;
    }
    if (WriteList(QStringLiteral("保存已删除的号码"), chosen, removed)) {
        Popup::Info(ListView1, QStringLiteral("保存完成!"));
    }
}

bool WorkspacePage::WriteList(const QString &name, const QString &target, const NumberList &list) {
    QString error;
    bool written = false;
    if (RunOffThread(name, [&](const ProgressFn &progress) {
            written = WriteNumberFile(target, list, &error, progress);
        }) == Outcome::Cancelled) {
        return false;
    }
    if (!written) {
        Popup::Error(ListView1, error);
    }
    return written;
}
