#pragma once

#include "widgets/skin.h"
#include "workspace/carrier.h"
#include "workspace/group_table.h"
#include "workspace/list_history.h"
#include "workspace/number_list.h"
#include "workspace/number_source.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MainContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QCheckBox;
class QDialog;
class QProgressBar;
class QGroupBox;
class QWidget;
class TFrmMagicAdd;
class TFrmCompany;
class TFrmArea;
class TFrmNumber;
class TFrmRemain;
class TFrmAddition;
class TFrmGenerate;
struct WorkspaceOperation;

// The workspace page: the number list, its paged view ListView1 with the pager and
// status label, and the group "功能区域" of list tools. Builds its controls into the
// main window's Panel2. The tools of other files reach the list, the view and the
// busy state through the public members below.
class WorkspacePage : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 PageSize = 138;

    // Builds the page into `panel` (the main window's Panel2).
    WorkspacePage(MainContext &ctx, QWidget *panel, QObject *parent = nullptr);
    ~WorkspacePage() override;

    MainContext &ctx;

    // The number list and the view's position in it.
    NumberList Numbers;
    qint64 CurrentPage = 0; // 1-based; 0 means "the first page at the next refresh"
    qint64 PageCount = 0;

    // The group tables the analyses hand to their result dialogs.
    GroupTable LocationGroups;
    GroupTable CarrierGroups;
    GroupTable SegmentGroups;

    // The page's dialogs (created by InstallWorkspace); a button whose dialog is not
    // there does nothing.
    TFrmMagicAdd *FrmMagicAdd = nullptr;
    TFrmArea *FrmArea = nullptr;
    TFrmCompany *FrmCompany = nullptr;
    TFrmNumber *FrmNumber = nullptr;
    TFrmRemain *FrmRemain = nullptr;     // "特色分拣"
    TFrmAddition *FrmAddition = nullptr; // "增减前/后缀"
    TFrmGenerate *FrmGenerate = nullptr; // "生成号码"

    // Refills ListView1 with the entries of CurrentPage and updates the pager.
    void ShowListPage();
    void UpdatePager();
    // Writes the status label LabListViewReadCnt.
    void SetStatus(const QString &text);

    // Busy state: while an operation runs, the workspace buttons take no clicks and a
    // second operation is refused. BeginBusy returns false when one already runs.
    bool BeginBusy();
    void EndBusy();
    bool Busy() const { return m_busy; }
    // Scoped form: `WorkspaceBusy busy(page); if (!busy) return;`.
    class WorkspaceBusy {
    public:
        explicit WorkspaceBusy(WorkspacePage &page) : m_page(page), m_owns(page.BeginBusy()) {}
        ~WorkspaceBusy() {
            if (m_owns) {
                m_page.EndBusy();
            }
        }
        explicit operator bool() const { return m_owns; }
        WorkspaceBusy(const WorkspaceBusy &) = delete;
        WorkspaceBusy &operator=(const WorkspaceBusy &) = delete;


private:
        WorkspacePage &m_page;
        bool m_owns;
    };

    // Long work runs on a worker thread while the window's event loop goes on: the
    // progress bar moves and "取消" beside it stops the work at its next progress report.
    // The caller holds the busy state, so nothing else touches the list meanwhile. On
    // "取消" the status line says so and Cancelled comes back. Work that throws (out of
    // memory included) ends the same way, after an error box naming the operation
    // ("排序失败: 内存不足"): Cancelled means the work did not complete, for whatever reason,
    // and the caller leaves everything as it was.
    enum class Outcome { Done, Cancelled };
    Outcome RunOffThread(const QString &name, const std::function<void(const ProgressFn &)> &work);
    // The program is ending: the work running now stops at its next progress report.
    void CancelWork();

    // An operation that changes the number list and can be taken back: `work` runs off
    // the window's thread on a copy of the list (or on an empty list, for operations that
    // replace it); once it is done the result becomes the list and the list as it was the
    // newest undo step, both by swapping. Cancelled leaves the list as it was.
    enum class StartFrom { Copy, Empty };
    Outcome ChangeList(const QString &name, const std::function<void(NumberList &, const ProgressFn &)> &work,
                       StartFrom start = StartFrom::Copy);

    // Runs one tool of the workspace as its description says (workspace_operation.h).
    // Cancelled when the work did not complete, or when another operation runs: then
    // nothing was asked or done. `asking`, the dialog that asked for the operation, gets
    // out of the way while the work runs (a modal dialog would keep "取消" out of reach);
    // afterwards it closes, with accept() once the work is done and reject() when not, or,
    // when the operation says so, shows again as it was shown.
    Outcome RunOperation(const WorkspaceOperation &operation, QDialog *asking = nullptr);

    // Undo and redo of the list operations (Ctrl+Z, Ctrl+Y, "撤销"/"重做" in the list's
    // menu). The status line names the operation.
    ListHistory History;
    void Undo();
    void Redo();

    // The carrier table of "去非手机号" and "运营商分析": the current numbering plan while
    // ChkPlan is checked, else the classic one.
    NumberingPlan Plan() const;
    // A click of ChkPlan: writes the choice to config.ini ([number] 号段表); when the file
    // cannot be written the error is shown and the box goes back.
    void ChkPlanClick(bool checked);

    // Asks whether to save the removed entries and writes them to the chosen name + ".txt"
    // (the save dialog asks before overwriting about that name).
    void OfferSaveRemoved(const NumberList &removed);
    // Writes `list` to `target` as a number file off the window's thread (取消 stops it);
    // a failure is shown. True once the file is written.
    bool WriteList(const QString &name, const QString &target, const NumberList &list);

    // Handlers, named after their controls.
    void LabMagicOpenClick();
    void LabMagicSaveClick();
    void LabMagicLastClick();
    void LabMagicPreClick();
    void LabMagicNextClick();
    void LabMagicGoClick();
    void LabNotNumberClick();
    void LabMagicDoubleClick();
    void LabMagicFilterClick();
    void LabMagicSortClick();
    void LabMagicLuanClick();
    void LabMagicAddClick();
    void LabMagicAreaClick();
    void LabMagicLTClick();
    void LabMagicYDClick();
    void LabMagicClearClick();
    void N1Click();
    void N2Click();
    void N3Click(); // "规范号码"
    void N4Click(); // "导出归属地明细..."
    // A drop of `paths` on ListView1.
    void LoadDroppedFile(const QStringList &paths);
    // Appends the numbers of `files` to the list as "导   入" does once the files are
    // chosen (a file named on the program's command line, or by the desktop's "open with").
    void ImportFiles(const QStringList &files);

    // The shuffle's generator state comes from the clock unless a test fixes it.
    std::function<quint32()> ShuffleState;
    // Hears every progress report of the work off the window's thread, on the worker,
    // before "取消" is looked at: lets a test stop an operation at a point it chooses.
    std::function<void(qint64 done, qint64 total)> ProgressObserver;
    // Whether "取消" was clicked for the work running now; callable from the worker.
    bool CancelRequested() const;

    // Controls, named as the program names them.
    QListWidget *ListView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *NUndo = nullptr; // "撤销"
    QAction *NRedo = nullptr; // "重做"
    QLabel *LabListViewReadCnt = nullptr;
    QLabel *Label17 = nullptr;
    QLineEdit *Edit11 = nullptr;
    QLabel *Label18 = nullptr;
    QLabel *LabMagicPage = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "功能区域"
    QProgressBar *ProgressBar = nullptr;
    SkinButton *CancelButton = nullptr; // "取消", beside the progress bar while work runs
    SkinButton *ButtonGo = nullptr, *ButtonPre = nullptr, *ButtonNext = nullptr, *ButtonLast = nullptr;
    QList<SkinButton *> ToolButtons; // the buttons of "功能区域", top to bottom
    QCheckBox *ChkPlan = nullptr;    // "使用最新号段表", below the buttons

