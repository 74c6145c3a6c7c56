#include "common/gbk.h"
#include "scripted_prompter.h"
#include "service/install_service.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_window.h"
#include "widgets/skin.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The main window with the service subsystem installed as the program installs it, and
// short timers. The frame paints what the session and the link tell it.
struct Client {
    std::unique_ptr<TFrmMain> frame;
    MainContext *context = nullptr;
    QLabel *Label24 = nullptr;
    QLabel *Label30 = nullptr;
    QLabel *Label43 = nullptr;
    QLabel *Image5 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    ServiceLink *link = nullptr;
    int ends = 0;

    Client(quint16 servicePort, quint16 balancePort = 0) {
        SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
        frame = std::make_unique<TFrmMain>();
        frame->Timer1->stop(); // the clock's balance poll would mix into what the tests count
        context = &frame->context();
        Label24 = frame->Label24;
        Label30 = frame->Label30;
        Label43 = frame->Label43;
        Image5 = frame->Image5;
        Memo1 = frame->Memo1;
        context->ServicePort = servicePort;
        context->BalancePort = balancePort;
        link = InstallService(*frame).link;
        link->Timer2->setInterval(30);
        link->EndProgram = [this] { ++ends; };
        frame->show();
    }
    MainContext &ctx() { return *context; }
    QWidget &window() { return *frame; }
};

// Accepts the client's connection and collects what it writes.
struct Peer {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;

    Peer() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
    quint16 port() const { return server.serverPort(); }
    bool accept() {
        // Waits with the event loop running, so the client's timers can connect meanwhile.
        if (!server.hasPendingConnections()) {
            QSignalSpy arrived(&server, &QTcpServer::newConnection);
            if (!arrived.wait(5000)) {
                return false;
            }
        }
        socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { received += socket->readAll(); });
        return true;
    }
    void write(const QString &text) {
        socket->write(Gbk::encode(text));
        socket->flush();
    }
};

quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Writes one message from `peer` and waits until the client has dispatched it.
bool deliver(Peer &peer, ServiceLink &link, const QString &text, bool balanceChannel = false) {
    QSignalSpy handled(&link, balanceChannel ? &ServiceLink::balanceMessageHandled : &ServiceLink::messageHandled);
    peer.write(text);
    return handled.wait(5000);
}

} // namespace

class TestServiceLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectSendsVersionThenKeepAlive();
    void refusedThenReconnects();
    void reconnectTimerAndClose();
    void dispatch_data();
    void dispatch();
    void closeReply();
    void balanceChannel_data();
    void balanceChannel();
    void balanceRepliesWhileItsBoxIsOpen();
    void versionCheck();
    void updateDemandStartsUpdaterAndEnds();
    void malformedRepliesAreReported();
    void sendWhileDownIsDropped();
};

void TestServiceLink::connectSendsVersionThenKeepAlive() {
    Peer peer;
    Client c(peer.port());
    c.link->Timer3->setInterval(20);
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(peer.received.size() >= 12);
    QVERIFY(peer.received.startsWith("advert,2.02,"));
    QTRY_COMPARE(c.Label24->text(), QStringLiteral("已连接服务器!"));
    QVERIFY(c.link->IsConnected());
    QTRY_VERIFY(peer.received.mid(12).startsWith("##"));
    QCOMPARE(peer.received.mid(12).count('#'), peer.received.size() - 12);
}

void TestServiceLink::refusedThenReconnects() {
    const quint16 port = unusedPort();
    QStringList shown; // the status line's texts once the connection is dropped; outlives the window
    Client c(port);
    c.link->Start();
    QTRY_COMPARE(c.Label24->text(), QStringLiteral("连接服务器失败!"));
    QVERIFY(!c.link->IsConnected());

    // The service comes up: the reconnect timer finds it and the version goes out.
    Peer peer;
    peer.server.close();
    QVERIFY(peer.server.listen(QHostAddress::LocalHost, port));
    QVERIFY(peer.accept());
    QTRY_COMPARE(peer.received, QByteArray("advert,2.02,"));
    QTRY_COMPARE(c.Label24->text(), QStringLiteral("已连接服务器!"));

    // The service drops the connection: shown, then a new connection sends the version again.
    // The reconnect timer may connect again before the line could be looked at, so every
    // text it takes is kept.
    QObject::connect(&c.ctx().session, &Session::connectionStateChanged, c.Label24,
                     [&shown, label = c.Label24] { shown << label->text(); });
    peer.socket->disconnectFromHost();
    QTRY_VERIFY(shown.contains(QStringLiteral("服务器已断开!")));
    peer.received.clear();
    QVERIFY(peer.accept());
    QTRY_COMPARE(peer.received, QByteArray("advert,2.02,"));
}

