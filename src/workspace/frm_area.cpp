/*
 * Location result dialog built on GroupResultDialog, whose hooks FillRow, NamesOf, GridFilled and
 * ChartShown it overrides. Group names have the form province#city. NamesOf splits them, and
 * FillRow writes province, city and count into columns 1 to 3. After filling, GridFilled fits the
 * name columns, totals the groups by province for the chart, and refills ComboProvince. Choosing a
 * province there, or clicking a province bar while all provinces are shown, redraws the chart with
 * that province's cities. The single-number query goes through the Lookup callback set from
 * outside.
 */
#include "workspace/frm_area.h"

#include "common/text_utils.h"
#include "widgets/prompter.h"
#include "widgets/string_grid.h"
#include "workspace/result_chart.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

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
    AddChart(64);
    ComboProvince = new QComboBox(this);
    ComboProvince->setObjectName(QStringLiteral("ComboProvince"));
    ComboProvince->setToolTip(QStringLiteral("选择省份以查看其各城市的号码数"));
    // The combo sits at the chart's left edge, above it; ChartShown moves it again whenever the
    // chart is shown or hidden.
    ComboProvince->setGeometry(Chart->x(), 34, 160, 24);
    // Starts the combo's visibility in step with the chart.
    ChartShown(Chart->isVisibleTo(this));
    connect(ComboProvince, &QComboBox::currentIndexChanged, this, &TFrmArea::ComboProvinceChange);
    // A click on a province's bar shows its cities.
    connect(Chart, &GroupChart::barClicked, this, [this](const QString &label) {
        // Only while all provinces are shown are the bars provinces; with a province chosen a bar
        // is a city and must not be taken as a province. Selecting the text fires
        // currentIndexChanged, which redraws the chart.
        if (ComboProvince->currentIndex() == 0) {
            ComboProvince->setCurrentText(label);
        }
    });
}

void TFrmArea::FormClose() {
    ReleaseTable();
    if (ReleaseExtra) {
        ReleaseExtra();
    }
}

void TFrmArea::LabQueryClick() {
    Label5->hide();
    // Only the segment is looked up, e.g. "13812345678" gives "1381234". With no Lookup set, found
    // is false and error empty, so the "no information" label shows.
    const QString segment = Edit1->text().left(7);
    QString province;
    QString city;
    QString error;
    const bool found = Lookup && Lookup(segment, &province, &city, &error);
    // A failed lookup is reported as an error; an unknown segment only shows Label5.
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
    const QStringList pieces = NamesOf(name);
    // Columns 1 and 2 take the province and city, column 3 the count; a missing name piece becomes
    // an empty cell.
    for (int c = 1; c <= 3; ++c) {
        StringGrid::SetCell(StringGrid1, row, c, c == 3 ? QString::number(count) : pieces.value(c - 1));
    }
}

GroupResultDialog::Target TFrmArea::TargetOf(const QString &name, bool saveAll) const {
    return GroupFileTargetOf(GroupFileKind::Location, name, saveAll);
}

QStringList TFrmArea::NamesOf(const QString &name) const {
    // "广东#广州" gives {"广东", "广州"}; a name without "#" gets an empty city, and pieces after the
    // second are dropped.
    const QStringList pieces = SplitText(name, QStringLiteral("#"));
    return {pieces.value(0), pieces.value(1)};
}

void TFrmArea::GridFilled() {
    FitNameColumns();
    // Provinces by their total, largest first (the grid's order among equals).
    m_provinces = TotalsByFirstPart(m_table);
    // Without the blocker, clearing and refilling would call ComboProvinceChange for each change;
    // the chart is drawn once below instead.
    const QSignalBlocker quiet(ComboProvince);
    ComboProvince->clear();
    ComboProvince->addItem(QStringLiteral("全部省份"));
    for (const ChartEntry &province : m_provinces) {
        ComboProvince->addItem(province.label);
    }
    ComboProvince->setCurrentIndex(0);
    ShowProvince(QString());
}

void TFrmArea::ShowProvince(const QString &province) {
    if (province.isEmpty()) {
        Chart->ShowBars(QStringLiteral("各省份号码数"), m_provinces);
        return;
    }
    Chart->ShowBars(province + QStringLiteral("各城市号码数"), GroupsUnder(m_table, province));
}

void TFrmArea::ChartShown(bool shown) {
    // ComboProvince is null until the constructor creates it, so an earlier call does nothing.
    if (ComboProvince) {
        ComboProvince->setVisible(shown);
        ComboProvince->move(Chart->x(), 34);
    }
}

void TFrmArea::ComboProvinceChange() {
    // Index 0 is "全部省份", which maps to the empty name and so to the province chart.
    ShowProvince(ComboProvince->currentIndex() > 0 ? ComboProvince->currentText() : QString());
}

void TFrmArea::FitNameColumns() {
    // The row number and the count always show whole; the province and the city share
    // what is left of the grid's width, and a name longer than its column is cut with
    // "…" and shown whole in its tip.
    QTableWidget *grid = StringGrid1;
    const QFontMetrics metrics = grid->fontMetrics();
    // A cut name keeps its whole text in its tip.
    const auto whole = [](const QTableWidgetItem *item) {
        return item->toolTip().isEmpty() ? item->text() : item->toolTip();
    };
    const auto widest = [&](int column) {
        int width = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *item = grid->item(row, column);
            if (item) {
                // The 10 pixels are the padding also subtracted when a name is cut below.
                width = std::max(width, metrics.horizontalAdvance(whole(item)) + 10);
            }
        }
        return width;
    };
    int room = grid->width() - 2 * grid->frameWidth();
    // When the rows are taller than the visible area, a vertical scroll bar takes part of the
    // width.
    if (grid->rowCount() * grid->verticalHeader()->defaultSectionSize() > grid->height() - 2 * grid->frameWidth()) {
        room -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    }
    const int number = std::max(30, widest(0));
    const int count = std::max(80, widest(3));
    const int rest = room - number - count;
    const int provinceNeeds = std::max(60, widest(1));
    const int cityNeeds = std::max(60, widest(2));
    int province = provinceNeeds;
    // When both needs fit, the province gets its need and the city the rest. Otherwise the
    // province gets two fifths of the rest, at least 60 and at most its need. E.g. room 400,
    // number 30, count 80 gives rest 290; needs 150 and 200 exceed it, so province = min(150,
    // max(60, 116)) = 116 and city = 174.
    if (provinceNeeds + cityNeeds > rest) {
        province = std::min(provinceNeeds, std::max(60, rest * 2 / 5));
    }
    // The city keeps at least 40 pixels, even if the columns then exceed the grid's width.
    const int city = std::max(40, rest - province);
    const int widths[] = {number, province, city, count};
    for (int c = 0; c < 4; ++c) {
        grid->setColumnWidth(c, widths[c]);
    }
    for (int row = 1; row < grid->rowCount(); ++row) {
        for (int c = 1; c <= 2; ++c) {
            QTableWidgetItem *item = grid->item(row, c);
            if (!item) {
                continue;
            }
            const QString full = whole(item);
            // The tip keeps the full name, so a later call measures and cuts from it rather than
            // from the text already cut.
            item->setToolTip(full);
            item->setText(metrics.elidedText(full, Qt::ElideRight, widths[c] - 10));
        }
    }
}
