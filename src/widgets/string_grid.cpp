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
    AppendRows(grid, {values});
}

void AppendRows(QTableWidget *grid, const QList<QStringList> &rows) {
    if (rows.isEmpty()) {
        return;
    }
    const int first = grid->rowCount() - 1; // the empty row at the end receives the first values
    const int columns = grid->columnCount();
    grid->setRowCount(first + int(rows.size()) + 1);
    // Widest text per column of this batch: the column widens once, not per cell.
    QList<int> widest(columns, 0);
    const QFontMetrics metrics = grid->fontMetrics();
    auto put = [&](int row, int column, const QString &text) {
        grid->setItem(row, column, cellItem(text));
        // Most cells are far narrower than their column: measure only those that might not be.
        if (!text.isEmpty() && text.size() * metrics.maxWidth() + 10 > grid->columnWidth(column)) {
            widest[column] = std::max(widest[column], metrics.horizontalAdvance(text));
        }
    };
    for (int i = 0; i < rows.size(); ++i) {
        const int row = first + i;
        put(row, 0, QString::number(row));
        for (int c = 1; c < columns; ++c) {
            put(row, c, rows.at(i).value(c - 1));
        }
    }
    const int last = first + int(rows.size());
    for (int c = 0; c < columns; ++c) {
        grid->setItem(last, c, cellItem(QString()));
        if (widest.at(c) + 10 > grid->columnWidth(c)) {
            grid->setColumnWidth(c, widest.at(c) + 10);
        }
    }
    if (first == 1) {
        // A string grid always has a selected row: the first data row once there is one.
        grid->setCurrentCell(1, std::min(1, columns - 1));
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

StringGridFeed::StringGridFeed(QTableWidget *grid)
    : QObject(grid), m_grid(grid), m_batchRows(std::max(1, BatchCells / std::max(1, grid->columnCount()))),
      m_budget(m_batchRows) {
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &StringGridFeed::Turn);
}

void StringGridFeed::Append(QList<QStringList> rows) {
    if (m_pending.isEmpty()) {
        m_pending = std::move(rows);
    } else {
        m_pending.append(std::move(rows));
    }
    Feed();
}

void StringGridFeed::Clear() {
    m_pending.clear();
    m_next = 0;
    StringGrid::Clear(m_grid);
}

void StringGridFeed::Feed() {
    const qsizetype n = std::min<qsizetype>(Pending(), m_budget);
    if (n > 0) {
        StringGrid::AppendRows(m_grid, m_pending.mid(m_next, n));
        m_next += n;
        m_budget -= int(n);
    }
    if (Pending() == 0 && m_next > 0) {
        m_pending.clear();
        m_next = 0;
        Q_EMIT filled();
    }
    // The budget of this turn is spent (in part): the next turn renews it and goes on.
    if (m_budget < m_batchRows && !m_turn.isActive()) {
        m_turn.start();
    }
}

void StringGridFeed::Turn() {
    m_budget = m_batchRows;
    if (Pending() > 0) {
        Feed();
    }
}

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
