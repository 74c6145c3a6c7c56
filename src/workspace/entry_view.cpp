/*
 * Draws number-list entries with tabs shown as "→" and the middle of long ones elided, and gives
 * an item a tooltip with its whole entry only when the drawn text is wider than its cell's text
 * room.
 */
#include "workspace/entry_view.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override { return ShownEntry(value.toString()); }
};

// The width an item's text has in its cell: the cell less the style's text margins.
int TextRoom(const QListWidget *view) {
    // With a grid width of 200 and a metric of 2, the room is 200 − 2 × 3 = 194.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->gridSize().width() - 2 * margin;
}

} // namespace

QString ShownEntry(QString entry) {
    return entry.replace(u'\t', u'→');
}

void ShowEntriesWhole(QListWidget *view) {
    // The delegate is parented to the view, so the view deletes it.
    view->setItemDelegate(new EntryDelegate(view));
    view->setTextElideMode(Qt::ElideMiddle);
}

void TipWhenShortened(const QListWidget *view, QListWidgetItem *item) {
    const QString entry = item->text();
    // This measures the arrow form that is drawn rather than the raw tab text.
    const bool shortened = QFontMetrics(view->font()).horizontalAdvance(ShownEntry(entry)) > TextRoom(view);
    item->setToolTip(shortened ? entry : QString());
}
