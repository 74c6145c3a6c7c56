#pragma once

#include "common/prompter.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <climits>

// Small helpers shared by the retrieval pages.

// A field of a reply; a missing field ends the reaction with the standard error report.
inline bool ReplyField(const QStringList &fields, int index, QString *value, QWidget *parent = nullptr) {
    if (index >= fields.size()) {
        Popup::Error(parent, QStringLiteral("List index out of bounds (%1)").arg(index));
        return false;
    }
    *value = fields.at(index);
    return true;
}

// Shows `done` of `total` bytes on a progress bar (scaled when the total exceeds the
// bar's integer range).
inline void ShowTransfer(QProgressBar *bar, qint64 done, qint64 total) {
    if (!bar) {
        return;
    }
    total = qMax<qint64>(0, total);
    qint64 scale = 1;
    while (total / scale > INT_MAX) {
        scale *= 2;
    }
    bar->setRange(0, int(total / scale));
    bar->setValue(int(qBound<qint64>(0, done, total) / scale));
    bar->show();
}

// Numeric edit box: only the digits 0 to 9 get in, typed or pasted.
inline void AcceptDigitsOnly(QLineEdit *edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}
