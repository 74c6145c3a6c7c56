/*
 * Answers the client's semicolon-separated text commands. Handle checks the command word and its
 * field count with Arity, authenticates the account for most commands through SimStore, and routes
 * to a handler. A handler returns the reply lines, and an empty list means nothing is sent back.
 * Result requests gather live numbers from NumberBank, cap them at MaxResult and pass them to
 * Deliver. Deliver charges one unit per number, writes the account's result file and a history
 * copy, records a detail and marks the account pending until "end" or "refuse". Handlers that
 * change accounts call m_store.Save afterwards.
 */
#include "sim_service.h"

#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace {

// Shared failure text for wrong credentials, used by every authenticating path.
const QString kBadLogin = QStringLiteral("用户名或密码错误!");

bool allDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    // An empty string is not counted as digits, so callers need no separate empty check.
    return !text.isEmpty();
}

// Names travel inside replies and their lists, so their separators cannot be part of one.
// A blank inside is allowed (the sub-account list then splits the name, as clients expect).
bool validName(const QString &name) {
    // Characters below 32 and the reply separators are refused. The trimmed comparison refuses
    // leading or trailing blanks, so " bob" fails while "bo b" passes.
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringLiteral(";#*\"'@,").contains(c)) {
            return false;
        }
    }
    return !name.isEmpty() && name.trimmed() == name;
}

// Fields are joined without escaping, so {"login","fail","x"} becomes "login;fail;x". A ';' inside
// a field would split it, which is why names are validated.
QString reply(std::initializer_list<QString> fields) {
    return QStringList(fields).join(QLatin1Char(';'));
}

} // namespace

SimService::SimService(SimStore &store, NumberBank &bank, const QString &dataDir)
    : m_store(store), m_bank(bank), m_dataDir(dataDir) {}

// Returns the minimum number of fields a command needs, or -1 for an unknown word. Handle relies
// on it before indexing f, so querynumber with 6 guarantees that f.at(5) exists. Extra fields are
// ignored.
int SimService::Arity(const QString &word) {
    static const QHash<QString, int> arity{
        {"advert", 1},        {"login", 3},         {"registry", 4},       {"forget", 1},
        {"setparam", 4},      {"lastquery", 2},     {"query7", 3},         {"querynumber", 6},
        {"queryfirst", 5},    {"querylast", 6},     {"okcnt", 5},          {"filterfile", 2},
        {"refuse", 2},        {"end", 2},           {"publish", 2},        {"queryaccount", 3},
        {"createaccount", 5}, {"chargeaccount", 4}, {"changepassword", 3}, {"querydetail", 7},
        {"zero", 2},
    };
    return arity.value(word, -1);
}

// One file per account that each delivery overwrites; the history folder keeps a stamped copy of
// every delivery.
QString SimService::ResultFile(const QString &account) const {
    return m_dataDir + QStringLiteral("/results/") + account + QStringLiteral(".txt");
}

QString SimService::HistoryFile(const QString &fileName) const {
    return m_dataDir + QStringLiteral("/results/history/") + fileName;
}

// Creates results/history, which also creates results, and every picture folder RenderPage reads.
// mkpath succeeds for folders that already exist. Stops at the first failure, and error must be
// non-null.
bool SimService::PrepareFolders(QString *error) const {
    const QStringList folders{QStringLiteral("results/history"),  QStringLiteral("ftp/pic/login"),
                              QStringLiteral("ftp/pic/region"),   QStringLiteral("ftp/pic/ppic"),
                              QStringLiteral("ftp/pic/province"), QStringLiteral("ftp/pic/cpic"),
                              QStringLiteral("ftp/pic/city"),     QStringLiteral("ftp/pic/magic")};
    for (const QString &f : folders) {
        if (!QDir().mkpath(m_dataDir + QLatin1Char('/') + f)) {
            *error = QStringLiteral("cannot create %1/%2").arg(m_dataDir, f);
            return false;
        }
    }
    return true;
}

