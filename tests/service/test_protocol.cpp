/*
 * Checks the protocol helpers on their own, with no window or socket. It covers how commands are
 * built, how replies split into fields, how sub-account and detail lists are parsed, how integer
 * and balance fields are read with Chinese error texts, how a session's balance is charged, how
 * one received message is cut into replies, and how passwords are masked in trace text. Most slots
 * are data-driven: each `_data` slot declares columns and rows, and Qt Test runs the matching slot
 * once per row, reading the values back with QFETCH.
 */
#include "service/protocol.h"
#include "service/reply_framing.h"
#include "session/session.h"

#include <QtTest>

#include <limits>

#include <functional>

using Builder = std::function<QString()>;
// Lets a std::function serve as a Qt Test column type. Without it `addColumn<Builder>` and
// `QFETCH(Builder, ...)` do not compile. Each row wraps its command call in a lambda, so rows with
// different argument lists fit one column.
Q_DECLARE_METATYPE(Builder)

class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void replyFields_data();
    void replyFields();
    void subAccounts_data();
    void subAccounts();
    void detailRecord();
    void fieldReaders_data();
    void fieldReaders();
    void balanceReaders_data();
    void balanceReaders();
    void chargeThatWouldOverflow();
    void replyCuts_data();
    void replyCuts();
    void traceText_data();
    void traceText();
};

void TestProtocol::commands_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("expected");
    // The name holds Chinese characters and a blank, and the expected texts show both pass into
    // the command unchanged, with no quoting or escaping.
    const QString u = QStringLiteral("张三 A");
    const QString p = QStringLiteral("pw");
    auto row = [](const char *name, Builder b, const QString &e) { QTest::newRow(name) << b << e; };
    // Every command is its word followed by each argument, each with a comma after it, so the text
    // always ends in a comma. Empty arguments leave adjacent commas: Login with two empty strings
    // gives "login,,,2.02,".
    row(
        "advert", [] { return Cmd::Advert(QStringLiteral("2.02")); }, QStringLiteral("advert,2.02,"));
    row(
        "login", [] { return Cmd::Login(QString(), QString(), QStringLiteral("2.02")); },
        QStringLiteral("login,,,2.02,"));
    row(
        "registry", [] { return Cmd::Registry("u", "139", "a@163.com", QString()); },
        QStringLiteral("registry,u,139,a@163.com,,"));
    row(
        "forget", [] { return Cmd::Forget("u"); }, QStringLiteral("forget,u,"));
    row(
        "setparam", [=] { return Cmd::SetParam(u, p, "139", "a@qq.com"); },
        QStringLiteral("setparam,张三 A,pw,139,a@qq.com,"));
    row(
        "lastquery", [=] { return Cmd::LastQuery(u, p); }, QStringLiteral("lastquery,张三 A,pw,"));
    row(
        "query7 joins segments with semicolons",
        [=] {
            // The segment list is joined with ';' so it still fills a single comma-separated
            // field.
            return Cmd::Query7(u, p, {"1380000", "1390001"});
        },
        QStringLiteral("query7,张三 A,pw,1380000;1390001,"));
    row(
        "querynumber city", [=] { return Cmd::QueryNumber(u, p, Cmd::LevelFlag(true), "广州", "移动", "500"); },
        QStringLiteral("querynumber,张三 A,pw,1,广州,移动,500,"));
    row(
        "queryfirst province", [=] { return Cmd::QueryFirst(u, p, Cmd::LevelFlag(false), "广东", "139"); },
        QStringLiteral("queryfirst,张三 A,pw,0,广东,139,"));
    row(
        "querylast empty digits", [=] { return Cmd::QueryLast(u, p, "1", "广州", "电信", QString()); },
        QStringLiteral("querylast,张三 A,pw,1,广州,电信,,"));
    row(
        "okcnt", [=] { return Cmd::OkCnt(u, p, "0", "北京", "联通"); }, QStringLiteral("okcnt,张三 A,pw,0,北京,联通,"));
    row(
        "filterfile", [=] { return Cmd::FilterFile(u, p); }, QStringLiteral("filterfile,张三 A,pw,"));
    row(
        "refuse", [=] { return Cmd::Refuse(u, p); }, QStringLiteral("refuse,张三 A,pw,"));
    row(
        "end", [=] { return Cmd::End(u, p); }, QStringLiteral("end,张三 A,pw,"));
    row(
        "publish", [=] { return Cmd::Publish(u, p); }, QStringLiteral("publish,张三 A,pw,"));
    row(
        "queryaccount all", [=] { return Cmd::QueryAccount(u, p, QString()); },
        QStringLiteral("queryaccount,张三 A,pw,,"));
    row(
        "createaccount", [=] { return Cmd::CreateAccount(u, p, "sub", "139", "s@126.com"); },
        QStringLiteral("createaccount,张三 A,pw,sub,139,s@126.com,"));
    row(
        "chargeaccount", [=] { return Cmd::ChargeAccount(u, p, "sub", "300"); },
        QStringLiteral("chargeaccount,张三 A,pw,sub,300,"));
    row(
        "changepassword", [=] { return Cmd::ChangePassword(u, "old", "new"); },
        QStringLiteral("changepassword,张三 A,old,new,"));
    // Empty filter arguments still take their places, so the date stays the sixth argument.
    row(
        "querydetail opening", [=] { return Cmd::QueryDetail(u, p, u, {}, {}, "2026-12-12", {}); },
        QStringLiteral("querydetail,张三 A,pw,张三 A,,,2026-12-12,,"));
    row(
        "querydetail filtered", [=] { return Cmd::QueryDetail(u, p, "sub", "1", "99", "2026-01-01", "2026-02-01"); },
        QStringLiteral("querydetail,张三 A,pw,sub,1,99,2026-01-01,2026-02-01,"));
    row(
        "zero", [=] { return Cmd::Zero(u, p); }, QStringLiteral("zero,张三 A,pw,"));
    // The keep-alive is the lone exception to the trailing comma: it is just "#".
    row(
        "keep-alive has no comma", [] { return Cmd::KeepAlive(); }, QStringLiteral("#"));
    row(
        "money", [=] { return Cmd::Money(u, p); }, QStringLiteral("money,张三 A,pw,"));
}

