/*
 * Holds the account, balance and connection state and announces each change through signals.
 * Balance changes go through SetBalance, TryCharge or ApplyLogin, and each emits the text the
 * status line shows. Trace lines go out at once, or, while a hold is active, are gathered and sent
 * as one joined text. A batch is sent on release or from a zero-interval single-shot timer,
 * whichever comes first.
 */
#include "session/session.h"

void Session::SetBalance(qint64 value) {
    m_balance = value;
    Q_EMIT balanceChanged(QString::number(m_balance));
}

// The compiler builtin reports signed 64-bit overflow instead of wrapping. For example, a balance
// of 100 charged 30 gives 70. A negative amount raises the balance. A result below zero is
// accepted.
bool Session::TryCharge(qint64 amount) {
    qint64 rest = 0;
    if (__builtin_sub_overflow(m_balance, amount, &rest)) {
        return false;
    }
    SetBalance(rest);
    return true;
}

void Session::ApplyLogin(const AccountLogin &reply) {
    UserName = reply.userName;
    UserPassword = reply.password;
    AdminFlag = reply.adminFlag;
    Contribution = reply.contribution;
    Mobile = reply.mobile;
    Email = reply.email;
    // Sets the field directly instead of calling SetBalance, so the status line shows balanceText
    // exactly as the service wrote it rather than a reformatted number.
    m_balance = reply.balance;
    Q_EMIT balanceChanged(reply.balanceText);
    LoggedIn = true;
    // loginChanged comes last, so its listeners already see LoggedIn, the account fields and the
    // "logged in" connection state.
    SetConnection(Link::LoggedIn);
    Q_EMIT loginChanged();
}

void Session::Trace(const QString &text) {
    if (m_traceHolds == 0) {
        Q_EMIT traced(text);
        return;
    }
    m_heldTrace.append(text);
    if (!m_traceFlush) {
        // The timer is created once, on the first held line, and is owned by the session.
        m_traceFlush = new QTimer(this);
        m_traceFlush->setSingleShot(true);
        m_traceFlush->setInterval(0);
        connect(m_traceFlush, &QTimer::timeout, this, &Session::FlushTrace);
    }
    if (!m_traceFlush->isActive()) {
        m_traceFlush->start(); // a box that opens meanwhile still shows the lines so far
    }
}

void Session::ReleaseTrace() {
    // The count never goes below zero. Whatever has gathered is flushed even when other holds
    // remain.
    if (m_traceHolds > 0) {
        --m_traceHolds;
    }
    FlushTrace();
}

void Session::FlushTrace() {
    if (m_heldTrace.isEmpty()) {
        return;
    }
    // For example, held lines "a" and "b" go out as a single traced("a\nb").
    const QString lines = m_heldTrace.join(QLatin1Char('\n'));
    m_heldTrace.clear();
    Q_EMIT traced(lines);
}

void Session::SetConnection(Link state) {
    m_link = state;
    Q_EMIT connectionStateChanged(state);
}
