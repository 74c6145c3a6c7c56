#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// What a successful login tells of the account (the "login" reply's fields 2 to 10).
struct AccountLogin {
    QString userName;     // field 2
    QString password;     // 3
    qint64 balance = 0;   // 4
    QString balanceText;  // 4 as the service wrote it: the status line shows it so
    QString contribution; // 6
    QString adminFlag;    // 7: "1" for an advert administrator
    QString mobile;       // 8
    QString email;        // 9, may be empty
    bool resultPending = false; // 10 is "1"
};

// The account and connection state of one run of the program: who is logged in and with
// which password, the balance, and how the service connection stands. It is the one owner
// of that state: replies and windows change it here, and every window that shows a part
// of it listens to the signals and paints what it owns.
class Session : public QObject {
    Q_OBJECT
public:
    // How the service connection stands, as the status line tells it.
    enum class Link { Unknown, Connected, Disconnected, Refused, LoggedIn };
    Q_ENUM(Link)

    using QObject::QObject;

    // Account state, set by the login (the password also by a password change). The
    // login takes effect only through ApplyLogin; tests may set these and call
    // NotifyLogin themselves.
    QString UserName;
    QString UserPassword;
    QString AdminFlag; // "1": advert administrator
    QString Contribution;
    QString Mobile;
    QString Email;
    bool LoggedIn = false; // never cleared

    // The balance. It changes only through these two, so every change is shown.
    qint64 Balance() const { return m_balance; }
    // The service's figure (a "money" reply; also tests).
    void SetBalance(qint64 value);
    // A charge the client deducts itself ("filename", "chargeaccount"); the next balance
    // poll brings the service's figure. False, the balance unchanged, when the result
    // would not fit in 64 bits.
    [[nodiscard]] bool TryCharge(qint64 amount);

    // A successful login: account state, balance (shown as the service wrote it),
    // connection state "logged in", then loginChanged.
    void ApplyLogin(const AccountLogin &reply);
    void NotifyLogin() { Q_EMIT loginChanged(); }

    Link Connection() const { return m_link; }
    void SetConnection(Link state);

    // A received reply or a transfer error, for the trace memo.
    void Trace(const QString &text);
    // While held, trace lines gather and go out together (one `traced` with the lines
    // joined by line breaks) when released, or from the event loop, whichever comes
    // first: a flood of replies costs the memo one append per batch, not per line, and
    // the order of the lines stays as they were traced.
    void HoldTrace() { ++m_traceHolds; }
    void ReleaseTrace();

Q_SIGNALS:
    // `shown` is the balance as the status line writes it after "余额：".
    void balanceChanged(const QString &shown);
    void loginChanged();
    void connectionStateChanged(Session::Link state);
    void traced(const QString &text);

private:
    void FlushTrace();

    qint64 m_balance = 0;
    int m_traceHolds = 0;
    QStringList m_heldTrace;
    QTimer *m_traceFlush = nullptr;
    Link m_link = Link::Unknown;
};
