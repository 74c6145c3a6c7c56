/*
 * Builds the 特色分拣 dialog and turns the Start button into one of three page operations, chosen by
 * the checked mode. The start handler checks the split mode first, then batch export, and
 * otherwise runs a keep-or-remove filter. Each operation is a WorkspaceOperation built here and
 * handed to WorkspacePage::RunOperation, whose work lambda reads the current or result list. The
 * radio and check-box handlers only switch which inputs are enabled or visible, so that the
 * controls match the mode that will run.
 */
#include "workspace/frm_remain.h"

#include "shell/main_context.h"
#include "shell/platform.h"
#include "widgets/mouse_up_check_box.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "workspace/frm_number.h"
#include "workspace/number_remain.h"
#include "workspace/workspace_operation.h"
#include "workspace/workspace_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Places every control at a fixed position and wires its handlers. It leaves the dialog in
// leading-digit mode: Edit1 takes input and the batch controls are off.
TFrmRemain::TFrmRemain(WorkspacePage &page, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_page(page) {
    setObjectName(QStringLiteral("FrmRemain"));
    setFixedSize(282, 237);
    setModal(true);

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 237));
    Image1->setScaledContents(true);
    LoadSkinImage(Image1, QStringLiteral("bg_login.jpg"));

    Label2 = Named(new QLabel(QStringLiteral("号码保留"), this), QStringLiteral("Label2"), QRect(8, 1, 200, 16));
    Label2->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    CheckBox1 =
        Named(new MouseUpCheckBox(QStringLiteral("保留"), this), QStringLiteral("CheckBox1"), QRect(20, 26, 70, 20));
    CheckBox3 =
        Named(new MouseUpCheckBox(QStringLiteral("滤除"), this), QStringLiteral("CheckBox3"), QRect(100, 26, 70, 20));

    FirstRadio =
        Named(new QRadioButton(QStringLiteral("首数"), this), QStringLiteral("FirstRadio"), QRect(20, 49, 70, 20));
    LastRadio =
        Named(new QRadioButton(QStringLiteral("末数"), this), QStringLiteral("LastRadio"), QRect(100, 49, 70, 20));
    SplitRadio =
        Named(new QRadioButton(QStringLiteral("号段分割"), this), QStringLiteral("SplitRadio"), QRect(180, 49, 90, 20));
    // All four radio buttons share this dialog as parent, so Qt's auto-exclusivity makes them one
    // group. Batch export (RadioButton1) is therefore a fourth mode beside leading, trailing and
    // split.
    FirstRadio->setChecked(true);

    Label1 = Named(new QLabel(QStringLiteral("保留字符："), this), QStringLiteral("Label1"), QRect(20, 75, 72, 20));
    Edit1 = Named(new QLineEdit(this), QStringLiteral("Edit1"), QRect(92, 74, 170, 22));
    Label3 =
        Named(new QLabel(QStringLiteral("注：多个以分号间隔"), this), QStringLiteral("Label3"), QRect(92, 98, 170, 16));
    Label3->setStyleSheet(QStringLiteral("color: red;"));

    RadioButton1 = Named(new QRadioButton(QStringLiteral("分批导出"), this), QStringLiteral("RadioButton1"),
                         QRect(20, 118, 100, 20));
    Label4 = Named(new QLabel(QStringLiteral("每个文件"), this), QStringLiteral("Label4"), QRect(38, 144, 56, 20));
    Edit2 = Named(new QLineEdit(QStringLiteral("1000"), this), QStringLiteral("Edit2"), QRect(96, 143, 70, 22));
    Label5 = Named(new QLabel(QStringLiteral("个号码"), this), QStringLiteral("Label5"), QRect(172, 144, 60, 20));
    CheckBox2 =
        Named(new QCheckBox(QStringLiteral("部分导出"), this), QStringLiteral("CheckBox2"), QRect(38, 170, 90, 20));
    Edit3 = Named(new QLineEdit(QStringLiteral("1"), this), QStringLiteral("Edit3"), QRect(130, 169, 50, 22));
    Label6 = Named(new QLabel(QStringLiteral("个文件"), this), QStringLiteral("Label6"), QRect(186, 170, 60, 20));

    ButtonRemain =
        SkinButton::create(this, QStringLiteral("Remain"), QStringLiteral("开   始"), QRect(38, 203, 85, 24));
    ButtonClose = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(159, 203, 85, 24));

    SetEditEnabled(Edit1, true);
    SetBatchControlsEnabled(false);

    connect(ButtonRemain, &SkinButton::clicked, this, &TFrmRemain::LabRemainClick);
    connect(ButtonClose, &SkinButton::clicked, this, &TFrmRemain::LabCloseClick);
    connect(FirstRadio, &QRadioButton::clicked, this, &TFrmRemain::FirstRadioClick);
    connect(LastRadio, &QRadioButton::clicked, this, &TFrmRemain::LastRadioClick);
    connect(SplitRadio, &QRadioButton::clicked, this, &TFrmRemain::SplitRadioClick);
    connect(RadioButton1, &QRadioButton::clicked, this, &TFrmRemain::RadioButton1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFrmRemain::CheckBox2Click);
    connect(CheckBox1, &MouseUpCheckBox::mouseUp, this, &TFrmRemain::CheckBox1MouseUp);
    connect(CheckBox3, &MouseUpCheckBox::mouseUp, this, &TFrmRemain::CheckBox3MouseUp);
    CenterOnScreen(this);
}