void TestServiceLink::reconnectTimerAndClose() {
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    c.link->Start();
    QVERIFY(service.accept());
    QTRY_VERIFY(c.link->IsConnected());
    QSignalSpy ticks(c.link->Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait() && ticks.wait());
    QVERIFY(!balanceService.server.hasPendingConnections()); // not logged in: no balance channel

    c.ctx().session.LoggedIn = true;
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);

    // Closing the window closes both connections for good: the timer opens nothing again.
    c.link->CloseConnections();
    QTRY_COMPARE(service.socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(ticks.wait() && ticks.wait());
    QVERIFY(!service.server.hasPendingConnections());
    QVERIFY(!balanceService.server.hasPendingConnections());
}

void TestServiceLink::dispatch_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("memo");        // the memo's text afterwards
    QTest::addColumn<QStringList>("reacted"); // fields the "echo" reaction received, joined by "|"
    QTest::newRow("reply") << "echo;ok"
                           << "echo;ok" << QStringList{"echo|ok"};
    QTest::newRow("trailing line break: recognised, traced untrimmed") << "echo;ok\n"
                                                                       << "echo;ok\n"
                                                                       << QStringList{"echo|ok"};
    QTest::newRow("keep-alive answer: no trace, no effect") << "#"
                                                            << "" << QStringList{};
    QTest::newRow("number: not traced, ignored") << "number;12;x"
                                                 << "" << QStringList{};
    QTest::newRow("other case ignored but traced") << "Echo;ok"
                                                   << "Echo;ok" << QStringList{};
    QTest::newRow("unknown word traced") << "hello;x"
                                         << "hello;x" << QStringList{};
    QTest::newRow("two replies in one read are one message") << "echo;ok;echo;fail"
                                                             << "echo;ok;echo;fail" << QStringList{"echo|ok|echo|fail"};
    QTest::newRow("second reply runs into the last field") << "echo;ok\necho;x"
                                                           << "echo;ok\necho;x" << QStringList{"echo|ok\necho|x"};
}

void TestServiceLink::dispatch() {
    QFETCH(QString, message);
    QFETCH(QString, memo);
    QFETCH(QStringList, reacted);
    Peer peer;
    Client c(peer.port());
    QStringList got;
    c.link->On(QStringLiteral("echo"), [&](const QStringList &f) { got << f.join(QLatin1Char('|')); });
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    QVERIFY(deliver(peer, *c.link, message));
    QCOMPARE(c.Memo1->toPlainText(), memo);
    QCOMPARE(got, reacted);
}

void TestServiceLink::closeReply() {
    Peer peer;
    Client c(peer.port());
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    QVERIFY(deliver(peer, *c.link, QStringLiteral("close;")));
    QVERIFY(!c.window().isVisible());
}

void TestServiceLink::balanceChannel_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("ends");
    QTest::addColumn<bool>("error");
    QTest::newRow("balance") << "money;98765" << qint64(98765) << "余额：98765" << 0 << false;
    QTest::newRow("balance with line break") << "money;0\r\n" << qint64(0) << "余额：0" << 0 << false;
    QTest::newRow("exit ends at once") << "money;exit" << qint64(7) << "余额：7" << 1 << false;
    QTest::newRow("exit after a number") << "money;exit;1" << qint64(7) << "余额：7" << 1 << false;
    QTest::newRow("other word ignored") << "Money;exit" << qint64(7) << "余额：7" << 0 << false;
    QTest::newRow("not an integer") << "money;12x" << qint64(7) << "余额：7" << 0 << true;
    QTest::newRow("missing field") << "money" << qint64(7) << "余额：7" << 0 << true;
}