QStringList SimService::Handle(const QString &word, const QStringList &f) {
    // Unknown words and short field lists get no reply at all.
    if (Arity(word) < 0 || f.size() < Arity(word)) {
        return {};
    }
    if (word == QLatin1String("advert")) {
        // Offers the update URL when a required version is set and the client's version differs
        // from it in any way, not only when it is older.
        const bool update = !RequiredVersion.isEmpty() && f.at(0) != RequiredVersion;
        return {reply({word, QStringLiteral("ok"), update ? UpdateUrl : QString()})};
    }
    if (word == QLatin1String("login")) {
        return Login(f);
    }
    if (word == QLatin1String("registry")) {
        return Registry(f);
    }
    if (word == QLatin1String("forget")) {
        return Forget(f);
    }
    if (word == QLatin1String("changepassword")) {
        SimAccount *a = m_store.Authenticate(f.at(0), f.at(1));
        if (!a) {
            return {}; // the reply knows only "ok": a wrong old password goes unanswered
        }
        // The new password is stored as sent, with no check on its content.
        a->password = f.at(2);
        m_store.Save();
        return {reply({word, QStringLiteral("ok")})};
    }

    // Every other command acts for an account and carries its name and password. A refused
    // one is answered only where its reply has a failure form: a "fail" reply of its own
    // or, for the result requests without one, "empty". The others go unanswered.
    SimAccount *a = m_store.Authenticate(f.at(0), f.at(1));
    if (!a) {
        static const QStringList resultRequests{"querynumber", "querylast", "lastquery"};
        static const QStringList withFailure{"query7", "queryfirst", "filterfile", "createaccount"};
        if (resultRequests.contains(word)) {
            return {reply({QStringLiteral("empty"), kBadLogin})};
        }
        if (withFailure.contains(word)) {
            return {reply({word, QStringLiteral("fail"), kBadLogin})};
        }
        return {};
    }
    if (word == QLatin1String("setparam")) {
        return SetParam(*a, f);
    }
    if (word == QLatin1String("lastquery")) {
        return LastQuery(*a);
    }
    if (word == QLatin1String("query7")) {
        return Query7(*a, f);
    }
    if (word == QLatin1String("querynumber")) {
        return QueryNumber(*a, f);
    }
    if (word == QLatin1String("queryfirst")) {
        return QueryFirst(*a, f);
    }
    if (word == QLatin1String("querylast")) {
        return QueryLast(*a, f);
    }
    if (word == QLatin1String("okcnt")) {
        return OkCnt(f);
    }
    if (word == QLatin1String("filterfile")) {
        return FilterFile(*a);
    }
    if (word == QLatin1String("refuse")) {
        return Refuse(*a);
    }
    if (word == QLatin1String("end")) {
        // The client accepted the file. Clearing pending makes lastquery answer "empty" and makes
        // a later refuse refund nothing.
        a->pending = false;
        m_store.Save();
        return {};
    }
    if (word == QLatin1String("publish")) {
        // Administrator status is the text "1".
        if (a->admin != QLatin1String("1")) {
            return {}; // only administrators publish; the reply knows only "ok"
        }
        Log(QStringLiteral("广告已发布 (%1)").arg(a->name));
        return {reply({word, QStringLiteral("ok")})};
    }
    if (word == QLatin1String("queryaccount")) {
        return QueryAccount(*a, f);
    }
    if (word == QLatin1String("createaccount")) {
        return CreateAccount(*a, f);
    }
    if (word == QLatin1String("chargeaccount")) {
        return ChargeAccount(*a, f);
    }
    if (word == QLatin1String("querydetail")) {
        return QueryDetail(*a, f);
    }
    if (word == QLatin1String("zero")) {
        // Resetting lastDetail keeps a later refuse from removing a detail that no longer exists.
        m_store.RemoveDetailsOf(a->name);
        a->lastDetail = -1;
        m_store.Save();
        return {reply({word, QStringLiteral("ok")})};
    }
    return {};
}

QString SimService::Money(const QString &user, const QString &password) {
    SimAccount *a = m_store.Authenticate(user, password);
    if (!a) {
        // Not a "money" reply: the client ignores it (a password may just have changed).
        return reply({QStringLiteral("error"), kBadLogin});
    }
    // Only a correct password reaches here, and a disabled account then gets "exit" in place of
    // its balance.
    if (a->disabled) {
        return reply({QStringLiteral("money"), QStringLiteral("exit")});
    }
    return reply({QStringLiteral("money"), QString::number(a->balance)});
}

