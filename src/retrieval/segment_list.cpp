/*
 * Keeps the segment list only in the cells of a QTableWidget: row 0 is the header, data rows start
 * at 1, and one empty row always trails the last data row, so Count is rowCount minus 2. Reads
 * collect column 1. A delete shifts the later segments up, blanks the last data row and shrinks
 * the grid by one row. Delete-all blanks every row and leaves just the header and the trailing
 * row.
 */
#include "retrieval/segment_list.h"

#include "retrieval/retrieval_rules.h"
#include "widgets/string_grid.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget *SegmentList::CreateGrid(QWidget *parent) {
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid::Setup(grid, {QString(), QStringLiteral("号码段")}, {30, 200});
    grid->verticalHeader()->setDefaultSectionSize(22);
    return grid;
}

int SegmentList::Count() const {
    // Subtracts the header and the trailing empty row: a grid of 5 rows holds 3 segments, and a
    // grid reset to 2 rows holds none.
    return StringGrid1->rowCount() - 2;
}

bool SegmentList::Full() const {
    // Full once the data rows reach SegmentLimit, which is when rowCount equals SegmentLimit + 2.
    return StringGrid1->rowCount() >= SegmentLimit + 2;
}

QStringList SegmentList::Segments() const {
    QStringList out;
    for (int row = 1; row <= Count(); ++row) {
        QTableWidgetItem *item = StringGrid1->item(row, 1);
        out << (item ? item->text() : QString());
    }
    return out;
}

bool SegmentList::SegmentInList(const QString &segment, bool *ok) const {
    QStringList listed;
    // Unlike Segments, the scan runs through the trailing empty row, so its text is part of the
    // compared list.
    for (int row = 1; row < StringGrid1->rowCount(); ++row) {
        QTableWidgetItem *item = StringGrid1->item(row, 1);
        listed << (item ? item->text() : QString());
    }
    return ::SegmentInList(listed, segment, ok);
}

void SegmentList::SetCell(int row, int column, const QString &text) {
    QTableWidgetItem *item = StringGrid1->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row, column, item);
    }
    item->setText(text);
}

void SegmentList::AppendSegmentRow(const QString &text) {
    StringGrid::AppendRow(StringGrid1, {text});
}

void SegmentList::LabDeleteClick() {
    const int rows = StringGrid1->rowCount();
    if (rows <= 2) {
        return;
    }
    const int r = StringGrid1->currentRow();
    if (r < 1) {
        return; // no row chosen: nothing to remove
    }
    // Each segment below r moves up one row and the ordinals in column 0 stay put. With 5 rows and
    // r = 2: row 2 takes row 3, row 3 takes the empty row 4, row 3 is blanked and the grid drops
    // to 4 rows. If the trailing row itself is selected, the loop is skipped.
    if (r <= rows - 2) {
        for (int k = r; k <= rows - 2; ++k) {
            QTableWidgetItem *below = StringGrid1->item(k + 1, 1);
            SetCell(k, 1, below ? below->text() : QString());
        }
    }
    SetCell(rows - 2, 0, QString());
    SetCell(rows - 2, 1, QString());
    // Dropping the old trailing row leaves exactly one empty row after the data.
    StringGrid1->setRowCount(rows - 1);
}

void SegmentList::LabDeleteAllClick() {
    for (int row = 1; row < StringGrid1->rowCount(); ++row) {
        SetCell(row, 0, QString());
        SetCell(row, 1, QString());
    }
    // Cells are blanked before the grid shrinks to the header plus the trailing row.
    StringGrid1->setRowCount(2);
}