Q_SIGNALS:
    // The number list is in view again (the memo panel over it gives way).
    void viewShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildView(QWidget *panel);
    void BuildTools(QWidget *panel);
    void ShowView();
    // The reading part of an import, under the caller's busy state.
    void ReadFiles(const QStringList &files);
    void SetButtonsEnabled(bool enabled);
    static void SetButtonVisible(SkinButton *button, bool visible);

    void UpdateUndoActions();
    // Undo (back) or redo of one step of the history.
    void TakeHistoryStep(bool back);
    // `before` (taken) becomes the newest undo step of the operation `name`.
    void RecordStep(const QString &name, NumberList &before);
    // The counter, "第 [page] 页" and the paging buttons: they give way to the progress bar.
    QList<QWidget *> PagerWidgets() const;
    struct Work;

    void ShowStatus(const QString &text);
    void ShowStatusBeside();

    int m_pagerWidth = 0; // the place of LabMagicPage; longer counters grow left from its right edge
    int m_pagerLeft = 0;
    int m_statusWidth = 0; // the place of LabListViewReadCnt; longer texts widen it a little
    bool m_busy = false;
    qint64 m_pageBeforeWork = 0;  // the page in view when the busy state began: undo returns to it
    std::shared_ptr<Work> m_work; // the work running off the window's thread, if any
    QString m_historyNote;        // said with the next status text: undo steps dropped for memory
    QString m_statusText;         // the status line's whole text (it may show elided)
};
