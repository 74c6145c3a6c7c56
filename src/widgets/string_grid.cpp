#include "widgets/string_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>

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

// Widens `column` so that `text` shows whole; the widths Setup gave are the minimums.
void FitText(QTableWidget *grid, int column, const QString &text) {
    const int needed = grid->fontMetrics().horizontalAdvance(text) + 10;
    if (needed > grid->columnWidth(column)) {
        grid->setColumnWidth(column, needed);
    }
}

} // namespace

void Setup(QTableWidget *grid, const QStringList &headers, const QList<int> &widths) {
    grid->setColumnCount(int(widths.size()));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    UsePainter(grid);
    for (int c = 0; c < widths.size(); ++c) {
        grid->setColumnWidth(c, widths.at(c));
    }
    grid->setRowCount(1);
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(0, c, headerItem(c < headers.size() ? headers.at(c) : QString()));
        FitText(grid, c, grid->item(0, c)->text());
    }
    Clear(grid);
}

void UsePainter(QTableWidget *grid) {
    grid->setItemDelegate(new StringGridDrawCell(grid));
    // The highlight is per row: redraw the whole rows when the current cell moves.
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid, [grid] { grid->viewport()->update(); });
}

void Clear(QTableWidget *grid) {
    grid->clearSelection();
    grid->setRowCount(2);
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(1, c, cellItem(QString()));
    }
}

void AppendRow(QTableWidget *grid, const QStringList &values) {
    const int row = grid->rowCount() - 1; // the empty row at the end receives the values
    grid->setRowCount(row + 2);
    SetCell(grid, row, 0, QString::number(row));
    for (int c = 1; c < grid->columnCount(); ++c) {
        SetCell(grid, row, c, values.value(c - 1));
    }
    for (int c = 0; c < grid->columnCount(); ++c) {
        grid->setItem(row + 1, c, cellItem(QString()));
    }
    if (row == 1) {
        // A string grid always has a selected row: the first data row once there is one.
        grid->setCurrentCell(1, std::min(1, grid->columnCount() - 1));
    }
}

void SetCell(QTableWidget *grid, int row, int column, const QString &text) {
    grid->setItem(row, column, cellItem(text));
    FitText(grid, column, text);
}

QString Cell(const QTableWidget *grid, int row, int column) {
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace StringGrid

void StringGridDrawCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    static const QColor kFixed(243, 242, 241);
    const auto *grid = qobject_cast<const QTableWidget *>(parent());
    const bool fixed = index.row() == 0 || index.column() == 0;
    const bool current = !fixed && (option.state.testFlag(QStyle::State_Selected) ||
                                    (grid && index.row() == grid->currentRow()));
    QColor background = fixed ? kFixed : option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    if (current) {
        // Deep teal on yellow: plain teal (0, 128, 128) reads poorly there (contrast
        // 4.4 : 1); this one has about 8.6 : 1.
        background = QColor(Qt::yellow);
        text = QColor(0, 80, 80);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
