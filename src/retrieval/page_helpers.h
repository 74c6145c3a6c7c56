#pragma once

#include "shell/main_context.h"
#include "widgets/prompter.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <climits>
#include <exception>

// Small helpers shared by the retrieval pages.

// Put at the top of a reaction to the reply that ends a request: when the reaction stops
// early at a missing or malformed field (the dispatcher then shows the error report), the
// busy state ends all the same, so no page is left disabled.
class EndsRequestOnMalformedReply {
public:
    explicit EndsRequestOnMalformedReply(MainContext &ctx) : m_ctx(ctx), m_unwinding(std::uncaught_exceptions()) {}
    ~EndsRequestOnMalformedReply() {
        if (std::uncaught_exceptions() > m_unwinding) {
            m_ctx.SetBusy(false);
        }
    }
    EndsRequestOnMalformedReply(const EndsRequestOnMalformedReply &) = delete;
    EndsRequestOnMalformedReply &operator=(const EndsRequestOnMalformedReply &) = delete;

private:
    MainContext &m_ctx;
    int m_unwinding;
};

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