QStringList SimService::Login(const QStringList &f) {
    SimAccount *a = m_store.Authenticate(f.at(0), f.at(1));
    if (!a) {
        return {reply({QStringLiteral("login"), QStringLiteral("fail"), kBadLogin})};
    }
    // Disabled state is checked after the password, so a wrong password reveals nothing about the
    // account. The ok reply carries name, password, balance, sub-account count, contribution,
    // admin, mobile, email and the pending flag as 1/0, in that order.
    if (a->disabled) {
        return {reply({QStringLiteral("login"), QStringLiteral("fail"), QStringLiteral("该帐户已停用!")})};
    }
    return {reply({QStringLiteral("login"), QStringLiteral("ok"), a->name, a->password, QString::number(a->balance),
                   QString::number(m_store.SubAccountsOf(a->name).size()), QString::number(a->contribution), a->admin,
                   a->mobile, a->email, a->pending ? QStringLiteral("1") : QStringLiteral("0")})};
}

QString SimService::NewPassword() {
    // Six digits: bounded excludes its upper end, giving 100000 to 999999.
    return QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
}

// Fields: name, mobile, email and referrer. The email needs an '@' that is not last, so "a@" fails
// while "@b" passes. A referrer is kept as parent only when such an account exists. New accounts
// start with 100 units, and the password is only written to the log as a mail line.
QStringList SimService::Registry(const QStringList &f) {
    const QString &name = f.at(0);
    const QString &email = f.at(2);
    auto fail = [](const QString &why) { return QStringList{reply({"registry", "fail", why})}; };
    if (name.isEmpty()) {
        return fail(QStringLiteral("用户名不能为空!"));
    }
    if (!validName(name)) {
        return fail(QStringLiteral("用户名不能含有符号 ; # * \" ' @"));
    }
    if (email.isEmpty() || !email.contains(QLatin1Char('@')) || email.endsWith(QLatin1Char('@'))) {
        return fail(QStringLiteral("请填写正确的邮箱!"));
    }
    if (m_store.Find(name)) {
        return fail(QStringLiteral("用户名已存在!"));
    }
    SimAccount account;
    account.name = name;
    account.password = NewPassword();
    account.balance = 100;
    account.mobile = f.at(1);
    account.email = email;
    account.parent = m_store.Find(f.at(3)) ? f.at(3) : QString();
    m_store.Add(account);
    m_store.Save();
    Log(QStringLiteral("邮件至 %1: 帐户 %2 的初始密码为 %3").arg(email, name, account.password));
    return {reply({QStringLiteral("registry"), QStringLiteral("ok"), name})};
}

QStringList SimService::Forget(const QStringList &f) {
    SimAccount *a = m_store.Find(f.at(0));
    // An empty name is refused explicitly, even if the store happens to hold an entry for it.
    if (!a || f.at(0).isEmpty()) {
        return {reply({QStringLiteral("forget"), QStringLiteral("fail"), QStringLiteral("用户名不存在!")})};
    }
    Log(QStringLiteral("邮件至 %1: 帐户 %2 的密码为 %3").arg(a->email, a->name, a->password));
    return {reply({QStringLiteral("forget"), QStringLiteral("ok")})};
}

QStringList SimService::SetParam(SimAccount &a, const QStringList &f) {
    // Mobile and email are replaced unconditionally; empty values are accepted.
    a.mobile = f.at(2);
    a.email = f.at(3);
    m_store.Save();
    return {reply({QStringLiteral("setparam"), QStringLiteral("ok")})};
}

QStringList SimService::LastQuery(SimAccount &a) {
    if (!a.pending) {
        return {reply({QStringLiteral("empty"), QString()})};
    }
    // The pending result is delivered again; it was charged when it was made.
    return {reply({QStringLiteral("filename"), a.pendingName, QString::number(a.pendingCount), QStringLiteral("0")})};
}

