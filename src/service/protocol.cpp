/*
 * Builds the comma-terminated command texts the client sends and reads the semicolon-separated
 * replies the service returns. Every command goes through Build. Replies are cut by SplitReply and
 * read with Field and its integer forms, which throw MalformedReply instead of returning defaults,
 * so a reaction stops at the first missing or bad field. SplitDelimited reads the list fields
 * nested inside a reply, and ParseSubAccounts builds on it. Charge applies an announced charge to
 * the Session and reports an overflow through the same exception.
 */
#include "service/protocol.h"

#include "common/text_utils.h"

#include <limits>

namespace Cmd {

// Every field, the last included, is followed by a comma: Build("login", {"bob", "pw", "3"}) gives
// "login,bob,pw,3,". With no fields the result is "word,".
QString Build(const QString &word, const QStringList &fields) {
    QString text = word + QLatin1Char(',');
    for (const QString &f : fields) {
        text += f;
        text += QLatin1Char(',');
    }
    return text;
}

QString LevelFlag(bool city) {
    return city ? QStringLiteral("1") : QStringLiteral("0");
}

QString Advert(const QString &protocolVersion) {
    return Build(QStringLiteral("advert"), {protocolVersion});
}

QString Login(const QString &name, const QString &password, const QString &protocolVersion) {
    return Build(QStringLiteral("login"), {name, password, protocolVersion});
}

QString Registry(const QString &name, const QString &mobile, const QString &email, const QString &parentAccount) {
    return Build(QStringLiteral("registry"), {name, mobile, email, parentAccount});
}

QString Forget(const QString &name) {
    return Build(QStringLiteral("forget"), {name});
}

QString SetParam(const QString &user, const QString &password, const QString &mobile, const QString &email) {
    return Build(QStringLiteral("setparam"), {user, password, mobile, email});
}

QString LastQuery(const QString &user, const QString &password) {
    return Build(QStringLiteral("lastquery"), {user, password});
}

QString Query7(const QString &user, const QString &password, const QStringList &segments) {
    return Build(QStringLiteral("query7"), {user, password, segments.join(QLatin1Char(';'))});
}

QString QueryNumber(const QString &user, const QString &password, const QString &level, const QString &place,
                    const QString &carrier, const QString &quantity) {
    return Build(QStringLiteral("querynumber"), {user, password, level, place, carrier, quantity});
}

QString QueryFirst(const QString &user, const QString &password, const QString &level, const QString &place,
                   const QString &leadingDigits) {
    return Build(QStringLiteral("queryfirst"), {user, password, level, place, leadingDigits});
}

QString QueryLast(const QString &user, const QString &password, const QString &level, const QString &place,
                  const QString &carrier, const QString &trailingDigits) {
    return Build(QStringLiteral("querylast"), {user, password, level, place, carrier, trailingDigits});
}

QString OkCnt(const QString &user, const QString &password, const QString &level, const QString &place,
              const QString &carrier) {
    return Build(QStringLiteral("okcnt"), {user, password, level, place, carrier});
}

QString FilterFile(const QString &user, const QString &password) {
    return Build(QStringLiteral("filterfile"), {user, password});
}

QString Refuse(const QString &user, const QString &password) {
    return Build(QStringLiteral("refuse"), {user, password});
}

QString End(const QString &user, const QString &password) {
    return Build(QStringLiteral("end"), {user, password});
}

QString Publish(const QString &user, const QString &password) {
    return Build(QStringLiteral("publish"), {user, password});
}

QString QueryAccount(const QString &user, const QString &password, const QString &nameFilter) {
    return Build(QStringLiteral("queryaccount"), {user, password, nameFilter});
}

QString CreateAccount(const QString &user, const QString &password, const QString &name, const QString &mobile,
                      const QString &email) {
    return Build(QStringLiteral("createaccount"), {user, password, name, mobile, email});
}

QString ChargeAccount(const QString &user, const QString &password, const QString &name, const QString &amount) {
    return Build(QStringLiteral("chargeaccount"), {user, password, name, amount});
}

QString ChangePassword(const QString &user, const QString &oldPassword, const QString &newPassword) {
    return Build(QStringLiteral("changepassword"), {user, oldPassword, newPassword});
}

QString QueryDetail(const QString &user, const QString &password, const QString &account, const QString &lowestAmount,
                    const QString &highestAmount, const QString &firstDate, const QString &lastDate) {
    return Build(QStringLiteral("querydetail"),
                 {user, password, account, lowestAmount, highestAmount, firstDate, lastDate});
}

QString Zero(const QString &user, const QString &password) {
    return Build(QStringLiteral("zero"), {user, password});
}

QString KeepAlive() {
    return QStringLiteral("#");
}

QString Money(const QString &user, const QString &password) {
    return Build(QStringLiteral("money"), {user, password});
}

QStringList SplitReply(const QString &text) {
    return SplitText(text, QStringLiteral(";"));
}

// Only a "login;ok" reply with at least four fields is masked; any other text comes back
// unchanged. For example, "login;ok;bob;secret;100" becomes "login;ok;bob;******;100".
QString TraceText(const QString &text) {
    const QStringList fields = SplitReply(text);
    if (fields.size() < 4 || fields.at(0) != QLatin1String("login") || fields.at(1) != QLatin1String("ok")) {
        return text;
    }
    // Field 3 lies between the third and the fourth ";" of the text as received (trimming
    // the ends moves no ";").
    qsizetype from = -1;
    // The search starts at -1, so the first pass searches from index 0. After three passes `from`
    // is the third ";". At least four fields means at least three ";" exist, so `from` is never -1
    // here.
    for (int i = 0; i < 3; ++i) {
        from = text.indexOf(QLatin1Char(';'), from + 1);
    }
    qsizetype to = text.indexOf(QLatin1Char(';'), from + 1);
    if (to < 0) {
        // The password is the last field: it ends where the trimmed text ends.
        to = text.size();
        // Trailing codes up to 32 stay outside the mask, as SplitReply would trim them:
        // "login;ok;bob;pw\r\n" becomes "login;ok;bob;******\r\n".
        while (to > from + 1 && text.at(to - 1).unicode() <= 32) {
            --to;
        }
    }
    QString shown = text;
    shown.replace(from + 1, to - from - 1, QStringLiteral("******"));
    return shown;
}

QString Field(const QStringList &fields, int index) {
    if (index < 0 || index >= fields.size()) {
        // The message names the reply word (field 0), or nothing when the list is empty. A
        // negative index is reported the same way as a missing one.
        const QString word = fields.isEmpty() ? QString() : fields.first();
        throw MalformedReply(QStringLiteral("应答\"%1\"缺少第%2个字段").arg(word).arg(index));
    }
    return fields.at(index);
}

QString NotAnInteger(const QString &text) {
    return QStringLiteral("\"%1\" 不是有效的整数").arg(text);
}

qint64 ToInt64(const QString &text) {
    qint64 value = 0;
    // ParseStrictInt alone decides which texts count as integers. Any text it rejects throws.
    if (!ParseStrictInt(text, &value)) {
        throw MalformedReply(NotAnInteger(text));
    }
    return value;
}

qint32 ToInt(const QString &text) {
    // The text is parsed at 64 bits first, so "3000000000" parses but is then rejected with the
    // same message as a non-number.
    const qint64 value = ToInt64(text);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        throw MalformedReply(NotAnInteger(text));
    }
    return static_cast<qint32>(value);
}