void TestProtocol::commands() {
    QFETCH(Builder, build);
    QFETCH(QString, expected);
    QCOMPARE(build(), expected);
}

void TestProtocol::replyFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "login;fail;密码错误" << QStringList{"login", "fail", "密码错误"};
    // Only the ends of the whole text are trimmed, so the empty field after the last ';' survives.
    // In the next row the leading blank of " okcnt" goes, while " 12 " keeps its blanks.
    QTest::newRow("trailing line break trimmed") << "advert;1;\r\n" << QStringList{"advert", "1", ""};
    QTest::newRow("inner pieces untrimmed") << " okcnt; 12 ;" << QStringList{"okcnt", " 12 ", ""};
    // A line break is not a separator, so two glued replies give a middle field "ok\r\nsetparam".
    // Cutting a message first is the job of SplitMessage, tested in replyCuts.
    QTest::newRow("two replies in one text") << "zero;ok\r\nsetparam;ok" << QStringList{"zero", "ok\r\nsetparam", "ok"};
    QTest::newRow("keep-alive answer") << "#" << QStringList{"#"};
    // Empty text yields one empty field, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""};
}

void TestProtocol::replyFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(Cmd::SplitReply(text), fields);
}

void TestProtocol::subAccounts_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected"); // name=balance per record
    // Records are separated by '#', and each record's name and balance by '*'. The rows show that
    // an unquoted blank or control character also ends an item, so "li si" becomes two records.
    QTest::newRow("two records, trailing separator skipped") << "a1*100#b2*200#" << QStringList{"a1=100", "b2=200"};
    QTest::newRow("blank inside a name splits the record")
        << "li si*50#wang*7" << QStringList{"li=", "si=50", "wang=7"};
    QTest::newRow("blanks before items skipped") << "  a*1#   b*2" << QStringList{"a=1", "b=2"};
    // Quotes nest: the doubled quotes inside the outer quoted record stand for quote characters,
    // which then quote the item "x y". At both levels the blank and '#' are kept.
    QTest::newRow("quoted at both levels keeps blank and separator")
        << "\"\"\"x y\"\"*5\"#\"q#t*6\"" << QStringList{"x y=5", "q#t=6"};
    // Here the quotes do not shield the blank, and the text splits into a record "a" with balance
    // "b" and a record with an empty name and balance "5".
    QTest::newRow("quote covers a whole item only") << "\"a b\"*5" << QStringList{"a=b", "=5"};
    QTest::newRow("empty records skipped") << "#a*1##b*2#" << QStringList{"a=1", "b=2"};
    QTest::newRow("record without balance") << "solo#" << QStringList{"solo="};
    QTest::newRow("Chinese names") << "张三*10#李四*0" << QStringList{"张三=10", "李四=0"};
    QTest::newRow("nothing") << "" << QStringList{};
    QTest::newRow("control character ends an item") << "a\tb*3" << QStringList{"a=", "b=3"};
}