void TFrmRemain::SetEditEnabled(QLineEdit *edit, bool enabled) {
    // Window colour while it takes input, button-face colour while it does not.
    QPalette palette = edit->palette();
    const QColor colour =
        enabled ? palette.color(QPalette::Active, QPalette::Base) : palette.color(QPalette::Active, QPalette::Button);
    // Only the Disabled group is rewritten. An enabled edit paints with its Active and Inactive
    // roles, which stay untouched.
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    edit->setPalette(palette);
    edit->setEnabled(enabled);
}

// Edit3 and Label6 show only when the batch controls are on and 部分导出 is ticked. Turning batch off
// hides them but keeps the tick, so they reappear when batch export is chosen again.
void TFrmRemain::SetBatchControlsEnabled(bool enabled) {
    Label4->setEnabled(enabled);
    SetEditEnabled(Edit2, enabled);
    Label5->setEnabled(enabled);
    CheckBox2->setEnabled(enabled);
    const bool partial = enabled && CheckBox2->isChecked();
    Edit3->setVisible(partial);
    Label6->setVisible(partial);
}

void TFrmRemain::FirstRadioClick() {
    SetEditEnabled(Edit1, true);
    SetBatchControlsEnabled(false);
}

// A trailing match needs the same inputs as a leading one. KeepOrRemove tells the two apart later
// by reading LastRadio.
void TFrmRemain::LastRadioClick() {
    FirstRadioClick();
}

// A segment split needs no digit text, so Edit1 is greyed out along with the batch controls.
void TFrmRemain::SplitRadioClick() {
    SetEditEnabled(Edit1, false);
    SetBatchControlsEnabled(false);
}

void TFrmRemain::RadioButton1Click() {
    // A click that leaves the button unchecked changes nothing.
    if (!RadioButton1->isChecked()) {
        return;
    }
    SetEditEnabled(Edit1, false);
    SetBatchControlsEnabled(true);
}

void TFrmRemain::CheckBox2Click() {
    // CheckBox2 is enabled only in batch mode, so this can show Edit3 only while batch export is
    // chosen.
    Edit3->setVisible(CheckBox2->isChecked());
    Label6->setVisible(CheckBox2->isChecked());
}

// After either box is released, exactly one of 保留 and 滤除 is checked. The pair acts like two radio
// buttons that start with neither chosen.
void TFrmRemain::CheckBox1MouseUp() {
    CheckBox3->setChecked(!CheckBox1->isChecked());
}

void TFrmRemain::CheckBox3MouseUp() {
    CheckBox1->setChecked(!CheckBox3->isChecked());
}

void TFrmRemain::LabCloseClick() {
    reject();
}

