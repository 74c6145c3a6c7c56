#pragma once

#include "widgets/skin.h"
#include "workspace/background_release.h"
#include "workspace/group_files.h"
#include "workspace/group_table.h"

#include <QDialog>
#include <QStringList>

class GroupChart;
class QCheckBox;
class QLabel;
class QTableWidget;

// The common face of the three analysis result dialogs: a grid of the groups of one
// group table with their sizes, "保   存" (every group into a result folder on the
// desktop), a double-click that saves one group, and "关   闭". The carrier and location
// dialogs add a chart of the groups beside the grid (saved with the groups as "统计图.png")
// and "导出汇总...", the table they show as one .xlsx or .csv file.
class GroupResultDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally: fills the grid, runs it, then releases what the
    // dialog's kind releases at closing. Returns the dialog's result code.
    int ShowModal();

    // Fills the grid from the group table (run at every showing).
    void FormShow();
    // Releases the group table where the dialog's kind owns its release.
    virtual void FormClose() {}

    void LabSaveClick();
    void LabCloseClick() { reject(); }
    void StringGrid1DblClick();
    // "导出汇总...": asks for a file name (".csv" added when it ends in neither ".csv" nor
    // ".xlsx") and writes the groups with their counts and shares there.
    void LabSummaryClick();

    // The name of the chart picture that saving every group adds to the result folder.
    static constexpr char ChartFileName[] = "统计图.png";

    QLabel *ImgBackground = nullptr;
    SkinButton *ButtonSave = nullptr;
    SkinButton *ButtonClose = nullptr;
    QCheckBox *XP_CheckBox1 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label6 = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    SkinButton *ButtonSummary = nullptr; // with the chart only
    GroupChart *Chart = nullptr;         // the carrier and location dialogs only

protected:
    // `folder` is the result folder's name below the desktop folder; `headers` and
    // `widths` describe the grid columns after the row-number column.
    GroupResultDialog(GroupTable &table, QString folder, const QStringList &headers, const QList<int> &widths,
                      QWidget *parent);

    // Where one group goes (path relative to the result folder) and how it reads
    // in the replace question and in Label6. `saveAll` distinguishes the save of every
    // group from the double-click.
    using Target = GroupFileTarget;
    virtual Target TargetOf(const QString &name, bool saveAll) const = 0;
    // Writes the grid columns of group `name`, row `row`.
    virtual void FillRow(int row, const QString &name, qint64 count);
    // The name columns of group `name` as the grid shows them (the first piece of the
    // name split at "#"), for the summary.
    virtual QStringList NamesOf(const QString &name) const;
    // Run when FormShow has filled the grid: the dialogs with a chart draw it here.
    virtual void GridFilled() {}

    // Adds the chart (from `chartTop` down, beside the grid and the query fields) and
    // "导出汇总...", widening the dialog as far as the screen allows.
    void AddChart(int chartTop);
    // Fits the dialog's width to the screen's available area (the chart takes what is left).
    void FitToScreen();
    // Told whether the chart has room beside the grid (the location dialog's province
    // choice goes with it).
    virtual void ChartShown(bool shown) { Q_UNUSED(shown); }

    GroupTable &m_table;

    // Empties the group table, its memory given back off the window's thread.
    void ReleaseTable() {
        m_release.release(std::move(m_table));
        m_table.clear();
    }

private:
    BackgroundRelease m_release;
    bool SaveGroup(int pos, bool saveAll, bool ask);
    QString m_folder;
    QStringList m_headers;
    int m_chartTop = 34;
};