// Refusals answer with "empty" when failWord is empty, else "failWord;fail". No numbers always
// answers "empty". The steps run in order: balance check, both file writes, then the charge, so a
// refused or failed request costs nothing. For example, with a balance of 100, 120 numbers are
// refused; with 5000, 3000 numbers leave 2000.
QStringList SimService::Deliver(SimAccount &a, const QStringList &numbers, const QString &object, const QString &type,
                                const QString &failWord) {
    auto refuse = [&](const QString &why) {
        return QStringList{failWord.isEmpty() ? reply({QStringLiteral("empty"), why})
                                              : reply({failWord, QStringLiteral("fail"), why})};
    };
    if (numbers.isEmpty()) {
        return {reply({QStringLiteral("empty"), QStringLiteral("没有符合条件的号码!")})};
    }
    const qint64 count = numbers.size();
    if (count > a.balance) {
        return refuse(QStringLiteral("余额不足,请先充值! 本次需要%1,余额%2").arg(count).arg(a.balance));
    }
    // One timestamp names the history file and the pending name and dates the detail, so all three
    // match. Now can be replaced, as AddDemoHistory does.
    const QDateTime now = Now();
    const QString stamp = SimStore::Stamp(now);
    if (!WriteNumbers(ResultFile(a.name), numbers) ||
        !WriteNumbers(HistoryFile(a.name + QLatin1Char('_') + stamp + QStringLiteral(".txt")), numbers)) {
        return refuse(QStringLiteral("服务器写文件失败,请稍后再试!"));
    }
    a.balance -= count;
    a.lastCharge = count;
    a.pending = true;
    // The name the client sees is type_stamp.txt, while the server's own files are account.txt and
    // account_stamp.txt.
    a.pendingName = type + QLatin1Char('_') + stamp + QStringLiteral(".txt");
    a.pendingCount = count;
    a.lastDetail = m_store.AddDetail(a.name, object, type, count, a.balance, now);
    m_store.Save();
    // Fields: file name, numbers delivered, units charged; they are equal here, unlike lastquery's
    // redelivery, which charges 0.
    return {reply({QStringLiteral("filename"), a.pendingName, QString::number(count), QString::number(count)})};
}

bool SimService::WriteNumbers(const QString &path, const QStringList &numbers) const {
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
    // intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text;
    // 13 bytes per number: 11 digits plus CRLF.
    text.reserve(numbers.size() * 13);
    for (const QString &n : numbers) {
        text += Gbk::encode(n);
        text += "\r\n";
    }
    file.write(text);
    return file.commit();
}

QStringList SimService::Query7(SimAccount &a, const QStringList &f) {
    // Segments are ';'-separated with empties skipped, so "1380000;;1390000;" is two segments.
    const QStringList segments = f.at(2).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    auto fail = [](const QString &why) { return QStringList{reply({"query7", "fail", why})}; };
    if (segments.isEmpty()) {
        return fail(QStringLiteral("请先选择号段!"));
    }
    if (segments.size() > 100) {
        return fail(QStringLiteral("一次最多检测100个号段!"));
    }
    QStringList numbers;
    for (const QString &s : segments) {
        // One malformed segment fails the whole request. Well-formed segments missing from the
        // table add no numbers.
        if (s.size() != 7 || !allDigits(s)) {
            return fail(QStringLiteral("号段格式不正确: ") + s);
        }
        if (m_bank.Find(s)) {
            numbers += m_bank.LiveNumbers(s);
        }
    }
    const QString object = segments.size() == 1
                               ? segments.first()
                               : QStringLiteral("%1等%2个号段").arg(segments.first()).arg(segments.size());
    // Capping before Deliver keeps the charge at MaxResult or less.
    return Deliver(a, numbers.mid(0, MaxResult), object, QStringLiteral("号段检测"), QStringLiteral("query7"));
}