qint32 IntField(const QStringList &fields, int index) {
    return ToInt(Field(fields, index));
}

qint64 Int64Field(const QStringList &fields, int index) {
    return ToInt64(Field(fields, index));
}

QStringList SplitDelimited(const QString &text, QChar delimiter) {
    QStringList items;
    const QChar quote = QLatin1Char('"');
    // A NUL ends the text, as it ends the character buffer this format comes from.
    qsizetype n = text.indexOf(QChar(0));
    if (n < 0) {
        n = text.size();
    }
    auto blank = [&](qsizetype i) { return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32; };
    qsizetype p = 0;
    while (blank(p)) {
        ++p;
    }
    while (p < n) {
        QString item;
        // A quoted item runs to its closing quote, or to `n` if it has none. Inside it, "" yields
        // one quote, so "b""c" reads as b"c.
        if (text.at(p) == quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == quote) {
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            // An unquoted item also ends at a blank. Blanks are then skipped, so "a b,c" reads as
            // three items: a, b and c.
            while (p < n && text.at(p).unicode() > 32 && text.at(p) != delimiter) {
                ++p;
            }
            item = text.mid(start, p - start);
        }
        items << item;
        while (blank(p)) {
            ++p;
        }
        if (p < n && text.at(p) == delimiter) {
            // An empty item is added only when the delimiter is the very last character: "a,"
            // gives [a, ""], but "a, " gives just [a]. Two delimiters in a row also give an empty
            // item: "a,,b" gives [a, "", b].
            if (p + 1 >= n) {
                items << QString();
            }
            do {
                ++p;
            } while (blank(p));
        }
    }
    return items;
}

