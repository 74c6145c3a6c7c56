/*
 * Runs the simulator program as a child process on system-chosen ports and tests it three ways:
 * raw socket exchanges, a full ServiceLink session ending in an HTTP download of a result file,
 * and direct calls to SimService. initTestCase must run first: it reads the child's output until
 * "ready" and fills m_ports from its "name=value" lines, and cleanupTestCase terminates the child.
 * conversation builds its own SimStore, NumberBank and SimService in a temporary folder with a
 * fixed clock, replays a table of commands against expected replies, then reloads the store to
 * check what persisted.
 */
#include "common/gbk.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "sim_service.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The local service host, started as the demo starts it, answering a real client link.
class TestSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void answersKeepAliveAndLogin();
    void resultReachesTheClientOverHttp();
    void conversation();

private:
    QTemporaryDir m_data;
    QProcess m_sim;
    QHash<QString, quint16> m_ports;
};

void TestSimulator::initTestCase() {
    QVERIFY(m_data.isValid());
    m_sim.setProgram(QStringLiteral(ND_SIM_PROGRAM));
    // Port 0 lets the system choose each port; the child reports the chosen ones on its output.
    m_sim.setArguments({"--port", "0", "--balance-port", "0", "--http-port", "0", "--data", m_data.path(), "--quiet"});
    m_sim.start();
    QVERIFY(m_sim.waitForStarted());
    QByteArray out;
    // Output may arrive in several reads, so it accumulates until the ready line. A 10 s silence
    // fails the test, with the output so far as the message.
    while (!out.contains("\nready\n")) {
        QVERIFY2(m_sim.waitForReadyRead(10000), out.constData());
        out += m_sim.readAllStandardOutput();
    }
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Keeps lines with '=' that do not end in "port", e.g. "service-port=41000" stores 41000
        // under "service-port".
        if (line.endsWith("port") || eq < 0) {
            continue;
        }
        m_ports.insert(QString::fromLatin1(line.left(eq)), quint16(line.mid(eq + 1).toUInt()));
    }
    QVERIFY(out.contains("demo account: demo / 123456"));
    // A zero value means a port line was missing or unparsable.
    QVERIFY(m_ports.value("service-port") && m_ports.value("balance-port") && m_ports.value("http-port"));
}

void TestSimulator::cleanupTestCase() {
    m_sim.terminate();
    m_sim.waitForFinished();
}

void TestSimulator::answersKeepAliveAndLogin() {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_ports.value("service-port"));
    QVERIFY(socket.waitForConnected());
    auto ask = [&](const QString &command) {
        socket.write(Gbk::encode(command));
        // Returns an empty string when no answer comes within 5 s, so a comparison fails instead
        // of hanging.
        return socket.waitForReadyRead(5000) ? Gbk::decode(socket.readAll()) : QString();
    };
    QCOMPARE(ask(QStringLiteral("#")), QStringLiteral("#"));
    // An unknown word costs only itself: what follows it is still read and answered.
    QCOMPARE(ask(QStringLiteral("bogus,x,#")), QStringLiteral("#"));
    const QStringList ok = Cmd::SplitReply(ask(Cmd::Login("demo", "123456", "2.02")));
    QCOMPARE(ok.mid(0, 4), (QStringList{"login", "ok", "demo", "123456"}));
    QCOMPARE(ok.size(), 11);
    // Field 4 of the login reply is the balance, read as an integer.
    QVERIFY(Cmd::IntField(ok, 4) > 0);
    QCOMPARE(ok.at(7), QStringLiteral("1"));
    QCOMPARE(Cmd::SplitReply(ask(Cmd::Login("demo", "wrong", "2.02"))).mid(0, 2), (QStringList{"login", "fail"}));
}

