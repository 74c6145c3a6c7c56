/*
 * Shows the groups of one GroupTable in a grid and saves them as number files, with a chart and a
 * summary export that subclasses add through AddChart. ShowModal runs FormShow, which fills the
 * grid and then calls GridFilled so a chart can draw; it then runs FitToScreen, the modal loop and
 * FormClose, in that order. Every save goes through SaveGroup, which asks the subclass's TargetOf
 * where a group goes and how it reads. Grid row r (from 1) holds group position r-1; row 0 is the
 * header and the last row is blank.
 */
#include "workspace/result_dialog.h"

#include "common/text_utils.h"
#include "shell/platform.h"
#include "widgets/prompter.h"
#include "widgets/string_grid.h"
#include "workspace/group_summary.h"
#include "workspace/result_chart.h"
#include "workspace/sheet_writer.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

namespace {

// The dialog's own width, and the chart's width it aims at beside it.
constexpr int BaseWidth = 481;
constexpr int ChartWidth = 430;
constexpr int ChartMinimum = 240;

} // namespace

GroupResultDialog::GroupResultDialog(GroupTable &table, QString folder, const QStringList &headers,
                                     const QList<int> &widths, QWidget *parent)
    : QDialog(parent), m_table(table), m_folder(std::move(folder)), m_headers(headers) {
    // The 481-pixel width is BaseWidth; only FitToScreen widens it, and only once a chart has been
    // added.
    resize(481, 430);
    ImgBackground = MakeImage(this, QStringLiteral("ImgBackground"), QRect(0, 0, 481, 430));
    ImgBackground->setScaledContents(true);
    LoadSkinImage(ImgBackground, QStringLiteral("bgarea.jpg"));

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(12, 34, 290, 304);
    // Column 0 is the 30-pixel row-number column; a header with no entry in `widths` gets 80.
    QList<int> columnWidths{30};
    for (int c = 0; c < headers.size(); ++c) {
        columnWidths << widths.value(c, 80);
    }
    StringGrid::Setup(StringGrid1, QStringList{QString()} + headers, columnWidths);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    // Each move of the current cell repaints the whole viewport, not only the cells that changed.
    connect(StringGrid1, &QTableWidget::currentCellChanged, StringGrid1->viewport(), qOverload<>(&QWidget::update));

    Label6 = MakeLabel(this, QStringLiteral("Label6"), QString(), QRect(12, 342, 290, 20));
    Label6->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    XP_CheckBox1 = new QCheckBox(QStringLiteral("直接替换所有，不用询问"), this);
    XP_CheckBox1->setObjectName(QStringLiteral("XP_CheckBox1"));
    XP_CheckBox1->setGeometry(12, 366, 220, 20);
    Label7 = MakeLabel(this, QStringLiteral("Label7"), QStringLiteral("提示：双击表格进行单独保存"),
                       QRect(12, 392, 200, 20));

    ButtonSave = SkinButton::create(this, QStringLiteral("Save"), QStringLiteral("保   存"), QRect(290, 392, 85, 24));
    ButtonClose = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(384, 392, 85, 24));
    connect(ButtonSave, &SkinButton::clicked, this, &GroupResultDialog::LabSaveClick);
    connect(ButtonClose, &SkinButton::clicked, this, &GroupResultDialog::LabCloseClick);
    KeepWithinScreen(this);
}

// FitToScreen reads height(), so this runs after the constructor has sized the dialog; m_chartTop
// is kept for the refits at every showing.
void GroupResultDialog::AddChart(int chartTop) {
    m_chartTop = chartTop;
    Chart = new GroupChart(this);
    ButtonSummary =
        SkinButton::create(this, QStringLiteral("Summary"), QStringLiteral("导出汇总..."), QRect(384, 362, 85, 24));
    connect(ButtonSummary, &SkinButton::clicked, this, &GroupResultDialog::LabSummaryClick);
    FitToScreen();
}