QList<SubAccount> ParseSubAccounts(const QString &field) {
    QList<SubAccount> accounts;
    // Example: "a*1#b*2#" splits into "a*1", "b*2" and an empty record, which is skipped. Each
    // record is then cut at "*", giving {a, 1} and {b, 2}. A record with no "*" gets an empty
    // balance from value(1).
    for (const QString &record : SplitDelimited(field, QLatin1Char('#'))) {
        if (record.isEmpty()) {
            continue;
        }
        const QStringList parts = SplitDelimited(record, QLatin1Char('*'));
        SubAccount account;
        account.name = parts.value(0);
        account.balance = parts.value(1);
        accounts << account;
    }
    return accounts;
}

QStringList SplitDetailRecord(const QString &field) {
    // This uses SplitText rather than SplitDelimited, so quotes and blanks get no special reading
    // here.
    QStringList values = SplitText(field, QStringLiteral("*"));
    if (values.size() < 6) {
        throw MalformedReply(QStringLiteral("明细记录缺少字段: %1").arg(field));
    }
    return values.mid(0, 6);
}

EmailParts SplitEmail(const QString &address) {
    // The text is cut at the first "@" only: "a@b@c" gives local "a" and domain "b@c".
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0) {
        return {address, QString()};
    }
    return {address.left(at), address.mid(at + 1)};
}

LoginOk ParseLoginOk(const QStringList &fields) {
    LoginOk reply;
    // Field 5 is never read. Every Field call runs before the return, so a missing field or a bad
    // balance throws and no partly filled reply escapes. resultPending is true only for exactly
    // "1".
    reply.userName = Field(fields, 2);
    reply.password = Field(fields, 3);
    reply.balance = Int64Field(fields, 4);
    reply.balanceText = Field(fields, 4);
    reply.contribution = Field(fields, 6);
    reply.adminFlag = Field(fields, 7);
    reply.mobile = Field(fields, 8);
    reply.email = Field(fields, 9);
    reply.resultPending = Field(fields, 10) == QLatin1String("1");
    return reply;
}

} // namespace Cmd

namespace Cmd {

void Charge(Session &session, qint64 amount) {
    // Whether the amount fits is decided by TryCharge alone. The message shows the balance as it
    // stood and the amount that was refused.
    if (!session.TryCharge(amount)) {
        throw MalformedReply(
            QStringLiteral("余额%1扣除%2后超出范围，未扣除").arg(session.Balance()).arg(amount));
    }
}

} // namespace Cmd
