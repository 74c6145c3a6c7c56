#pragma once

#include "session/session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

// The wire format of the service: command texts the client writes and the helpers that
// take the service's replies apart. Everything here is pure text work; the bytes go
// through Gbk at the socket.
//
// A command is its word followed by ",", then every field followed by ",". Fields are
// written as they are (nothing is escaped), so a field must not hold ",".
namespace Cmd {

// The generic layout: word + "," + each field + ",".
QString Build(const QString &word, const QStringList &fields = {});

// Level flag of the extraction page's place: "1" for a city, "0" for a province.
QString LevelFlag(bool city);

// Service connection.
QString Advert(const QString &protocolVersion);
QString Login(const QString &name, const QString &password, const QString &protocolVersion);
QString Registry(const QString &name, const QString &mobile, const QString &email, const QString &parentAccount);
QString Forget(const QString &name);
QString SetParam(const QString &user, const QString &password, const QString &mobile, const QString &email);
QString LastQuery(const QString &user, const QString &password);
// The segments are joined by ";" into the one field.
QString Query7(const QString &user, const QString &password, const QStringList &segments);
QString QueryNumber(const QString &user, const QString &password, const QString &level, const QString &place,
                    const QString &carrier, const QString &quantity);
QString QueryFirst(const QString &user, const QString &password, const QString &level, const QString &place,
                   const QString &leadingDigits);
QString QueryLast(const QString &user, const QString &password, const QString &level, const QString &place,
                  const QString &carrier, const QString &trailingDigits);
QString OkCnt(const QString &user, const QString &password, const QString &level, const QString &place,
              const QString &carrier);
QString FilterFile(const QString &user, const QString &password);
QString Refuse(const QString &user, const QString &password);
QString End(const QString &user, const QString &password);
QString Publish(const QString &user, const QString &password);
QString QueryAccount(const QString &user, const QString &password, const QString &nameFilter);
QString CreateAccount(const QString &user, const QString &password, const QString &name, const QString &mobile,
                      const QString &email);
QString ChargeAccount(const QString &user, const QString &password, const QString &name, const QString &amount);
QString ChangePassword(const QString &user, const QString &oldPassword, const QString &newPassword);
// Amounts and dates ("yyyy-MM-dd") may each be empty.
QString QueryDetail(const QString &user, const QString &password, const QString &account, const QString &lowestAmount,
                    const QString &highestAmount, const QString &firstDate, const QString &lastDate);
QString Zero(const QString &user, const QString &password);
// The keep-alive: the single character "#", no comma.
QString KeepAlive();

// Balance channel.
QString Money(const QString &user, const QString &password);

// ---- Replies -------------------------------------------------------------------------

// A reply's fields: the whole text trimmed of codes up to 32 at both ends, then cut at
// every ";" (pieces untrimmed, the last one kept even when empty).
QStringList SplitReply(const QString &text);

// A reply as the trace memo shows it: as received, except that the password of a
// "login;ok" reply (field 3) reads "******".
QString TraceText(const QString &text);

// Thrown by the field readers below when a reply lacks a field or holds a non-integer
// where a number belongs; the dispatcher reports it and ends that reaction only.
class MalformedReply : public std::exception {
public:
    explicit MalformedReply(QString message) : m_message(std::move(message)), m_bytes(m_message.toUtf8()) {}
    const char *what() const noexcept override { return m_bytes.constData(); }
    const QString &message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_bytes;
};

// Field `index` of a reply; throws MalformedReply when the reply is shorter.
QString Field(const QStringList &fields, int index);
// Field `index` as a 32-bit signed decimal integer (amounts, counts); throws
// MalformedReply when missing, not a decimal integer or out of range.
qint32 IntField(const QStringList &fields, int index);
// The same rule for a text that is not a reply field (an item of a record).
qint32 ToInt(const QString &text);
// Balances: the same rule with the 64-bit range.
qint64 Int64Field(const QStringList &fields, int index);
qint64 ToInt64(const QString &text);
// The message of a value that is no integer in range: "x" 不是有效的整数.
QString NotAnInteger(const QString &text);

// Delimited text, the reading the service's list fields are made for: an item also ends
// at a blank or a control character, blanks before an item are skipped, an item that
// begins with a double quote runs to the closing quote ("" inside stands for one "), and
// a separator at the very end adds an empty item.
QStringList SplitDelimited(const QString &text, QChar delimiter);

struct SubAccount {
    QString name;
    QString balance; // as sent; empty when the record has no balance
    bool operator==(const SubAccount &o) const { return name == o.name && balance == o.balance; }
};

// Field 1 of "queryaccount": records separated by "#", each a name and a balance
// separated by "*", both levels read as delimited text; empty records are skipped.
QList<SubAccount> ParseSubAccounts(const QString &field);

// Field 1 of "querydetail", cut at "*": account name, consumption object, consumption
// type, amount, balance after it, time. Throws MalformedReply when fewer than six values
// arrive; values beyond the sixth are not read.
QStringList SplitDetailRecord(const QString &field);

// A "login;ok" reply.
using LoginOk = AccountLogin;
// Fields 2 to 10 of a "login" reply whose field 1 is "ok"; throws MalformedReply when one
// is missing or the balance is no 64-bit decimal integer, before anything takes effect.
LoginOk ParseLoginOk(const QStringList &fields);
// Deducts a charge the service announced ("filename", "chargeaccount") from the session's
// balance; throws MalformedReply, the balance unchanged, when the result would not fit.
void Charge(Session &session, qint64 amount);

struct EmailParts {
    QString local;
    QString domain;
};
// An e-mail address cut at its first "@"; without "@" all of it is the local part.
EmailParts SplitEmail(const QString &address);

} // namespace Cmd
