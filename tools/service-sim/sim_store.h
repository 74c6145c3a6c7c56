#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>

// The accounts and consumption records of the local service host, kept in one JSON
// file of the data folder and written back after every change.
struct SimAccount {
    QString name;
    QString password;
    qint64 balance = 0;
    qint64 contribution = 0;
    QString admin = QStringLiteral("0"); // "1": advert administrator
    QString mobile;
    QString email;
    QString parent;        // main account of a sub-account, empty for a main account
    bool disabled = false; // the balance poll tells a disabled account's client to exit
    // The last result: waiting for "end," while pending; "refuse," gives the charge back.
    bool pending = false;
    QString pendingName;
    qint64 pendingCount = 0;
    qint64 lastCharge = 0;
    qint64 lastDetail = -1; // id of the consumption record of the last result
};

struct SimDetail {
    qint64 id = 0;
    QString account;
    QString object; // what was consumed: segments, place, file
    QString type;   // the kind of consumption
    qint64 amount = 0;
    qint64 balance = 0; // balance after the consumption
    QDateTime time;
};

class SimStore {
public:
    // Reads `path` when it exists; otherwise starts empty. Returns false with *error
    // when the file exists but cannot be read.
    bool Load(const QString &path, QString *error);
    bool Save(QString *error = nullptr) const;

    SimAccount *Find(const QString &name);
    // The account when the password matches, else nullptr.
    SimAccount *Authenticate(const QString &name, const QString &password);
    SimAccount &Add(const SimAccount &account);
    QList<SimAccount *> SubAccountsOf(const QString &parent);

    // Adds a consumption record stamped now and returns its id.
    qint64 AddDetail(const QString &account, const QString &object, const QString &type, qint64 amount,
                     qint64 balanceAfter, const QDateTime &time);
    bool RemoveDetail(qint64 id);
    int RemoveDetailsOf(const QString &account);
    const QList<SimDetail> &Details() const { return m_details; }

    // Creates the demo account and two sub-accounts when the store is empty.
    // Returns true when it created them.
    bool CreateDemo(const QString &name, const QString &password);

    // Time texts as the service writes them: "2011-1-12 1:20:00" (no padding) and the
    // 14-digit stamp "20110112012000" of the history file names.
    static QString TimeText(const QDateTime &time);
    static QString Stamp(const QDateTime &time);

private:
    QString m_path;
    std::deque<SimAccount> m_accounts; // references stay valid as accounts are added
    QList<SimDetail> m_details;
    qint64 m_nextDetail = 1;
};
