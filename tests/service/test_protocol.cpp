#include "service/protocol.h"

#include <QtTest>

#include <functional>

using Builder = std::function<QString()>;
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
};

void TestProtocol::commands_data() {
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("expected");
    const QString u = QStringLiteral("张三 A");
    const QString p = QStringLiteral("pw");
    auto row = [](const char *name, Builder b, const QString &e) { QTest::newRow(name) << b << e; };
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
    row(
        "querydetail opening", [=] { return Cmd::QueryDetail(u, p, u, {}, {}, "2026-12-12", {}); },
        QStringLiteral("querydetail,张三 A,pw,张三 A,,,2026-12-12,,"));
    row(
        "querydetail filtered", [=] { return Cmd::QueryDetail(u, p, "sub", "1", "99", "2026-01-01", "2026-02-01"); },
        QStringLiteral("querydetail,张三 A,pw,sub,1,99,2026-01-01,2026-02-01,"));
    row(
        "zero", [=] { return Cmd::Zero(u, p); }, QStringLiteral("zero,张三 A,pw,"));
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
    QTest::newRow("trailing line break trimmed") << "advert;1;\r\n" << QStringList{"advert", "1", ""};
    QTest::newRow("inner pieces untrimmed") << " okcnt; 12 ;" << QStringList{"okcnt", " 12 ", ""};
    QTest::newRow("two replies in one text") << "zero;ok\r\nsetparam;ok" << QStringList{"zero", "ok\r\nsetparam", "ok"};
    QTest::newRow("keep-alive answer") << "#" << QStringList{"#"};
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
    QTest::newRow("two records, trailing separator skipped") << "a1*100#b2*200#" << QStringList{"a1=100", "b2=200"};
    QTest::newRow("blank inside a name splits the record")
        << "li si*50#wang*7" << QStringList{"li=", "si=50", "wang=7"};
    QTest::newRow("blanks before items skipped") << "  a*1#   b*2" << QStringList{"a=1", "b=2"};
    QTest::newRow("quoted at both levels keeps blank and separator")
        << "\"\"\"x y\"\"*5\"#\"q#t*6\"" << QStringList{"x y=5", "q#t=6"};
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
    QTest::newRow("integer") << "money;1234" << 1 << true << 1234;
    QTest::newRow("negative") << "money;-5" << 1 << true << -5;
    QTest::newRow("missing field") << "money" << 1 << false << 0;
    QTest::newRow("letters") << "money;12a" << 1 << false << 0;
    QTest::newRow("empty") << "chargeaccount;ok;" << 2 << false << 0;
    QTest::newRow("blank inside") << "money; 12" << 1 << false << 0;
    QTest::newRow("beyond 32 bits") << "money;2147483648" << 1 << false << 0;
    QTest::newRow("largest") << "money;2147483647" << 1 << true << 2147483647;
}

void TestProtocol::fieldReaders() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const QStringList fields = Cmd::SplitReply(text);
    if (valid) {
        QCOMPARE(Cmd::IntField(fields, index), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(Cmd::MalformedReply, Cmd::IntField(fields, index));
    }
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
