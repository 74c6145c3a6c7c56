/*
 * Carrier result dialog built on GroupResultDialog. The grid has a carrier column and a count
 * column. GridFilled draws a pie from GroupCounts of m_table, and the query box answers with
 * CarrierOf under the dialog's Plan. Save targets come from GroupFileTargetOf with the carrier
 * kind.
 */
#include "workspace/frm_company.h"

#include "common/text_utils.h"
#include "widgets/prompter.h"
#include "workspace/carrier.h"
#include "workspace/result_chart.h"

#include <QLabel>
#include <QLineEdit>

TFrmCompany::TFrmCompany(GroupTable &carrierGroups, QWidget *parent)
    : GroupResultDialog(carrierGroups, QStringLiteral("运营商分析"),
                        {QStringLiteral("运营商"), QStringLiteral("记录数")}, {80, 80}, parent) {
    setObjectName(QStringLiteral("FrmCompany"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("号码运营商查询"), QRect(315, 36, 150, 20));
    Label4 = MakeLabel(this, QStringLiteral("Label4"), QStringLiteral("号码："), QRect(315, 66, 50, 20));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(365, 64, 104, 22);
    ButtonQuery = SkinButton::create(this, QStringLiteral("Query"), QStringLiteral("查   询"), QRect(365, 94, 85, 24));
    connect(ButtonQuery, &SkinButton::clicked, this, &TFrmCompany::LabQueryClick);
    Label5 = MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("无此号码运营商信息!"), QRect(315, 124, 155, 20));
    Label5->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    Label5->hide();
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("运营商："), QRect(315, 152, 50, 20));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(365, 150, 104, 22);
    // The chart is added after the query controls, to the right of the grid.
    AddChart(34);
}

void TFrmCompany::GridFilled() {
    Chart->ShowPie(QStringLiteral("运营商分布"), GroupCounts(m_table));
}

void TFrmCompany::LabQueryClick() {
    // An empty field gets a prompt instead of a query, and any earlier answer stays.
    if (Edit1->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请输入要查询的号码!"));
        return;
    }
    Label5->hide();
    // The answer depends on Plan, which has to be set before the dialog is used.
    const QString carrier = CarrierOf(Edit1->text(), Plan);
    // An empty carrier means the number is unknown; Edit2 is cleared so an earlier answer does not
    // stay beside the message.
    if (carrier.isEmpty()) {
        Label5->setText(QStringLiteral("无此号码运营商信息!"));
        Label5->show();
        Edit2->clear();
        return;
    }
    Edit2->setText(carrier);
}

GroupResultDialog::Target TFrmCompany::TargetOf(const QString &name, bool saveAll) const {
    return GroupFileTargetOf(GroupFileKind::Carrier, name, saveAll);
}
