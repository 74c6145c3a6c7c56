#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QTableWidget;

// The account and detail grids are string grids in the program's sense: row 0 is the
// fixed header row and belongs to the row count, and the grid always ends with one empty
// row, so an empty grid has two rows. These helpers keep that shape on a QTableWidget.
namespace StringGrid {

// Sets the column count, the header row (row 0) and the column widths, and leaves the
// grid empty (header plus one empty row). Whole-row selection, one row at a time. The
// widths are minimums: a column widens when a header or a row appended by AppendRow
// needs more to show whole.
void Setup(QTableWidget *grid, const QStringList &headers, const QList<int> &widths);
// Paints the grid's cells with StringGridDrawCell.
void UsePainter(QTableWidget *grid);
// Empties every cell below the header and sets the row count to 2.
void Clear(QTableWidget *grid);
// Grows the grid by one row; the row before the last receives its own row number in
// column 0 and `values` in the columns after it. The first data row becomes the
// selected (current) row.
void AppendRow(QTableWidget *grid, const QStringList &values);
// Puts `text` in a selectable cell, widening its column when the text needs more.
void SetCell(QTableWidget *grid, int row, int column, const QString &text);
// The text of a cell, empty when the cell holds nothing.
QString Cell(const QTableWidget *grid, int row, int column);

} // namespace StringGrid

// Paints every cell of a string grid, the one painter of every grid in the program: the
// fixed header row and fixed column 0 in the fixed colour; the cells of the selected row
// (the current row; a string grid always shows one) with a yellow background and deep
// teal text; every other cell in the grid's normal colours. The text is drawn on one line,
// centred both ways.
class StringGridDrawCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
