/*
 * Builds the prefix and suffix dialog and turns the user's choice into a workspace operation that
 * the page runs. The three tick boxes act as a mode switch. Add and Delete show the side radios
 * and the text field. The keep box shows the count combo in the same spot instead. Each mouse-up
 * handler clears the modes it does not belong to. LabAdditionClick checks Add, then Delete, then
 * Keep, and hands the chosen work to WorkspacePage::RunOperation. Its lambda edits run.result
 * only; the affix text is encoded with Gbk before capture, so the operation works on bytes rather
 * than characters.
 */
#include "workspace/frm_addition.h"

#include "common/gbk.h"
#include "widgets/mouse_up_check_box.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "workspace/affix.h"
#include "workspace/workspace_operation.h"
#include "workspace/workspace_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TFrmAddition::TFrmAddition(WorkspacePage &page, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_page(page) {
    setObjectName(QStringLiteral("FrmAddition"));
    // The size matches the background image's rectangle, which is stretched over the whole dialog.
    setFixedSize(282, 213);
    setModal(true);

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 213));
    Image1->setScaledContents(true);
    LoadSkinImage(Image1, QStringLiteral("bg_login.jpg"));

    Label2 = Named(new QLabel(QStringLiteral("增减前/后缀"), this), QStringLiteral("Label2"), QRect(8, 0, 200, 16));
    Label2->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    CheckBox1 =
        Named(new MouseUpCheckBox(QStringLiteral("添加"), this), QStringLiteral("CheckBox1"), QRect(20, 34, 70, 20));
    CheckBox3 =
        Named(new MouseUpCheckBox(QStringLiteral("删除"), this), QStringLiteral("CheckBox3"), QRect(96, 34, 70, 20));
    CheckBox2 = Named(new MouseUpCheckBox(QStringLiteral("保留前几位"), this), QStringLiteral("CheckBox2"),
                      QRect(172, 34, 100, 20));

    FirstRadio =
        Named(new QRadioButton(QStringLiteral("前缀"), this), QStringLiteral("FirstRadio"), QRect(20, 74, 70, 20));
    LastRadio =
        Named(new QRadioButton(QStringLiteral("后缀"), this), QStringLiteral("LastRadio"), QRect(96, 74, 70, 20));
    // Edit1 and ComboBox1 share one rectangle; ShowAffixControls keeps at most one of them
    // visible.
    Edit1 = Named(new QLineEdit(this), QStringLiteral("Edit1"), QRect(20, 110, 242, 22));
    ComboBox1 = Named(new QComboBox(this), QStringLiteral("ComboBox1"), QRect(20, 110, 100, 22));
    // The combo offers 1 to 11, so KeepFirstCharacters always reads a plain whole number from it.
    for (int n = 1; n <= 11; ++n) {
        ComboBox1->addItem(QString::number(n));
    }
    ComboBox1->setCurrentIndex(0);
    // Nothing below the tick boxes shows until one of them is ticked with the mouse.
    FirstRadio->hide();
    LastRadio->hide();
    Edit1->hide();
    ComboBox1->hide();

    ButtonAddition =
        SkinButton::create(this, QStringLiteral("Addition"), QStringLiteral("确   定"), QRect(38, 176, 85, 24));
    ButtonClose = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(159, 176, 85, 24));

    connect(ButtonAddition, &SkinButton::clicked, this, &TFrmAddition::LabAdditionClick);
    connect(ButtonClose, &SkinButton::clicked, this, &TFrmAddition::LabCloseClick);
    connect(CheckBox1, &MouseUpCheckBox::mouseUp, this, &TFrmAddition::CheckBox1MouseUp);
    connect(CheckBox3, &MouseUpCheckBox::mouseUp, this, &TFrmAddition::CheckBox3MouseUp);
    connect(CheckBox2, &MouseUpCheckBox::mouseUp, this, &TFrmAddition::CheckBox2MouseUp);
    // The number of characters to keep is asked only while "保留前几位" is ticked, also
    // when the box is cleared from the keyboard.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool ticked) {
        // Only hiding happens here; showing on a tick is left to CheckBox2MouseUp. The other
        // handlers' setChecked(false) calls also arrive here, after ShowAffixControls(true) has
        // already hidden the combo.
        if (!ticked) {
            ComboBox1->hide();
        }
    });
    CenterOnScreen(this);
}