QStringList SimService::QueryNumber(SimAccount &a, const QStringList &f) {
    const bool city = f.at(2) == QLatin1String("1");
    const QString &place = f.at(3);
    const QString &carrier = f.at(4);
    bool ok = false;
    const qint64 quantity = f.at(5).toLongLong(&ok);
    // The quantity must parse as a positive integer. Values above MaxResult are accepted and cut
    // down below.
    if (!ok || quantity <= 0) {
        return {reply({QStringLiteral("empty"), QStringLiteral("提取数量不正确!")})};
    }
    const QList<const SimSegment *> segments = m_bank.SegmentsOf(city, place, carrier);
    if (segments.isEmpty()) {
        return {reply({QStringLiteral("empty"), QStringLiteral("没有%1的%2号码!").arg(place, carrier)})};
    }
    QStringList numbers;
    const qsizetype wanted = qMin<qint64>(quantity, MaxResult);
    // m_turn rotates the starting segment between calls, so repeated extractions for one place
    // begin at different segments. For example, with 3 segments and m_turn 7, the start is 1 and
    // the order is 1, 2, 0.
    const qsizetype start = qsizetype(m_turn++ % quint32(segments.size()));
    for (qsizetype i = 0; i < segments.size() && numbers.size() < wanted; ++i) {
        numbers += m_bank.LiveNumbers(segments.at((start + i) % segments.size())->number);
    }
    // The last segment added can overshoot wanted, so the list is trimmed.
    numbers = numbers.mid(0, wanted);
    // The detail object records the requested quantity, not the delivered count.
    return Deliver(a, numbers, place + carrier + QString::number(quantity), QStringLiteral("运营商提取"), {});
}

QStringList SimService::QueryFirst(SimAccount &a, const QStringList &f) {
    const bool city = f.at(2) == QLatin1String("1");
    const QString &place = f.at(3);
    const QString &digits = f.at(4);
    auto fail = [](const QString &why) { return QStringList{reply({"queryfirst", "fail", why})}; };
    // The digits are checked before the place. As segments have seven digits, a prefix of up to
    // seven digits can match.
    if (digits.size() < 3 || digits.size() > 7 || !allDigits(digits)) {
        return fail(QStringLiteral("首数必须是3到7位数字!"));
    }
    if (!m_bank.HasPlace(city, place)) {
        return fail(QStringLiteral("没有该地区的号码: ") + place);
    }
    QStringList numbers;
    for (const SimSegment *s : m_bank.SegmentsOf(city, place, {})) {
        // The size test is made before adding a segment, so only the last segment added can
        // overshoot; mid trims it.
        if (s->number.startsWith(digits) && numbers.size() < MaxResult) {
            numbers += m_bank.LiveNumbers(s->number);
        }
    }
    return Deliver(a, numbers.mid(0, MaxResult), place + QStringLiteral("首数") + digits, QStringLiteral("首数提取"),
                   QStringLiteral("queryfirst"));
}

QStringList SimService::QueryLast(SimAccount &a, const QStringList &f) {
    const bool city = f.at(2) == QLatin1String("1");
    const QString &place = f.at(3);
    const QString &carrier = f.at(4);
    const QString &digits = f.at(5);
    // Only the endings that can match are looked at: the last four digits come from the
    // live set, longer trailing digits must also end the segment itself.
    const QString tail = digits.right(4);
    // For example, "123456" gives tail "3456", head "12", modulus 10000 and wanted 3456: one bit
    // per segment ending in "12". "7" gives head "", modulus 10 and k = 7, 17, ... 9997. Empty
    // digits give modulus 1 and test every k.
    const QString head = digits.chopped(tail.size());
    const int modulus = tail.isEmpty() ? 1 : int(std::pow(10, tail.size()));
    const int wanted = tail.isEmpty() ? 0 : tail.toInt();
    QStringList numbers;
    // Empty digits are allowed and match every live number.
    if (!allDigits(digits) && !digits.isEmpty()) {
        return {reply({QStringLiteral("empty"), QStringLiteral("尾数必须是数字!")})};
    }
    for (const SimSegment *s : m_bank.SegmentsOf(city, place, carrier)) {
        if (numbers.size() >= MaxResult) {
            break;
        }
        if (!s->number.endsWith(head)) {
            continue;
        }
        const QBitArray &live = m_bank.LiveSet(s->number);
        for (int k = wanted; k < 10000; k += modulus) {
            if (live.testBit(k)) {
                // k is zero-padded to four digits, so k = 7 appends "0007".
                numbers << s->number + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
            }
        }
    }
    return Deliver(a, numbers.mid(0, MaxResult), place + carrier + QStringLiteral("尾数") + digits,
                   QStringLiteral("尾数提取"), {});
}