void TestProtocol::subAccounts() {
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const Cmd::SubAccount &a : Cmd::ParseSubAccounts(field)) {
        got << a.name + QLatin1Char('=') + a.balance;
    }
    QCOMPARE(got, expected);
}

void TestProtocol::detailRecord() {
    // A detail record is split on '*' into exactly six fields. Extra fields are dropped, as the
    // next line checks, and fewer than six throws MalformedReply.
    QCOMPARE(Cmd::SplitDetailRecord(QStringLiteral("demo*号段检测*query7*500*99500*2011-1-12 1:20:01")),
             (QStringList{"demo", "号段检测", "query7", "500", "99500", "2011-1-12 1:20:01"}));
    QCOMPARE(Cmd::SplitDetailRecord(QStringLiteral("a*b*c*1*2*t*extra")).size(), 6);
    QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::SplitDetailRecord(QStringLiteral("a*b*c*1*2")));
}

void TestProtocol::fieldReaders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error"); // the report of a malformed value: Chinese, never English
    // IntField reads a 32-bit integer with no blanks and no sign of letters. Anything else, or a
    // missing field, throws MalformedReply carrying the listed message.
    QTest::newRow("integer") << "money;1234" << 1 << true << 1234 << QString();
    QTest::newRow("negative") << "money;-5" << 1 << true << -5 << QString();
    QTest::newRow("missing field") << "money" << 1 << false << 0 << QStringLiteral("应答\"money\"缺少第1个字段");
    QTest::newRow("letters") << "money;12a" << 1 << false << 0 << QStringLiteral("\"12a\" 不是有效的整数");
    QTest::newRow("empty") << "chargeaccount;ok;" << 2 << false << 0 << QStringLiteral("\"\" 不是有效的整数");
    QTest::newRow("blank inside") << "money; 12" << 1 << false << 0 << QStringLiteral("\" 12\" 不是有效的整数");
    // 2147483648 is one past the 32-bit maximum, so it is rejected, while the next row's
    // 2147483647 is accepted.
    QTest::newRow("beyond 32 bits") << "money;2147483648" << 1 << false << 0
                                    << QStringLiteral("\"2147483648\" 不是有效的整数");
    QTest::newRow("largest") << "money;2147483647" << 1 << true << 2147483647 << QString();
}