void TestServiceLink::balanceChannel() {
    QFETCH(QString, reply);
    QFETCH(qint64, balance);
    QFETCH(QString, label);
    QFETCH(int, ends);
    QFETCH(bool, error);
    ScriptedPrompter prompter;
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    c.ctx().session.UserName = QStringLiteral("张三");
    c.ctx().session.UserPassword = QStringLiteral("pw");
    c.ctx().session.SetBalance(7);

    c.link->PollBalance(); // channel closed: nothing goes out, nothing breaks
    c.link->OpenBalanceChannel();
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
    c.link->PollBalance();
    QTRY_COMPARE(Gbk::decode(balanceService.received), QStringLiteral("money,张三,pw,"));
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(c.Image5, &click);
    QTRY_COMPARE(Gbk::decode(balanceService.received), QStringLiteral("money,张三,pw,money,张三,pw,"));

    QVERIFY(deliver(balanceService, *c.link, reply, true));
    QCOMPARE(c.ctx().session.Balance(), balance);
    QCOMPARE(c.Label30->text(), label);
    QCOMPARE(c.ends, ends);
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), error ? 1 : 0);
    QVERIFY(c.Memo1->toPlainText().isEmpty());
}

// The balance channel's own error box (a malformed "money" reply) is open: the next replies
// are handled inside it, each on its own, and "money;exit" ends the program at once.
void TestServiceLink::balanceRepliesWhileItsBoxIsOpen() {
    ScriptedPrompter prompter;
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    c.link->OpenBalanceChannel();
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
    bool updatedWhileOpen = false;
    bool endedWhileOpen = false;
    prompter.whileOpen = [&](const ScriptedPrompter::Shown &) {
        balanceService.write(QStringLiteral("money;4321"));
        updatedWhileOpen = QTest::qWaitFor([&] { return c.Label30->text() == QStringLiteral("余额：4321"); }, 5000);
        balanceService.write(QStringLiteral("money;exit"));
        endedWhileOpen = QTest::qWaitFor([&] { return c.ends == 1; }, 5000);
    };
    QVERIFY(deliver(balanceService, *c.link, QStringLiteral("money;12x"), true));
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(updatedWhileOpen);
    QVERIFY(endedWhileOpen);
    QCOMPARE(c.ctx().session.Balance(), qint64(4321));
}

void TestServiceLink::versionCheck() {
    Peer peer;
    Client c(peer.port());
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    QVERIFY(deliver(peer, *c.link, QStringLiteral("advert;1;")));
    QCOMPARE(c.Label43->text(), QStringLiteral("(已是最新版本)"));
    QCOMPARE(c.ends, 0);
    QVERIFY(c.window().isVisible());
}

void TestServiceLink::updateDemandStartsUpdaterAndEnds() {
    // A stand-in updater in the program's folder records its argument.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString record = folder.filePath(QStringLiteral("argument.txt"));
    QFile up(folder.filePath(QStringLiteral("up")));
    QVERIFY(up.open(QIODevice::WriteOnly));
    up.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    up.close();
    up.setPermissions(up.permissions() | QFileDevice::ExeOwner);

    Peer peer;
    Client c(peer.port());
    c.link->ProgramPath = folder.filePath(QStringLiteral("numberdesk"));
    int splashClosed = 0;
    c.link->CloseSplash = [&] { ++splashClosed; };
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    QVERIFY(deliver(peer, *c.link, QStringLiteral("advert;1;http://service/up.exe")));
    QCOMPARE(splashClosed, 1);
    QCOMPARE(c.ends, 1);
    QVERIFY(!c.window().isVisible());
    QTRY_VERIFY(QFile::exists(record));
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll(), QByteArray("numberdesk"));
}

void TestServiceLink::malformedRepliesAreReported() {
    ScriptedPrompter prompter;
    Peer peer;
    Client c(peer.port());
    QStringList amounts;
    c.link->On(QStringLiteral("echo"),
               [&](const QStringList &f) { amounts << QString::number(Cmd::IntField(f, 2)); });
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    for (const QString &reply : {QStringLiteral("advert;1"), QStringLiteral("echo;ok;abc"),
                                 QStringLiteral("echo;ok"), QStringLiteral("echo;ok;300")}) {
        QVERIFY(deliver(peer, *c.link, reply));
    }
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 3);
    QCOMPARE(amounts, QStringList{QStringLiteral("300")});
    QCOMPARE(c.ends, 0);
    QVERIFY(c.Label43->text().isEmpty());
}

void TestServiceLink::sendWhileDownIsDropped() {
    Peer peer;
    Client c(peer.port());
    c.link->Send(QStringLiteral("zero,a,b,"));
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    c.link->Send(QStringLiteral("zero,a,b,"));
    QTRY_COMPARE(peer.received, QByteArray("advert,2.02,zero,a,b,"));
}

QTEST_MAIN(TestServiceLink)
#include "test_service_link.moc"
