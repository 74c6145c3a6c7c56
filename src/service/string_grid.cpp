/*
 * Sets up and paints a string table on a QTableWidget. Row 0 holds the headers, and the last row
 * is always an empty one: AppendRow fills it and then adds a fresh empty row below. Column 0
 * numbers the data rows. Setup must run first: it fixes the columns, widths, row height and cell
 * delegate, then Clear leaves the header plus one empty row. StringGridDrawCell centres every
 * cell's text, draws the header in button colours and shows selected data cells in yellow, except
 * in column 0.
 */
#include "service/string_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

namespace StringGrid {

namespace {

QTableWidgetItem *headerItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    // The fixed row takes part in neither selection nor editing.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem *cellItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

void Setup(QTableWidget *grid, const QStringList &headers, const QList<int> &widths) {
    // The column count comes from widths; headers beyond it are ignored and missing ones stay
    // blank.
    grid->setColumnCount(int(widths.size()));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->setItemDelegate(new StringGridDrawCell(grid));
    for (int c = 0; c < widths.size(); ++c) {
        grid->setColumnWidth(c, widths.at(c));
    }
    grid->setRowCount(1);
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(0, c, headerItem(c < headers.size() ? headers.at(c) : QString()));
    }
    Clear(grid);
}

void Clear(QTableWidget *grid) {
    grid->clearSelection();
    // Only row 0 survives; setRowCount drops every data row and leaves row 1 as the empty row.
    grid->setRowCount(2);
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(1, c, cellItem(QString()));
    }
}

void AppendRow(QTableWidget *grid, const QStringList &values) {
    // After Clear the row count is 2, so row is 1: it gets the number "1" and values from column 1
    // on, and row 2 becomes the new empty row.
    const int row = grid->rowCount() - 1; // the empty row at the end receives the values
    grid->setRowCount(row + 2);
    grid->setItem(row, 0, cellItem(QString::number(row)));
    for (int c = 1; c < grid->columnCount(); ++c) {
        // Values are shifted one column right; values past the last column are dropped and missing
        // ones stay blank.
        grid->setItem(row, c, cellItem(c - 1 < values.size() ? values.at(c - 1) : QString()));
    }
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(row + 1, c, cellItem(QString()));
    }
}

QString Cell(const QTableWidget *grid, int row, int column) {
    const QTableWidgetItem *item = grid->item(row, column);
    // An empty string also stands for a cell with no item, such as one outside the grid.
    return item ? item->text() : QString();
}

} // namespace StringGrid

void StringGridDrawCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const bool header = index.row() == 0;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QColor background;
    QColor text;
    // Column 0 keeps the palette highlight even when its row is selected.
    if (selected && !header && index.column() != 0) {
        background = QColor(Qt::yellow);
        text = QColor(0, 128, 128);
    } else if (header) {
        background = option.palette.color(QPalette::Button);
        text = option.palette.color(QPalette::ButtonText);
    } else if (selected) {
        background = option.palette.color(QPalette::Highlight);
        text = option.palette.color(QPalette::HighlightedText);
    } else {
        background = option.palette.color(QPalette::Base);
        text = option.palette.color(QPalette::Text);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
