#pragma once

#include "sim_numbers.h"
#include "sim_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// What the local service answers: one command (its word and fields, as the client
// wrote them) in, the replies out, each reply one message. Accounts and records live
// in the store; result and history files are written below the data folder, where the
// HTTP side serves them; uploaded number files are read from the FTP folder.
class SimService {
public:
    SimService(SimStore &store, NumberBank &bank, const QString &dataDir);

    // Number of fields after the word of a command of the service connection, -1 for
    // a word the service does not know.
    static int Arity(const QString &word);

    QStringList Handle(const QString &word, const QStringList &fields);
    // The balance channel's answer to "money,".
    QString Money(const QString &user, const QString &password);

    QString ResultFile(const QString &account) const;
    QString HistoryFile(const QString &fileName) const;
    QString FtpRoot() const { return m_dataDir + QStringLiteral("/ftp"); }
    // Creates the data folders (results, history, the FTP tree with its picture folders).
    bool PrepareFolders(QString *error) const;
    // Gives a newly created account a few earlier purchases with history files.
    void AddDemoHistory(const QString &account);

    // Clients of another version are told to update when this is set.
    QString RequiredVersion;
    QString UpdateUrl = QStringLiteral("http://127.0.0.1/Zunta/up");
    // Upper bound of the numbers in one result.
    qsizetype MaxResult = 200000;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Where the mails the service would send (passwords) are written.
    std::function<void(const QString &)> Log = [](const QString &) {};

private:
    QStringList Login(const QStringList &f);
    QStringList Registry(const QStringList &f);
    QStringList Forget(const QStringList &f);
    QStringList SetParam(SimAccount &a, const QStringList &f);
    QStringList LastQuery(SimAccount &a);
    QStringList Query7(SimAccount &a, const QStringList &f);
    QStringList QueryNumber(SimAccount &a, const QStringList &f);
    QStringList QueryFirst(SimAccount &a, const QStringList &f);
    QStringList QueryLast(SimAccount &a, const QStringList &f);
    QStringList OkCnt(const QStringList &f);
    QStringList FilterFile(SimAccount &a);
    QStringList Refuse(SimAccount &a);
    QStringList QueryAccount(SimAccount &a, const QStringList &f);
    QStringList CreateAccount(SimAccount &a, const QStringList &f);
    QStringList ChargeAccount(SimAccount &a, const QStringList &f);
    QStringList QueryDetail(SimAccount &a, const QStringList &f);

    // Charges the account for `numbers`, writes the result and history files and
    // answers "filename" (or the refusal: `failWord` + ";fail;..." or "empty;...").
    QStringList Deliver(SimAccount &a, const QStringList &numbers, const QString &object, const QString &type,
                        const QString &failWord);
    QString NewPassword();
    bool WriteNumbers(const QString &path, const QStringList &numbers) const;

    SimStore &m_store;
    NumberBank &m_bank;
    QString m_dataDir;
    quint32 m_turn = 0; // rotates where extractions start, so repeated requests differ
};