void TestProtocol::fieldReaders() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QFETCH(QString, error);
    const QStringList fields = Cmd::SplitReply(text);
    if (valid) {
        QCOMPARE(Cmd::IntField(fields, index), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::IntField(fields, index));
        // The call is repeated to reach the exception object. The macro above only checks the
        // exception's type, not its message.
        try {
            Cmd::IntField(fields, index);
        } catch (const Cmd::MalformedReply &e) {
            QCOMPARE(e.message(), error);
        }
    }
}

// Balances are read in 64 bits: what the service sends is what the status line shows.
void TestProtocol::balanceReaders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    // 4299967296 does not fit in 32 bits, yet Int64Field returns it intact.
    QTest::newRow("beyond 32 bits") << "money;4299967296" << true << qint64(4299967296);
    QTest::newRow("negative") << "money;-2147483649" << true << qint64(-2147483649);
    QTest::newRow("largest") << "money;9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "money;-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    // One past the qint64 maximum is refused rather than wrapped.
    QTest::newRow("beyond 64 bits") << "money;9223372036854775808" << false << qint64(0);
    QTest::newRow("letters") << "money;x" << false << qint64(0);
}

void TestProtocol::balanceReaders() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const QStringList fields = Cmd::SplitReply(text);
    if (valid) {
        QCOMPARE(Cmd::Int64Field(fields, 1), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::Int64Field(fields, 1));
    }
    // The login reply's balance follows the same rule.
    const QStringList login = Cmd::SplitReply(QStringLiteral("login;ok;bob;pw;%1;;0;0;139;;0").arg(fields.value(1)));
    if (valid) {
        QCOMPARE(Cmd::ParseLoginOk(login).balance, value);
    } else {
        QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::ParseLoginOk(login));
    }
}

// A charge whose result leaves the 64-bit range is refused and leaves the balance alone.
void TestProtocol::chargeThatWouldOverflow() {
    Session session;
    QStringList shown;
    // Every accepted change, whether from SetBalance or from Charge, emits the new balance as
    // decimal text. The expected list therefore shows which steps changed it.
    QObject::connect(&session, &Session::balanceChanged, &session, [&](const QString &s) { shown << s; });
    session.SetBalance(std::numeric_limits<qint64>::min() + 5);
    // Charge subtracts the amount: min+5 minus 6 would fall below the range, so it throws and
    // emits nothing.
    QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::Charge(session, 6));
    QCOMPARE(session.Balance(), std::numeric_limits<qint64>::min() + 5);
    session.SetBalance(std::numeric_limits<qint64>::max() - 1);
    // max−1 minus −2 would exceed the maximum and is refused. The next line's −1 reaches exactly
    // 9223372036854775807.
    QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::Charge(session, -2));
    Cmd::Charge(session, -1);
    session.SetBalance(100);
    // 100 minus −2147483648 gives 2147483748, the last entry below.
    Cmd::Charge(session, -2147483648LL); // a negative charge the service sent: shown as it adds up
    QCOMPARE(shown,
             (QStringList{"-9223372036854775803", "9223372036854775806", "9223372036854775807", "100", "2147483748"}));
}

