#include "workspace/frm_area.h"

#include "common/text_utils.h"
#include "widgets/prompter.h"
#include "widgets/string_grid.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

TFrmArea::TFrmArea(GroupTable &locationGroups, QWidget *parent)
    : GroupResultDialog(locationGroups, QStringLiteral("归属地分析"),
                        {QStringLiteral("省  份"), QStringLiteral("城  市"), QStringLiteral("记录数")}, {60, 60, 80},
                        parent) {
    setObjectName(QStringLiteral("FrmArea"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("号码归属地查询"), QRect(315, 36, 150, 20));
    Label4 = MakeLabel(this, QStringLiteral("Label4"), QStringLiteral("号码："), QRect(315, 66, 50, 20));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(365, 64, 104, 22);
    ButtonQuery = SkinButton::create(this, QStringLiteral("Query"), QStringLiteral("查   询"), QRect(365, 94, 85, 24));
    connect(ButtonQuery, &SkinButton::clicked, this, &TFrmArea::LabQueryClick);
    Label5 = MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("无此号码归属地信息!"), QRect(315, 124, 155, 20));
    Label5->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    Label5->hide();
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("省份："), QRect(315, 152, 50, 20));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(365, 150, 104, 22);
    Label2 = MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("城市："), QRect(315, 182, 50, 20));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setGeometry(365, 180, 104, 22);
}

void TFrmArea::FormClose() {
    ReleaseTable();
    if (ReleaseExtra) {
        ReleaseExtra();
    }
}

void TFrmArea::LabQueryClick() {
    Label5->hide();
    const QString segment = Edit1->text().left(7);
    QString province;
    QString city;
    QString error;
    const bool found = Lookup && Lookup(segment, &province, &city, &error);
    if (!found && !error.isEmpty()) {
        Popup::Error(this, error);
        return;
    }
    if (!found) {
        Label5->setText(QStringLiteral("无此号码归属地信息!"));
        Label5->show();
        Edit2->clear();
        Edit3->clear();
        return;
    }
    Edit2->setText(province);
    Edit3->setText(city);
}

void TFrmArea::FillRow(int row, const QString &name, qint64 count) {
    const QStringList pieces = SplitText(name, QStringLiteral("#"));
    for (int c = 1; c <= 3; ++c) {
        StringGrid::SetCell(StringGrid1, row, c, c == 3 ? QString::number(count) : pieces.value(c - 1));
    }
}

GroupResultDialog::Target TFrmArea::TargetOf(const QString &name, bool saveAll) const {
    return GroupFileTargetOf(GroupFileKind::Location, name, saveAll);
}
