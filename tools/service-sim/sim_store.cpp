/*
 * Keeps the service's accounts and consumption records in memory and mirrors them to one JSON
 * document holding an "accounts" array and a "details" array. Load replaces the in-memory state
 * from a file and remembers its path; Save writes everything back to that path and does nothing
 * while the path is empty. Lookups hand out pointers into the account deque, which stay valid as
 * more accounts are appended. Record ids come from a counter that Load advances past the largest
 * stored id.
 */
#include "sim_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// The keys here must match the ones accountFrom reads, or that field is lost on the next load.
QJsonObject toJson(const SimAccount &a) {
    return QJsonObject{{"name", a.name},
                       {"password", a.password},
                       {"balance", a.balance},
                       {"contribution", a.contribution},
                       {"admin", a.admin},
                       {"mobile", a.mobile},
                       {"email", a.email},
                       {"parent", a.parent},
                       {"disabled", a.disabled},
                       {"pending", a.pending},
                       {"pendingName", a.pendingName},
                       {"pendingCount", a.pendingCount},
                       {"lastCharge", a.lastCharge},
                       {"lastDetail", a.lastDetail}};
}

// Missing keys fall back to the struct's defaults: admin becomes "0", lastDetail becomes -1 (no
// record), numbers 0, texts empty and flags false.
SimAccount accountFrom(const QJsonObject &o) {
    SimAccount a;
    a.name = o.value("name").toString();
    a.password = o.value("password").toString();
    a.balance = o.value("balance").toInteger();
    a.contribution = o.value("contribution").toInteger();
    a.admin = o.value("admin").toString(QStringLiteral("0"));
    a.mobile = o.value("mobile").toString();
    a.email = o.value("email").toString();
    a.parent = o.value("parent").toString();
    a.disabled = o.value("disabled").toBool();
    a.pending = o.value("pending").toBool();
    a.pendingName = o.value("pendingName").toString();
    a.pendingCount = o.value("pendingCount").toInteger();
    a.lastCharge = o.value("lastCharge").toInteger();
    a.lastDetail = o.value("lastDetail").toInteger(-1);
    return a;
}

} // namespace

// The old state is cleared before the file is checked, so a failed load leaves an empty store that
// still saves to the new path. A root that is not an object, or a missing array, also yields an
// empty store rather than an error.
bool SimStore::Load(const QString &path, QString *error) {
    m_path = path;
    m_accounts.clear();
    m_details.clear();
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    for (const QJsonValue &v : root.value("accounts").toArray()) {
        m_accounts.push_back(accountFrom(v.toObject()));
    }
    for (const QJsonValue &v : root.value("details").toArray()) {
        const QJsonObject o = v.toObject();
        SimDetail d;
        d.id = o.value("id").toInteger();
        d.account = o.value("account").toString();
        d.object = o.value("object").toString();
        d.type = o.value("type").toString();
        d.amount = o.value("amount").toInteger();
        d.balance = o.value("balance").toInteger();
        d.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODate);
        // The next id skips past every stored id even with gaps: stored ids 3, 7 and 5 make the
        // next record id 8.
        m_nextDetail = qMax(m_nextDetail, d.id + 1);
        m_details << d;
    }
    return true;
}

bool SimStore::Save(QString *error) const {
    if (m_path.isEmpty()) {
        return true;
    }
    QJsonArray accounts;
    for (const SimAccount &a : m_accounts) {
        accounts << toJson(a);
    }
    QJsonArray details;
    for (const SimDetail &d : m_details) {
        details << QJsonObject{{"id", d.id},
                               {"account", d.account},
                               {"object", d.object},
                               {"type", d.type},
                               {"amount", d.amount},
                               {"balance", d.balance},
                               {"time", d.time.toString(Qt::ISODate)}};
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write keeps the previous file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{"accounts", accounts}, {"details", details}}).toJson());
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

// Linear scan returning the first exact name match. Add does not check names, so a later duplicate
// stays unreachable here.
SimAccount *SimStore::Find(const QString &name) {
    for (SimAccount &a : m_accounts) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

SimAccount *SimStore::Authenticate(const QString &name, const QString &password) {
    SimAccount *a = Find(name);
    return a && a->password == password ? a : nullptr;
}

// The returned reference points at the stored copy, not the argument, so changes through it reach
// the store.
SimAccount &SimStore::Add(const SimAccount &account) {
    m_accounts.push_back(account);
    return m_accounts.back();
}

// An empty parent matches nothing, so main accounts, whose parent is empty, are never listed as
// sub-accounts.
QList<SimAccount *> SimStore::SubAccountsOf(const QString &parent) {
    QList<SimAccount *> subs;
    for (SimAccount &a : m_accounts) {
        if (!parent.isEmpty() && a.parent == parent) {
            subs << &a;
        }
    }
    return subs;
}

qint64 SimStore::AddDetail(const QString &account, const QString &object, const QString &type, qint64 amount,
                           qint64 balanceAfter, const QDateTime &time) {
    SimDetail d;
    d.id = m_nextDetail++;
    d.account = account;
    d.object = object;
    d.type = type;
    d.amount = amount;
    d.balance = balanceAfter;
    d.time = time;
    m_details << d;
    return d.id;
}

// True when at least one record with that id was removed; ids from AddDetail are unique, so at
// most one is.
bool SimStore::RemoveDetail(qint64 id) {
    return m_details.removeIf([id](const SimDetail &d) { return d.id == id; }) > 0;
}

// Returns how many records of the account were removed, 0 when it had none.
int SimStore::RemoveDetailsOf(const QString &account) {
    return int(m_details.removeIf([&](const SimDetail &d) { return d.account == account; }));
}

// Runs only on an empty store. The main account is admin "1" with balance 5000000; each
// sub-account takes the main name plus "01" or "02", shares the password and has its main account
// as parent, with balances 20000 and 5000.
bool SimStore::CreateDemo(const QString &name, const QString &password) {
    if (!m_accounts.empty()) {
        return false;
    }
    SimAccount demo;
    demo.name = name;
    demo.password = password;
    demo.balance = 5000000;
    demo.contribution = 88;
    demo.admin = QStringLiteral("1");
    demo.mobile = QStringLiteral("13800138000");
    demo.email = QStringLiteral("demo@163.com");
    Add(demo);
    const struct {
        const char *suffix;
        qint64 balance;
    } subs[] = {{"01", 20000}, {"02", 5000}};
    for (const auto &s : subs) {
        SimAccount sub;
        sub.name = name + QLatin1String(s.suffix);
        sub.password = password;
        sub.balance = s.balance;
        sub.parent = name;
        sub.mobile = QStringLiteral("13900139000");
        sub.email = sub.name + QStringLiteral("@126.com");
        Add(sub);
    }
    return true;
}

QString SimStore::TimeText(const QDateTime &time) {
    return time.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

QString SimStore::Stamp(const QDateTime &time) {
    return time.toString(QStringLiteral("yyyyMMddHHmmss"));
}