// Where one message is cut into replies. Each row gives the pieces (joined they are the
// message, checked for every row).
void TestProtocol::replyCuts_data() {
    QTest::addColumn<bool>("balance");
    QTest::addColumn<QStringList>("pieces");
    // The flag picks the channel. The balance channel only knows "money" replies, while the
    // service channel has its own table of reply words.
    auto service = [](const char *name, const QStringList &pieces) { QTest::newRow(name) << false << pieces; };
    auto balance = [](const char *name, const QStringList &pieces) { QTest::newRow(name) << true << pieces; };
    // On the balance channel each new "money;" starts a reply, and junk values still cut.
    // "money;exit;1" stays whole because no further "money;" follows.
    balance("money + money", {"money;4671762", "money;4671700"});
    balance("balance then exit", {"money;5\r\n", "money;exit"});
    balance("junk between balances", {"money;x", "money;", "money;7"});
    balance("exit with a further field stays one", {"money;exit;1"});
    // On the service channel a cut falls where a known reply word and its ';' begin. A trailing
    // line break stays with the reply before it, and a run of '#' forms its own piece.
    service("okcnt + okcnt", {"okcnt;1", "okcnt;2"});
    service("chargeaccount + queryaccount", {"chargeaccount;ok;100", "queryaccount;a*1#b*2"});
    service("queryaccount + queryaccount", {"queryaccount;a*1#b*2#", "queryaccount;c*3"});
    service("filename + empty", {"filename;x.txt;10;5", "empty;"});
    service("forget ok + forget fail", {"forget;ok", "forget;fail;没有这个用户"});
    service("message ending in a reply word", {"login;fail;bad zero", "zero;ok"});
    service("begin, record, end", {"querydetailbegin;", "querydetail;a*b*c*1*2*2024-1-2 3:04:05", "querydetailend;"});
    service("line ends stay with their reply", {"okcnt;5\r\n", "okcnt;6\r\n"});
    service("login + close", {"login;ok;bob;pw;100;;12;0;138;b@qq.com;0", "close;"});
    service("complete reply + number", {"okcnt;5", "number;1;2"});
    service("four keep-alive answers are one run", {"####"});
    service("keep-alive + reply", {"#", "login;fail;x"});
    service("keep-alives around a number", {"##", "okcnt;5", "#"});
    service("keep-alive after a fixed word", {"zero;ok", "#", "setparam;ok"});
    service("keep-alive after a reply without fields", {"close;", "#"});
    service("keep-alive after a bare word", {"querydetailend", "#"});
    // Not cut: the boundary is not known.
    service("# after a list is part of it", {"queryaccount;a*1#"});
    service("# after a message is part of it", {"empty;x#"});
    service("unknown word", {"echo;ok;echo;fail"});
    // A "number" reply takes the rest of the message, so a reply word after it does not cut.
    service("number takes everything", {"number;1;2okcnt;5"});
    service("reply word inside a shorter reply", {"filename;zero;10;5"});
    service("other letter case", {"okcnt;1Okcnt;2"});
    service("variant not in the table", {"zero;failzero;ok"});
    service("more fields, no word", {"advert;1;;extra"});
    service("word without ';'", {"okcnt;5close"});
}

void TestProtocol::replyCuts() {
    QFETCH(bool, balance);
    QFETCH(QStringList, pieces);
    const QString message = pieces.join(QString());
    const QStringList cut =
        Cmd::SplitMessage(message, balance ? Cmd::ReplyChannel::Balance : Cmd::ReplyChannel::Service);
    QCOMPARE(cut, pieces);
    QCOMPARE(cut.join(QString()), message);
}

void TestProtocol::traceText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");
    // TraceText replaces the fourth field of a successful login reply with six asterisks, whatever
    // the password's length, even when it is empty. Leading blanks and the line break stay as they
    // were.
    QTest::newRow("login ok") << "login;ok;bob;s3cret;100;;12;0;138;b@qq.com;0"
                              << "login;ok;bob;******;100;;12;0;138;b@qq.com;0";
    QTest::newRow("password last, line break kept") << "login;ok;bob;s3cret\r\n"
                                                    << "login;ok;bob;******\r\n";
    QTest::newRow("empty password") << "login;ok;bob;;100"
                                    << "login;ok;bob;******;100";
    QTest::newRow("leading blanks") << " login;ok;bob;pw;1"
                                    << " login;ok;bob;******;1";
    // Only "login;ok" replies are masked. A failed login or another reply with a password passes
    // unchanged.
    QTest::newRow("login fail untouched") << "login;fail;密码错误"
                                          << "login;fail;密码错误";
    QTest::newRow("other reply untouched") << "setparam;ok;bob;pw"
                                           << "setparam;ok;bob;pw";
}

void TestProtocol::traceText() {
    QFETCH(QString, reply);
    QFETCH(QString, shown);
    QCOMPARE(Cmd::TraceText(reply), shown);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