void TFrmRemain::LabRemainClick() {
    // Split and batch modes win over the keep and remove boxes, even when one of those is still
    // ticked from an earlier use.
    if (SplitRadio->isChecked()) {
        SplitBySegments();
    } else if (RadioButton1->isChecked()) {
        ExportInBatches();
    } else if (CheckBox1->isChecked() || CheckBox3->isChecked()) {
        if (Edit1->text().isEmpty()) {
            Popup::Info(this, QStringLiteral("请输入要保留的字符!"));
            return;
        }
        KeepOrRemove(CheckBox1->isChecked());
    } else {
        Popup::Info(this, QStringLiteral("请先选择要进行的操作!"));
    }
}

// The name reads, for example, "保留首数为138" for keep, leading mode and text "138". The lambda
// captures the parsed pieces, the side and the flag by value, so the work never reads this
// dialog's controls while it runs.
void TFrmRemain::KeepOrRemove(bool keep) {
    const QString text = Edit1->text();
    const bool trailing = LastRadio->isChecked();
    WorkspaceOperation filter =
        WorkspaceOperation::Named((keep ? QStringLiteral("保留") : QStringLiteral("滤除")) +
                                  (trailing ? QStringLiteral("末数为") : QStringLiteral("首数为")) + text);
    filter.work = [keep, pieces = DigitPieces(text), side = trailing ? MatchSide::Trailing : MatchSide::Leading](
                      OperationRun &run, const ProgressFn &progress) {
        FilterByMatch(*run.result, pieces, side, keep, progress);
    };
    m_page.RunOperation(filter, this);
}

void TFrmRemain::SplitBySegments() {
    WorkspaceOperation split = WorkspaceOperation::Named(QStringLiteral("号码分割"));
    // The completion box is cleared, the list is left unchanged and the page stays where it is;
    // the split only fills m_page.SegmentGroups, which split.groups points at.
    split.doneBox.clear(); // the result dialog follows
    split.list = WorkspaceOperation::List::Unchanged;
    split.toFirstPage = false;
    split.groups = &m_page.SegmentGroups;
    split.work = [this](OperationRun &run, const ProgressFn &progress) {
        SplitBySegment(run.current, m_page.SegmentGroups, progress);
    };
    // This runs after the work. The segment result dialog is shown only if the page has created
    // it.
    split.then = [this] {
        if (m_page.FrmNumber) {
            m_page.FrmNumber->ShowModal();
        }
    };
    // This dialog steps aside while the work runs and comes back when the result dialog
    // has closed.
    split.askingComesBack = true;
    m_page.RunOperation(split, this);
}

// The per-file count is checked before anything runs; a refused count shows a message and starts
// nothing.
void TFrmRemain::ExportInBatches() {
    qint64 perFile = 0;
    if (!ParseBatchCount(Edit2->text(), &perFile)) {
        Popup::Info(this, QStringLiteral("每个文件的号码数必须是大于0的整数!"));
        return;
    }
    // "部分导出": the export stops once it has written that many files, so 0 (or less)
    // writes none and still makes the folder.
    qint64 limit = -1;
    if (CheckBox2->isChecked()) {
        if (!ParseStrictInt(Edit3->text(), &limit)) {
            Popup::Info(this, QStringLiteral("导出的文件数必须是整数!"));
            return;
        }
        // A typed -5 becomes 0.
        limit = std::max<qint64>(0, limit);
    }
    WorkspaceOperation batches;
    batches.name = QStringLiteral("数量分拣");
    batches.doneBox = QStringLiteral("数量分拣完成!");
    batches.list = WorkspaceOperation::List::Unchanged;
    batches.toFirstPage = false;
    // "取消" stops after the file being written; the files written by then stay.
    batches.work = [folder = BatchFolder(GetDesktopPath()), base = m_page.ctx.session.UserName, perFile,
                    limit](OperationRun &run, const ProgressFn &progress) {
        qint64 written = 0;
        QString error;
        if (!ExportBatches(run.current, folder, base, perFile, limit, &written, &error, progress)) {
            // A failed export becomes WorkRefused carrying ExportBatches' error text.
            throw WorkRefused{error};
        }
    };
    m_page.RunOperation(batches, this);
}