void TFrmAddition::ShowAffixControls(bool affix) {
    FirstRadio->setVisible(affix);
    LastRadio->setVisible(affix);
    Edit1->setVisible(affix);
    ComboBox1->setVisible(!affix);
}

void TFrmAddition::CheckBox1MouseUp() {
    ShowAffixControls(true);
    CheckBox2->setChecked(false);
    // Delete is set to the opposite of Add's state after the click, so clearing Add ticks Delete
    // and the two never end up both ticked.
    CheckBox3->setChecked(!CheckBox1->isChecked());
}

void TFrmAddition::CheckBox3MouseUp() {
    ShowAffixControls(true);
    CheckBox2->setChecked(false);
    CheckBox1->setChecked(!CheckBox3->isChecked());
}

void TFrmAddition::CheckBox2MouseUp() {
    ShowAffixControls(false);
    // When the keep box is cleared, the affix controls stay hidden too, so the dialog shows no
    // input until another box is ticked.
    ComboBox1->setVisible(CheckBox2->isChecked());
    CheckBox1->setChecked(false);
    CheckBox3->setChecked(false);
}

void TFrmAddition::LabCloseClick() {
    reject();
}

void TFrmAddition::LabAdditionClick() {
    // Add wins over Delete, and Delete over Keep; with no box ticked the click does nothing.
    if (CheckBox1->isChecked()) {
        AddOrDelete(true);
    } else if (CheckBox3->isChecked()) {
        AddOrDelete(false);
    } else if (CheckBox2->isChecked()) {
        KeepFirstCharacters();
    }
}

void TFrmAddition::AddOrDelete(bool add) {
    const QString text = Edit1->text();
    if (text.isEmpty()) {
        Popup::Info(this, add ? QStringLiteral("请输入要添加的前/后缀!") : QStringLiteral("请输入要删除的前/后缀!"));
        return;
    }
    const QString verb = add ? QStringLiteral("添加") : QStringLiteral("删除");
    const bool front = FirstRadio->isChecked();
    // Neither radio is checked, so no operation runs.
    if (!front && !LastRadio->isChecked()) {
        // No side chosen: nothing to do, the dialog closes on page 1.
        WorkspacePage::WorkspaceBusy busy(m_page);
        // Only when the guard tests true is the list reset to its first page and the dialog
        // closed; otherwise the click changes nothing and the dialog stays open.
        if (busy) {
            m_page.CurrentPage = 0;
            m_page.ShowListPage();
            accept();
        }
        return;
    }
    // For example, adding "86" in front gives the name "添加前缀为86".
    const QString what = verb + (front ? QStringLiteral("前缀为") : QStringLiteral("后缀为")) + text;
    WorkspaceOperation affix = WorkspaceOperation::Named(what);
    // Direction, side and bytes are captured by value, so the work never reads the dialog's
    // widgets while it runs.
    affix.work = [add, side = front ? AffixSide::Front : AffixSide::End,
                  bytes = Gbk::encode(text)](OperationRun &run, const ProgressFn &progress) {
        if (add) {
            AddAffix(*run.result, side, bytes, progress);
        } else {
            DeleteAffix(*run.result, side, bytes, progress);
        }
    };
    m_page.RunOperation(affix, this);
}

void TFrmAddition::KeepFirstCharacters() {
    const QString n = ComboBox1->currentText();
    WorkspaceOperation keep = WorkspaceOperation::Named(QStringLiteral("保留前") + n + QStringLiteral("位"));
    keep.toFirstPage = false;
    // ComboBox1 is not editable and holds only "1" to "11", so the count is 1 to 11.
    keep.work = [count = n.toLongLong()](OperationRun &run, const ProgressFn &progress) {
        KeepFirst(*run.result, count, progress);
    };
    m_page.RunOperation(keep, this);
}