// A count only: it goes through no Deliver, so nothing is charged and no file is written.
QStringList SimService::OkCnt(const QStringList &f) {
    qint64 count = 0;
    for (const SimSegment *s : m_bank.SegmentsOf(f.at(2) == QLatin1String("1"), f.at(3), f.at(4))) {
        count += NumberBank::LiveCount(s->number);
    }
    return {reply({QStringLiteral("okcnt"), QString::number(count)})};
}

QStringList SimService::FilterFile(SimAccount &a) {
    // The client uploads under its account name as code-page bytes; a UTF-8 name is
    // accepted as well.
    QByteArray content;
    bool found = false;
    // The name is first tried through QFile's file-name encoding. Then the raw GBK bytes of the
    // account name are opened through fopen, which bypasses that encoding.
    QFile utf8(FtpRoot() + QStringLiteral("/filter_") + a.name + QStringLiteral(".txt"));
    if (utf8.open(QIODevice::ReadOnly)) {
        content = utf8.readAll();
        found = true;
    } else {
        const QByteArray raw = QFile::encodeName(FtpRoot()) + "/filter_" + Gbk::encode(a.name) + ".txt";
        if (std::FILE *file = std::fopen(raw.constData(), "rb")) {
            char block[65536];
            size_t n = 0;
            while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
                content.append(block, qsizetype(n));
            }
            std::fclose(file);
            found = true;
        }
    }
    if (!found) {
        return {reply({QStringLiteral("filterfile"), QStringLiteral("fail"),
                       QStringLiteral("没有找到上传的号码文件,请重新上传!")})};
    }
    QStringList numbers;
    QSet<QString> seen;
    // Splitting on '\n' and trimming removes '\r', so both CRLF and LF files work. Numbers are
    // kept in file order, first occurrence only, and only when live, so duplicates and dead
    // numbers are not charged.
    for (const QByteArray &line : content.split('\n')) {
        const QString number = Gbk::decode(line.trimmed());
        if (m_bank.IsLive(number) && !seen.contains(number)) {
            seen.insert(number);
            numbers << number;
        }
    }
    return Deliver(a, numbers.mid(0, MaxResult), QStringLiteral("filter_") + a.name + QStringLiteral(".txt"),
                   QStringLiteral("文件检测"), QStringLiteral("filterfile"));
}

QStringList SimService::Refuse(SimAccount &a) {
    // A refund happens only while pending, so after "end" or a second refuse nothing changes. No
    // reply is sent either way.
    if (a.pending) {
        // The user declined the file: the charge goes back to the account.
        a.balance += a.lastCharge;
        m_store.RemoveDetail(a.lastDetail);
        a.lastCharge = 0;
        a.lastDetail = -1;
        a.pending = false;
        m_store.Save();
    }
    return {};
}

QStringList SimService::QueryAccount(SimAccount &a, const QStringList &f) {
    QStringList records;
    for (const SimAccount *sub : m_store.SubAccountsOf(a.name)) {
        // The filter is a substring match, and an empty filter lists every sub-account. Records
        // look like "a*10#b*0#", with a trailing '#'.
        if (sub->name.contains(f.at(2))) {
            records << sub->name + QLatin1Char('*') + QString::number(sub->balance);
        }
    }
    return {reply({QStringLiteral("queryaccount"), records.isEmpty() ? QString() : records.join('#') + '#'})};
}

// Unlike registry, no email check is made, and the creator becomes the parent.
QStringList SimService::CreateAccount(SimAccount &a, const QStringList &f) {
    const QString &name = f.at(2);
    auto fail = [](const QString &why) { return QStringList{reply({"createaccount", "fail", why})}; };
    if (name.isEmpty()) {
        return fail(QStringLiteral("子帐户名称不能为空!"));
    }
    if (!validName(name)) {
        return fail(QStringLiteral("用户名不能含有符号 ; # * \" ' @"));
    }
    if (m_store.Find(name)) {
        return fail(QStringLiteral("用户名已存在!"));
    }
    SimAccount sub;
    sub.name = name;
    sub.password = NewPassword();
    sub.mobile = f.at(3);
    sub.email = f.at(4);
    sub.parent = a.name;
    m_store.Add(sub);
    m_store.Save();
    Log(QStringLiteral("邮件至 %1: 子帐户 %2 的初始密码为 %3").arg(sub.email, name, sub.password));
    return {reply({QStringLiteral("createaccount"), QStringLiteral("ok")})};
}