void TestSimulator::resultReachesTheClientOverHttp() {
    MainContext ctx;
    ctx.ServicePort = m_ports.value("service-port");
    ctx.BalancePort = m_ports.value("balance-port");
    // A link with no window, on this test's own context.
    ServiceLink link(ctx);
    QSignalSpy upToDate(&link, &ServiceLink::upToDate);
    QList<QStringList> replies;
    for (const char *word : {"login", "filename"}) {
        link.On(QLatin1String(word), [&](const QStringList &f) { replies << f; });
    }
    link.Start();
    // One upToDate signal means the version exchange finished.
    QTRY_COMPARE(upToDate.count(), 1);

    link.Send(Cmd::Login("demo", "123456", ctx.ProtocolVersion));
    QTRY_COMPARE(replies.size(), 1);
    // The balance channel polls with these credentials, taken from fields 2 and 3 of the login
    // reply.
    ctx.session.UserName = replies.at(0).at(2);
    ctx.session.UserPassword = replies.at(0).at(3);
    const qint32 balance = Cmd::IntField(replies.at(0), 4);
    link.OpenBalanceChannel();
    QTRY_COMPARE(link.ClientSocket2->state(), QAbstractSocket::ConnectedState);
    link.PollBalance();
    QTRY_COMPARE(ctx.session.Balance(), balance);

    // A segment check arrives as its own "filename" message; the file holds that many numbers
    // of the segments asked for, and the balance poll shows the charge.
    link.Send(Cmd::Query7(ctx.session.UserName, ctx.session.UserPassword, {"1380100", "1392000"}));
    QTRY_COMPARE(replies.size(), 2);
    QCOMPARE(replies.at(1).at(0), QStringLiteral("filename"));
    // Fields 2 and 3 of the filename reply are both the number count here.
    const qint32 count = Cmd::IntField(replies.at(1), 2);
    QCOMPARE(Cmd::IntField(replies.at(1), 3), count);

    QNetworkAccessManager http;
    QNetworkReply *reply = http.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/Zunta/demo.txt").arg(m_ports.value("http-port")))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    const QList<QByteArray> lines = reply->readAll().split('\n');
    // Splitting on '\n' leaves an empty piece after the last line, hence the minus 1.
    QCOMPARE(lines.size() - 1, count);
    for (const QByteArray &line : lines.mid(0, count)) {
        QVERIFY2(line.startsWith("1380100") || line.startsWith("1392000"), line.constData());
        // Each line is 11 characters and '\r', starting with one of the two segments asked for.
        QVERIFY(line.endsWith('\r') && line.size() == 12);
    }
    reply->deleteLater();

    link.PollBalance();
    // The poll shows the balance lowered by one for each number in the result file.
    QTRY_COMPARE(ctx.session.Balance(), balance - count);
    link.Send(Cmd::End(ctx.session.UserName, ctx.session.UserPassword));
    link.CloseConnections();
}

