#pragma once

#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>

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
// The same for many rows at once: the row count is set once for all of them.
void AppendRows(QTableWidget *grid, const QList<QStringList> &rows);
// Puts `text` in a selectable cell, widening its column when the text needs more.
void SetCell(QTableWidget *grid, int row, int column, const QString &text);
// The text of a cell, empty when the cell holds nothing.
QString Cell(const QTableWidget *grid, int row, int column);

} // namespace StringGrid

// Fills a string grid with rows that a server may send by the hundred thousand, without
// freezing the window: at most BatchCells cells (about 20 ms of work) go in per turn of the
// event loop; what is left waits for the next turn (a zero timer), so input, painting and
// replies are handled between batches. A trickle of rows (one reply per row, a short list)
// goes in at once.
class StringGridFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchCells = 6000;

    explicit StringGridFeed(QTableWidget *grid);
    // Queues rows to be appended (StringGrid::AppendRows) after the ones already queued.
    void Append(QList<QStringList> rows);
    // Drops the rows not yet in and empties the grid (StringGrid::Clear).
    void Clear();
    // Rows queued but not yet in the grid.
    qsizetype Pending() const { return m_pending.size() - m_next; }

Q_SIGNALS:
    // The last queued row is in the grid.
    void filled();

private:
    void Feed();
    void Turn();

    QTableWidget *m_grid;
    QList<QStringList> m_pending;
    qsizetype m_next = 0; // first row of m_pending not yet in the grid
    int m_batchRows;      // rows of BatchCells cells
    int m_budget;         // rows that may still go in during this turn
    QTimer m_turn;
};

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
