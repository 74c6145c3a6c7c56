/*
 * Holds the user's session (login data, balance and link state) and announces each change by a
 * signal; Charge goes through SetBalance, so a charge is announced like any other balance.
 */
#include "service/session.h"

#include "service/protocol.h"

void Session::SetBalance(qint64 value) {
    m_balance = value;
    Q_EMIT balanceChanged(QString::number(m_balance));
}

void Session::Charge(qint64 amount) {
    SetBalance(m_balance - amount);
}

void Session::ApplyLogin(const Cmd::LoginOk &reply) {
    UserName = reply.userName;
    UserPassword = reply.password;
    AdminFlag = reply.adminFlag;
    Contribution = reply.contribution;
    Mobile = reply.mobile;
    Email = reply.email;
    // Stored directly, so balanceChanged carries the reply's own text and not a reformatted
    // number.
    m_balance = reply.balance;
    Q_EMIT balanceChanged(reply.balanceText);
    LoggedIn = true;
    SetConnection(Link::LoggedIn);
    Q_EMIT loginChanged();
}

void Session::SetConnection(Link state) {
    m_link = state;
    Q_EMIT connectionStateChanged(state);
}