// The service's answers, command after command, on one account's state.
void TestSimulator::conversation() {
    QTemporaryDir data;
    SimStore store;
    QString error;
    QVERIFY(store.Load(data.filePath("accounts.json"), &error));
    QVERIFY(store.CreateDemo("demo", "123456"));
    NumberBank bank;
    bank.SetRows(NumberBank::BuiltInRows());
    SimService service(store, bank, data.path());
    QVERIFY(service.PrepareFolders(&error));
    // A fixed clock makes the result and history file names predictable in the expected replies.
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 5, 7));
    service.Now = [now] { return now; };

    const QString n1 = QString::number(NumberBank::LiveCount("1380100"));
    qint64 beijingMobile = 0;
    // The okcnt step expects the sum of live counts over these segments.
    for (const SimSegment *s : bank.SegmentsOf(true, "北京", "移动")) {
        beijingMobile += NumberBank::LiveCount(s->number);
    }
    QStringList live = bank.LiveNumbers("1392000").mid(0, 2);
    const QByteArray upload = (live.at(0) + "\r\n" + live.at(0) + "\n 13920009999x\r\n\r\n" + live.at(1)).toLatin1();
    // The login balance minus the 300 charged to demo01.
    const qint64 after = 5000000 - 300;

    // Each step pairs a command with the replies it must give; an empty list means no answer.
    const struct {
        const char *command;
        QStringList replies;
    } steps[] = {
        {"login,demo,123456,2.02,", {"login;ok;demo;123456;5000000;2;88;1;13800138000;demo@163.com;0"}},
        {"login,demo,bad,2.02,", {"login;fail;用户名或密码错误!"}},
        {"registry,新用户,139,a@qq.com,demo,", {"registry;ok;新用户"}},
        {"registry,新用户,139,a@qq.com,,", {"registry;fail;用户名已存在!"}},
        {"registry,a#b,139,a@qq.com,,", {"registry;fail;用户名不能含有符号 ; # * \" ' @"}},
        {"forget,nobody,", {"forget;fail;用户名不存在!"}},
        {"queryaccount,demo,123456,,", {"queryaccount;demo01*20000#demo02*5000#新用户*100#"}},
        {"queryaccount,demo,123456,02,", {"queryaccount;demo02*5000#"}},
        {"chargeaccount,demo,123456,demo01,300,", {"chargeaccount;ok;300"}},
        // Replies without a failure form: a refused command goes unanswered.
        {"chargeaccount,demo,123456,nobody,1,", {}},
        {"chargeaccount,demo,123456,demo01,0,", {}},
        {"publish,demo01,123456,", {}},
        {"zero,demo,wrong,", {}},
        {"queryaccount,demo,wrong,,", {}},
        {"createaccount,demo,wrong,x,1,a@b,", {"createaccount;fail;用户名或密码错误!"}},
        {"querynumber,demo,wrong,0,北京,移动,5,", {"empty;用户名或密码错误!"}},
        {"query7,demo,123456,1380100,", {"filename;号段检测_20261212090507.txt;" + n1 + ";" + n1}},
        {"lastquery,demo,123456,", {"filename;号段检测_20261212090507.txt;" + n1 + ";0"}},
        {"refuse,demo,123456,", {}},
        {"lastquery,demo,123456,", {"empty;"}},
        {"query7,demo,123456,1380100;12345,", {"query7;fail;号段格式不正确: 12345"}},
        {"queryfirst,demo,123456,0,北京,13,", {"queryfirst;fail;首数必须是3到7位数字!"}},
        {"okcnt,demo,123456,1,北京,移动,", {"okcnt;" + QString::number(beijingMobile)}},
        {"filterfile,demo,123456,", {"filterfile;fail;没有找到上传的号码文件,请重新上传!"}},
        {"upload", {}},
        {"filterfile,demo,123456,", {"filename;文件检测_20261212090507.txt;2;2"}},
        {"end,demo,123456,", {}},
        {"querydetail,demo,123456,demo01,,,2026-12-12,,",
         {"querydetailbegin;", "querydetail;demo01*demo*充值入帐*300*20300*2026-12-12 9:05:07", "querydetailend;"}},
        {"querydetail,demo,123456,demo01,,,2026-12-13,,", {"querydetailbegin;", "querydetailend;"}},
        {"querydetail,demo01,123456,demo,,,,,", {"querydetailbegin;", "querydetailend;"}},
        {"changepassword,demo,wrong,x,", {}},
        {"changepassword,demo,123456,654321,", {"changepassword;ok"}},
        {"zero,demo,654321,", {"zero;ok"}},
        {"querydetail,demo,654321,demo,,,,,", {"querydetailbegin;", "querydetailend;"}},
    };
    for (const auto &step : steps) {
        const QString command = QString::fromUtf8(step.command);
        // A pseudo step: it writes the upload into the FTP root instead of calling Handle.
        if (command == QLatin1String("upload")) {
            QFile file(service.FtpRoot() + "/filter_demo.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(upload);
            continue;
        }
        // Splitting on ',' and dropping the word and the trailing empty field, so
        // "zero,demo,654321," gives word zero and fields demo and 654321.
        QStringList fields = command.split(QLatin1Char(','));
        const QString word = fields.takeFirst();
        fields.removeLast();
        // Each command must carry exactly the number of fields SimService expects for its word.
        QCOMPARE(fields.size(), SimService::Arity(word));
        QCOMPARE(service.Handle(word, fields), step.replies);
    }
    // After changepassword the old password is refused.
    QCOMPARE(service.Money("demo", "123456"), QStringLiteral("error;用户名或密码错误!"));
    // Expects the balance after the top-up minus 2, read with the new password.
    QCOMPARE(service.Money("demo", "654321"), QStringLiteral("money;%1").arg(after - 2));

    // The last result file holds the file check's two live numbers, once each.
    QFile result(service.ResultFile("demo"));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), (live.at(0) + "\r\n" + live.at(1) + "\r\n").toLatin1());
    QVERIFY(QFile::exists(service.HistoryFile("demo_20261212090507.txt")));

    // The state survives a restart of the host.
    SimStore reread;
    // A fresh store reading the same file must hold the balance and the parent link written by the
    // conversation.
    QVERIFY(reread.Load(data.filePath("accounts.json"), &error));
    QCOMPARE(reread.Find("demo")->balance, after - 2);
    QCOMPARE(reread.Find("新用户")->parent, QStringLiteral("demo"));
}

QTEST_MAIN(TestSimulator)
#include "test_simulator.moc"