void GroupResultDialog::FitToScreen() {
    if (!Chart) {
        return;
    }
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With no screen known, the width a full chart needs is assumed, so the chart gets ChartWidth.
    const int available = screen ? screen->availableGeometry().width() : BaseWidth + ChartWidth + 12;
    // On a screen too narrow for a readable chart beside the grid the dialog keeps its own
    // width and shows none (the saved picture is drawn all the same).
    const int chartWidth = std::min(available - BaseWidth - 12, ChartWidth);
    // Example: on a screen 1366 wide, chartWidth = min(1366 - 481 - 12, 430) = 430 and the dialog
    // is 923 wide; on one 700 wide, 207 < 240, so there is no chart and the width stays 481.
    const bool room = chartWidth >= ChartMinimum;
    const int width = room ? BaseWidth + chartWidth + 12 : BaseWidth;
    // Only the width changes; the height is the one the constructor set, and the user can no
    // longer resize.
    setFixedSize(width, height());
    ImgBackground->setGeometry(0, 0, width, height());
    // The chart reaches from m_chartTop to 12 pixels above the bottom; a hidden chart still keeps
    // the full ChartWidth.
    Chart->setGeometry(BaseWidth, m_chartTop, room ? chartWidth : ChartWidth, height() - 12 - m_chartTop);
    Chart->setVisible(room);
    // Runs at every fit, so a subclass hears it once from AddChart and again at each showing.
    ChartShown(room);
}

int GroupResultDialog::ShowModal() {
    FormShow();
    // Fitted again at each showing, against the screen the parent is on at that moment.
    FitToScreen();
    CenterOnScreen(this);
    const int result = Popup::Exec(this);
    // FormClose runs after the modal loop whatever the result code, so the release happens however
    // the dialog closed.
    FormClose();
    return result;
}

void GroupResultDialog::FillRow(int row, const QString &name, qint64 count) {
    // Only the first "#" piece of the name is shown, e.g. "A#B" shows "A"; column 2 holds the
    // count.
    const QStringList pieces = SplitText(name, QStringLiteral("#"));
    StringGrid::SetCell(StringGrid1, row, 1, pieces.value(0));
    StringGrid::SetCell(StringGrid1, row, 2, QString::number(count));
}

void GroupResultDialog::FormShow() {
    const int columns = StringGrid1->columnCount();
    const int groups = m_table.groupCount();
    StringGrid1->clearSelection();
    // Shrinking to the header row first drops every earlier data row, so no cell of a previous
    // showing survives into the new rows.
    StringGrid1->setRowCount(1);
    StringGrid1->setRowCount(groups + 2); // the groups and one blank row below them
    for (int i = 0; i < groups; ++i) {
        const int row = i + 1;
        StringGrid::SetCell(StringGrid1, row, 0, QString::number(row));
        // The size comes from the group's slot, which slotAt maps from the position.
        FillRow(row, m_table.nameAt(i), m_table.slot(m_table.slotAt(i)).size());
    }
    const int blank = groups + 1;
    StringGrid::SetCell(StringGrid1, blank, 0, QString());
    for (int c = 1; c < columns; ++c) {
        StringGrid::SetCell(StringGrid1, blank, c, QString());
    }
    // With no groups, row 1 is the blank row.
    StringGrid1->setCurrentCell(1, 1);
    // Called last, so a subclass chart reads a finished grid.
    GridFilled();
}

QStringList GroupResultDialog::NamesOf(const QString &name) const {
    return {SplitText(name, QStringLiteral("#")).value(0)};
}

