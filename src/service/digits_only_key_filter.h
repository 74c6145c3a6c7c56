#pragma once

#include <QObject>

class QWidget;

// The key filter of the numeric edit boxes: a typed character gets through only when it
// is a digit "0" to "9", backspace or tab; any other typed character is discarded. Keys
// that type nothing (arrows, Delete, shortcuts) pass, and pasted text is not filtered.
class DigitsOnlyKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs a filter owned by `edit` on it.
    static void Install(QWidget *edit);
    // Whether a typed character passes the filter.
    static bool Accepts(QChar typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
