/*
 * Keeps numeric edit boxes to digits by swallowing key presses whose first typed character is
 * printable and not accepted; each filter is parented to the edit it watches.
 */
#include "service/digits_only_key_filter.h"

#include <QKeyEvent>
#include <QWidget>

void DigitsOnlyKeyFilter::Install(QWidget *edit) {
    edit->installEventFilter(new DigitsOnlyKeyFilter(edit));
}

bool DigitsOnlyKeyFilter::Accepts(QChar typed) {
    const char16_t c = typed.unicode();
    return (c >= u'0' && c <= u'9') || c == 8 || c == 9;
}

bool DigitsOnlyKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Characters below space, such as backspace and tab, pass here without reaching Accepts.
        if (!typed.isEmpty() && typed.at(0) >= QChar(32) && !Accepts(typed.at(0))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