void GroupResultDialog::LabSummaryClick() {
    // The proposed file sits on the desktop, named after the result folder; CompleteSheetName is
    // handed to the dialog to settle the file's ending.
    const QString path = Popup::SaveFile(
        this, GetDesktopPath() + QLatin1Char('/') + m_folder + QStringLiteral("汇总.xlsx"),
        QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"), QStringLiteral("导出汇总"), &CompleteSheetName);
    if (path.isEmpty()) {
        return;
    }
    QStringList nameHeaders;
    // Every header but the last one (the count column) becomes a name header, with its spaces
    // removed, e.g. "号 段" becomes "号段".
    for (int c = 0; c + 1 < m_headers.size(); ++c) {
        nameHeaders << QString(m_headers.at(c)).remove(u' ');
    }
    QList<SummaryRow> rows;
    for (int pos = 0; pos < m_table.groupCount(); ++pos) {
        const QString name = m_table.nameAt(pos);
        // Rows keep the table's order, each pairing the names NamesOf gives with the group's size.
        rows.append({NamesOf(name), m_table.slot(m_table.slotAt(pos)).size()});
    }
    QString error;
    if (!WriteGroupSummary(path, nameHeaders, rows, &error)) {
        Popup::Error(this, error);
        return;
    }
    // On failure the error is shown and the label is left as it was.
    Label6->setText(QStringLiteral("导出汇总完成!"));
}

bool GroupResultDialog::SaveGroup(int pos, bool saveAll, bool ask) {
    const QString name = m_table.nameAt(pos);
    const NumberList &numbers = m_table.slot(m_table.slotAt(pos));
    const Target target = TargetOf(name, saveAll);
    QString folder = GetDesktopPath() + QLatin1Char('/') + m_folder;
    if (!target.subfolder.isEmpty()) {
        folder += QLatin1Char('/') + target.subfolder;
    }
    // mkpath also succeeds when the folder already exists; it fails only when the folder cannot be
    // made.
    if (!QDir().mkpath(folder)) {
        Popup::Error(this, QStringLiteral("无法创建文件夹 \"%1\"。").arg(folder));
        return false;
    }
    // The file name ends in the count, e.g. stem "A" with 1234 numbers gives "A_1234.txt".
    const QString file = folder + QLatin1Char('/') + target.fileStem + QStringLiteral("_%1.txt").arg(numbers.size());
    // A declined replacement returns true, so saving every group goes on with the next one; with
    // `ask` false an existing file is overwritten without a question.
    if (ask && QFileInfo::exists(file) && !XP_CheckBox1->isChecked() &&
        !Popup::Ask(this, target.askName + QStringLiteral("已存在，是否替换？"))) {
        return true;
    }
    QString error;
    if (!WriteNumberFile(file, numbers, &error)) {
        Popup::Error(this, error);
        return false;
    }
    // When every group is saved, Label6 keeps its text and the closing Info box reports the
    // result.
    if (!saveAll) {
        Label6->setText(target.doneText);
    }
    return true;
}

void GroupResultDialog::LabSaveClick() {
    const QString root = GetDesktopPath() + QLatin1Char('/') + m_folder;
    // The root folder is made first, so the chart picture has a folder even when no group is
    // written.
    if (!QDir().mkpath(root)) {
        Popup::Error(this, QStringLiteral("无法创建文件夹 \"%1\"。").arg(root));
        return;
    }
    // Stops at the first failing group: the groups before it stay written and no picture is saved.
    for (int pos = 0; pos < m_table.groupCount(); ++pos) {
        if (!SaveGroup(pos, true, true)) {
            return;
        }
    }
    QString error;
    // The picture is written last, after every group.
    if (Chart && !Chart->SavePicture(root + QLatin1Char('/') + QString::fromUtf8(ChartFileName), &error)) {
        Popup::Error(this, error);
        return;
    }
    Popup::Info(this, QStringLiteral("保存完成!"));
}

void GroupResultDialog::StringGrid1DblClick() {
    const int row = StringGrid1->currentRow();
    if (row < 1 || row > m_table.groupCount()) {
        return; // the header, or the blank row below the last group
    }
    // A double-click writes without asking, even over an existing file.
    SaveGroup(row - 1, false, false);
}