QStringList SimService::ChargeAccount(SimAccount &a, const QStringList &f) {
    SimAccount *sub = m_store.Find(f.at(2));
    bool ok = false;
    const qint64 amount = f.at(3).toLongLong(&ok);
    // The reply knows only "ok": a top-up the service refuses goes unanswered.
    if (!sub || sub->parent != a.name || !ok || amount <= 0 || amount > a.balance) {
        Log(QStringLiteral("充值被拒绝: %1 -> %2 (%3)").arg(a.name, f.at(2), f.at(3)));
        return {};
    }
    const QDateTime now = Now();
    a.balance -= amount;
    sub->balance += amount;
    // Two details are written, one per side, each with that side's resulting balance. lastCharge
    // is not touched, so refuse cannot undo a top-up.
    m_store.AddDetail(a.name, sub->name, QStringLiteral("子帐户充值"), amount, a.balance, now);
    m_store.AddDetail(sub->name, a.name, QStringLiteral("充值入帐"), amount, sub->balance, now);
    m_store.Save();
    return {reply({QStringLiteral("chargeaccount"), QStringLiteral("ok"), QString::number(amount)})};
}

QStringList SimService::QueryDetail(SimAccount &a, const QStringList &f) {
    const QString &account = f.at(2);
    const SimAccount *target = m_store.Find(account);
    // The begin and end lines are always sent, with no detail lines when the target is neither the
    // caller nor its direct sub-account.
    QStringList replies{QStringLiteral("querydetailbegin;")};
    if (target && (target->name == a.name || target->parent == a.name)) {
        bool lowOk = false;
        bool highOk = false;
        const qint64 low = f.at(3).toLongLong(&lowOk);
        const qint64 high = f.at(4).toLongLong(&highOk);
        const QDate first = QDate::fromString(f.at(5), QStringLiteral("yyyy-MM-dd"));
        const QDate last = QDate::fromString(f.at(6), QStringLiteral("yyyy-MM-dd"));
        for (const SimDetail &d : m_store.Details()) {
            // Each bound applies only when it parses: amounts as integers, dates as yyyy-MM-dd,
            // both date ends inclusive. An unparsable bound is ignored, and matches come in store
            // order.
            if (d.account != account || (lowOk && d.amount < low) || (highOk && d.amount > high) ||
                (first.isValid() && d.time.date() < first) || (last.isValid() && d.time.date() > last)) {
                continue;
            }
            const QStringList values{d.account,
                                     d.object,
                                     d.type,
                                     QString::number(d.amount),
                                     QString::number(d.balance),
                                     SimStore::TimeText(d.time)};
            replies << reply({QStringLiteral("querydetail"), values.join(QLatin1Char('*'))});
        }
    }
    replies << QStringLiteral("querydetailend;");
    return replies;
}

// Delivers the first two segments of the first province as ordinary charged checks, so the
// account's balance drops. Returns silently for an unknown account, an empty table or a province
// with fewer segments.
void SimService::AddDemoHistory(const QString &account) {
    SimAccount *a = m_store.Find(account);
    if (!a || m_bank.size() == 0) {
        return;
    }
    // Two earlier segment checks, yesterday and an hour ago; their files stay downloadable.
    const QStringList provinces = m_bank.Provinces();
    if (provinces.isEmpty()) {
        return;
    }
    const QList<const SimSegment *> segments = m_bank.SegmentsOf(false, provinces.first(), {});
    const QDateTime now = Now();
    const QDateTime times[] = {now.addDays(-1), now.addSecs(-3600)};
    const auto saved = Now;
    for (int i = 0; i < 2 && i < segments.size(); ++i) {
        const QDateTime when = times[i];
        // Swapping Now gives each Deliver its own past timestamp, so the two history files get
        // distinct names; the original is restored after the loop.
        Now = [when] { return when; };
        const QString &segment = segments.at(i)->number;
        Deliver(*a, m_bank.LiveNumbers(segment), segment, QStringLiteral("号段检测"), QStringLiteral("query7"));
    }
    Now = saved;
    // Clears pending so the last demo delivery is not offered as an unfinished result.
    a->pending = false;
    m_store.Save();
}
