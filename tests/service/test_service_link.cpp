/*
 * Tests ServiceLink against a local QTcpServer standing in for the service. Each test builds a
 * Client, which is the main window with the service subsystem (or a bare link) and a 30 ms
 * reconnect timer, and a Peer that accepts the client's connection and records everything it
 * writes. A message goes from the peer in GBK and the test waits on messageHandled or
 * balanceMessageHandled through deliver. It then checks the labels, the trace memo, the session
 * balance, the fields that registered reactions received, and the boxes ScriptedPrompter recorded.
 * Most tests run Start, accept, wait for IsConnected, then deliver. RunReplies plays one reply
 * sequence both one by one and glued into one write, so the two outcomes can be compared.
 */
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
    // Counts EndProgram calls, which replace the real exit so the test process keeps running and
    // can compare how often the program would have ended.
    int ends = 0;

    // `pages`: the service subsystem as the program installs it; without, the bare link
    // (only the reactions a test registers, no account page to fill).
    Client(quint16 servicePort, quint16 balancePort = 0, bool pages = true) {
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
        // InstallService wires the account pages and their reactions. The bare link has only what
        // a test registers with On, so unrelated reactions cannot add boxes or trace lines.
        link = pages ? InstallService(*frame).link : new ServiceLink(*context, frame.get());
        // Timer2 is the timer whose ticks reconnect (see reconnectTimerAndClose). At 30 ms a
        // refused or dropped connection is retried well inside the 5 s waits.
        link->Timer2->setInterval(30);
        // Captures this, so the Client must outlive the link's last call of EndProgram.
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

    // Listens on a free localhost port chosen by the system; port() reports it to the Client.
    Peer() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
    quint16 port() const { return server.serverPort(); }
    // Returns false after 5 s without a connection. Otherwise it takes the next pending
    // connection, so after a drop a second accept gets the reconnected socket.
    bool accept() {
        // Waits with the event loop running, so the client's timers can connect meanwhile.
        if (!server.hasPendingConnections()) {
            QSignalSpy arrived(&server, &QTcpServer::newConnection);
            if (!arrived.wait(5000)) {
                return false;
            }
        }
        socket = server.nextPendingConnection();
        // Appends every read to received, so checks see the client's writes in order and
        // concatenated, whatever the read boundaries.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { received += socket->readAll(); });
        return true;
    }
    void write(const QString &text) {
        // Encodes with Gbk like the client's protocol, so the Chinese fields arrive as the link
        // expects them.
        socket->write(Gbk::encode(text));
        socket->flush();
    }
};

// Binds a free localhost port and releases it when probe is destroyed, so connections to it are
// refused until a test listens there.
quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Writes one message from `peer` and waits until the client has dispatched it.
bool deliver(Peer &peer, ServiceLink &link, const QString &text, bool balanceChannel = false) {
    // The spy exists before the write, so a dispatch that finishes during the write is still
    // counted. Balance replies are awaited on balanceMessageHandled instead.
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
    void gluedRepliesActAsOneByOne_data();
    void gluedRepliesActAsOneByOne();
    void longReplyOverManyReads_data();
    void longReplyOverManyReads();
    void repliesOfARunningReactionWait();
    void topUpAnswersAreNeverCoalesced();
};

void TestServiceLink::connectSendsVersionThenKeepAlive() {
    Peer peer;
    Client c(peer.port());
    // Timer3 paces the keep-alive: at 20 ms several "#" arrive while the test waits.
    c.link->Timer3->setInterval(20);
    c.link->Start();
    QVERIFY(peer.accept());
    // "advert,2.02," is exactly 12 bytes, the version message sent first on connect.
    QTRY_VERIFY(peer.received.size() >= 12);
    QVERIFY(peer.received.startsWith("advert,2.02,"));
    QTRY_COMPARE(c.Label24->text(), QStringLiteral("已连接服务器!"));
    QVERIFY(c.link->IsConnected());
    QTRY_VERIFY(peer.received.mid(12).startsWith("##"));
    // Every byte after the version is '#', so nothing but keep-alives follows it.
    QCOMPARE(peer.received.mid(12).count('#'), peer.received.size() - 12);
}

void TestServiceLink::refusedThenReconnects() {
    // Nothing listens on this port yet, so the first connection attempt is refused.
    const quint16 port = unusedPort();
    QStringList shown; // the status line's texts once the connection is dropped; outlives the window
    Client c(port);
    c.link->Start();
    QTRY_COMPARE(c.Label24->text(), QStringLiteral("连接服务器失败!"));
    QVERIFY(!c.link->IsConnected());

    // The service comes up: the reconnect timer finds it and the version goes out.
    Peer peer;
    // The Peer first listened on a random port. It reopens on the refused one so the reconnect
    // timer can find it.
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
    // The peer drops the connection; the spy connected above collects the status texts shown
    // meanwhile.
    peer.socket->disconnectFromHost();
    QTRY_VERIFY(shown.contains(QStringLiteral("服务器已断开!")));
    // Cleared so the next comparison sees only the new connection's version message.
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
    // Two reconnect ticks pass while a balance port is set but the session is not logged in.
    QSignalSpy ticks(c.link->Timer2, &QTimer::timeout);
    QVERIFY(ticks.wait() && ticks.wait());
    QVERIFY(!balanceService.server.hasPendingConnections()); // not logged in: no balance channel

    // With LoggedIn set, a later tick opens the second connection to the balance port.
    c.ctx().session.LoggedIn = true;
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);

    // Closing the window closes both connections for good: the timer opens nothing again.
    c.link->CloseConnections();
    QTRY_COMPARE(service.socket->state(), QAbstractSocket::UnconnectedState);
    // Two more ticks after CloseConnections must leave both servers without a new connection.
    QVERIFY(ticks.wait() && ticks.wait());
    QVERIFY(!service.server.hasPendingConnections());
    QVERIFY(!balanceService.server.hasPendingConnections());
}

void TestServiceLink::dispatch_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("memo");        // the memo's text afterwards
    QTest::addColumn<QStringList>("reacted"); // fields the "echo" reaction received, joined by "|"
    // Fields are split on ';' and the reaction joins them with '|', so "echo;ok" yields "echo|ok".
    QTest::newRow("reply") << "echo;ok"
                           << "echo;ok" << QStringList{"echo|ok"};
    QTest::newRow("trailing line break: recognised, traced untrimmed") << "echo;ok\n"
                                                                       << "echo;ok\n"
                                                                       << QStringList{"echo|ok"};
    QTest::newRow("keep-alive answer: no trace, no effect") << "#"
                                                            << "" << QStringList{};
    QTest::newRow("number: not traced, ignored") << "number;12;x"
                                                 << "" << QStringList{};
    // The word is matched case-sensitively: "Echo" reaches no reaction but is still traced.
    QTest::newRow("other case ignored but traced") << "Echo;ok"
                                                   << "Echo;ok" << QStringList{};
    QTest::newRow("unknown word traced") << "hello;x"
                                         << "hello;x" << QStringList{};
    // No split happens at a repeated word here: all four fields reach one call of the echo
    // reaction.
    QTest::newRow("two replies in one read are one message") << "echo;ok;echo;fail"
                                                             << "echo;ok;echo;fail" << QStringList{"echo|ok|echo|fail"};
    // A line break does not end a reply either: it stays inside the second field.
    QTest::newRow("second reply runs into the last field") << "echo;ok\necho;x"
                                                           << "echo;ok\necho;x" << QStringList{"echo|ok\necho|x"};
    // Only the fourth field is hidden in the trace, here "s3cret" as six asterisks. No login
    // reaction is registered, so nothing reacts.
    QTest::newRow("login password masked in the trace") << "login;ok;bob;s3cret;10;;1;0;139;;0"
                                                        << "login;ok;bob;******;10;;1;0;139;;0" << QStringList{};
    QTest::newRow("keep-alive run: no trace") << "####"
                                              << "" << QStringList{};
}

void TestServiceLink::dispatch() {
    QFETCH(QString, message);
    QFETCH(QString, memo);
    QFETCH(QStringList, reacted);
    Peer peer;
    Client c(peer.port());
    QStringList got;
    // Each dispatch adds one element, so got's length counts reaction calls and its text shows the
    // fields.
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
    // A "close" reply hides the main window.
    QVERIFY(deliver(peer, *c.link, QStringLiteral("close;")));
    QVERIFY(!c.window().isVisible());
}

void TestServiceLink::balanceChannel_data() {
    QTest::addColumn<QString>("reply");
    // qint64, because balances may exceed 32 bits (see the "beyond 32 bits" row).
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("ends");
    QTest::addColumn<QString>("traced"); // a malformed answer is traced, never a box
    QTest::newRow("balance") << "money;98765" << qint64(98765) << "余额：98765" << 0 << QString();
    QTest::newRow("balance with line break") << "money;0\r\n" << qint64(0) << "余额：0" << 0 << QString();
    QTest::newRow("beyond 32 bits") << "money;4299967296" << qint64(4299967296) << "余额：4299967296" << 0 << QString();
    QTest::newRow("negative") << "money;-5" << qint64(-5) << "余额：-5" << 0 << QString();
    // "exit" calls EndProgram once and leaves the balance at the 7 set before the reply.
    QTest::newRow("exit ends at once") << "money;exit" << qint64(7) << "余额：7" << 1 << QString();
    QTest::newRow("exit after a number") << "money;exit;1" << qint64(7) << "余额：7" << 1 << QString();
    QTest::newRow("other word ignored") << "Money;exit" << qint64(7) << "余额：7" << 0 << QString();
    QTest::newRow("not an integer") << "money;12x" << qint64(7) << "余额：7" << 0
                                    << "余额应答无效(\"12x\" 不是有效的整数): money;12x";
    QTest::newRow("missing field") << "money" << qint64(7) << "余额：7" << 0
                                   << "余额应答无效(应答\"money\"缺少第1个字段): money";
    // Two answers with no separator are split at the word "money" and applied in order, so the
    // label shows the second, 4671700.
    QTest::newRow("two glued, the last shown")
        << "money;4671762money;4671700" << qint64(4671700) << "余额：4671700" << 0 << QString();
    // The junk part is traced and the valid part after it is still applied, giving 300.
    QTest::newRow("junk glued to a balance")
        << "money;xmoney;300" << qint64(300) << "余额：300" << 0 << "余额应答无效(\"x\" 不是有效的整数): money;x";
}

void TestServiceLink::balanceChannel() {
    QFETCH(QString, reply);
    QFETCH(qint64, balance);
    QFETCH(QString, label);
    QFETCH(int, ends);
    QFETCH(QString, traced);
    ScriptedPrompter prompter;
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    c.ctx().session.UserName = QStringLiteral("张三");
    c.ctx().session.UserPassword = QStringLiteral("pw");
    // Sets the baseline 7 that rows expect when a reply leaves the balance unchanged.
    c.ctx().session.SetBalance(7);

    // With the channel closed the poll writes nothing, so received at 283 holds exactly one
    // request.
    c.link->PollBalance(); // channel closed: nothing goes out, nothing breaks
    c.link->OpenBalanceChannel();
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
    c.link->PollBalance();
    QTRY_COMPARE(Gbk::decode(balanceService.received), QStringLiteral("money,张三,pw,"));
    // Clicking Image5 sends a second poll, doubling the request text.
    QTest::mouseClick(c.Image5, Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_COMPARE(Gbk::decode(balanceService.received), QStringLiteral("money,张三,pw,money,张三,pw,"));

    // Answers glued in one read may act one by one (an answer that the next one closed
    // goes on at once): wait for the last.
    QVERIFY(deliver(balanceService, *c.link, reply, true));
    QTRY_COMPARE(c.ctx().session.Balance(), balance);
    QTRY_COMPARE(c.Label30->text(), label);
    QTRY_COMPARE(c.Memo1->toPlainText(), traced);
    QCOMPARE(c.ends, ends);
    QVERIFY(prompter.shown.isEmpty());
    // The same junk again is not traced again.
    if (!traced.isEmpty()) {
        QVERIFY(deliver(balanceService, *c.link, reply, true));
        QCOMPARE(c.Memo1->toPlainText(), traced);
    }
}

// A box of the service connection is open: balance answers are handled inside it, each on
// its own, and "money;exit" ends the program at once.
void TestServiceLink::balanceRepliesWhileItsBoxIsOpen() {
    ScriptedPrompter prompter;
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    // The echo reaction opens an information box whose text is field 1, so "echo;box" shows "box".
    c.link->On(QStringLiteral("echo"), [](const QStringList &f) { Popup::Info(nullptr, f.value(1)); });
    c.link->Start();
    QVERIFY(service.accept());
    QTRY_VERIFY(c.link->IsConnected());
    c.link->OpenBalanceChannel();
    QVERIFY(balanceService.accept());
    QTRY_COMPARE(c.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
    bool updatedWhileOpen = false;
    bool endedWhileOpen = false;
    // Runs while the box is open. qWaitFor keeps the event loop running, so balance answers must
    // be handled inside the box, both the update and the exit.
    prompter.whileOpen = [&](const ScriptedPrompter::Shown &) {
        balanceService.write(QStringLiteral("money;4321"));
        updatedWhileOpen = QTest::qWaitFor([&] { return c.Label30->text() == QStringLiteral("余额：4321"); }, 5000);
        balanceService.write(QStringLiteral("money;exit"));
        endedWhileOpen = QTest::qWaitFor([&] { return c.ends == 1; }, 5000);
    };
    QVERIFY(deliver(service, *c.link, QStringLiteral("echo;box")));
    // Exactly one information box: the balance answers opened none.
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{"box"});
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
    // An empty third field means no update: only the version label changes and the program keeps
    // running.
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
    // Adds the owner's execute bit so the link can start the script.
    up.setPermissions(up.permissions() | QFileDevice::ExeOwner);

    Peer peer;
    Client c(peer.port());
    // The link looks for the script `up` in the folder of ProgramPath, here the temporary folder.
    c.link->ProgramPath = folder.filePath(QStringLiteral("numberdesk"));
    int splashClosed = 0;
    c.link->CloseSplash = [&] { ++splashClosed; };
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    // A third field makes this an update demand: the splash closes once, the program ends once and
    // the window hides.
    QVERIFY(deliver(peer, *c.link, QStringLiteral("advert;1;http://service/up.exe")));
    QCOMPARE(splashClosed, 1);
    QCOMPARE(c.ends, 1);
    QVERIFY(!c.window().isVisible());
    QTRY_VERIFY(QFile::exists(record));
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The script received exactly one argument, "numberdesk", the file name of ProgramPath.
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
    // Three malformed replies: an advert without its third field, a non-integer field and a
    // missing field. Each gives an error box, and only "echo;ok;300" reaches amounts.
    for (const QString &reply : {QStringLiteral("advert;1"), QStringLiteral("echo;ok;abc"),
                                 QStringLiteral("echo;ok"), QStringLiteral("echo;ok;300")}) {
        QVERIFY(deliver(peer, *c.link, reply));
    }
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 3);
    QCOMPARE(amounts, QStringList{QStringLiteral("300")});
    QCOMPARE(c.ends, 0);
    // The malformed advert sets no version text.
    QVERIFY(c.Label43->text().isEmpty());
}

void TestServiceLink::sendWhileDownIsDropped() {
    Peer peer;
    Client c(peer.port());
    // Sent before Start, while no connection exists: the peer never receives this copy.
    c.link->Send(QStringLiteral("zero,a,b,"));
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    c.link->Send(QStringLiteral("zero,a,b,"));
    // Only the version message and the copy sent after connecting arrive.
    QTRY_COMPARE(peer.received, QByteArray("advert,2.02,zero,a,b,"));
}

namespace {

// Writes `replies` from the service (on the balance channel when `balanceChannel`), each
// on its own or all in one write, and describes what followed: what the reactions got,
// the trace memo, the balance, the boxes.
bool RunReplies(const QStringList &replies, bool balanceChannel, bool glued, QStringList *outcome, int *reactions) {
    ScriptedPrompter prompter;
    Peer service;
    Peer balanceService;
    Client c(service.port(), balanceService.port());
    QStringList reacted;
    // Registers a recording reaction for each word the gluedRepliesActAsOneByOne rows use, so each
    // dispatch's fields land in reacted.
    for (const char *word : {"okcnt", "queryaccount", "chargeaccount", "login", "forget", "filename", "empty", "zero",
                             "setparam", "querydetail", "querydetailend"}) {
        c.link->On(QString::fromLatin1(word),
                   [&reacted](const QStringList &f) { reacted << f.join(QLatin1Char('|')); });
    }
    c.link->Start();
    // QVERIFY only works in void functions, so this helper returns false and the caller verifies.
    if (!service.accept() || !QTest::qWaitFor([&] { return c.link->IsConnected(); })) {
        return false;
    }
    if (balanceChannel) {
        c.link->OpenBalanceChannel();
        if (!balanceService.accept()) {
            return false;
        }
    }
    Peer &peer = balanceChannel ? balanceService : service;
    QString handled;
    auto collect = [&handled](const QString &text) { handled += text; };
    // Every handled message's text is appended. A glued write counts as done once the handled
    // texts add up to the whole write, whether it was handled as one message or several.
    QObject::connect(c.link, balanceChannel ? &ServiceLink::balanceMessageHandled : &ServiceLink::messageHandled,
                     c.link, collect);
    QString sent;
    // Glued mode joins the replies with nothing between them, e.g. "okcnt;1" and "okcnt;2" become
    // "okcnt;1okcnt;2" in one write.
    for (const QString &reply : glued ? QStringList{replies.join(QString())} : replies) {
        sent += reply;
        peer.write(reply);
        if (!QTest::qWaitFor([&] { return handled == sent; }, 5000)) {
            return false;
        }
    }
    *reactions = int(reacted.size());
    *outcome =
        QStringList{QStringLiteral("reactions: ") + reacted.join(QStringLiteral(" / ")),
                    QStringLiteral("memo: ") + c.Memo1->toPlainText(), QStringLiteral("balance: ") + c.Label30->text(),
                    QStringLiteral("boxes: ") + prompter.texts().join(QStringLiteral(" / ")),
                    QStringLiteral("ends: ") + QString::number(c.ends)};
    return true;
}

} // namespace

// Two replies that arrive in one read act exactly as they act one after the other.
void TestServiceLink::gluedRepliesActAsOneByOne_data() {
    QTest::addColumn<bool>("balance");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("reactions"); // how many of them reach a reaction
    QTest::newRow("money + money") << true << QStringList{"money;4671762", "money;4671700"} << 0;
    QTest::newRow("money + exit") << true << QStringList{"money;5", "money;exit"} << 0;
    QTest::newRow("junk money + money") << true << QStringList{"money;x", "money;9"} << 0;
    QTest::newRow("okcnt + okcnt") << false << QStringList{"okcnt;1", "okcnt;2"} << 2;
    QTest::newRow("queryaccount + queryaccount")
        << false << QStringList{"queryaccount;a*1#b*2", "queryaccount;c*3"} << 2;
    QTest::newRow("chargeaccount + queryaccount")
        << false << QStringList{"chargeaccount;ok;100", "queryaccount;a*1#b*2"} << 2;
    // "#" reaches no reaction, so only the login reply counts.
    QTest::newRow("# + login") << false << QStringList{"#", "login;fail;密码错误"} << 1;
    QTest::newRow("# + #") << false << QStringList{"#", "#"} << 0;
    QTest::newRow("okcnt + #") << false << QStringList{"okcnt;3", "#"} << 1;
    QTest::newRow("filename + empty") << false << QStringList{"filename;r.txt;10;5", "empty;"} << 2;
    QTest::newRow("forget ok + forget fail") << false << QStringList{"forget;ok", "forget;fail;没有这个用户"} << 2;
    QTest::newRow("record + end") << false << QStringList{"querydetail;a*b*c*1*2*2024-1-2 3:04:05", "querydetailend;"}
                                  << 2;
    QTest::newRow("setparam + zero") << false << QStringList{"setparam;ok", "zero;ok"} << 2;
}

void TestServiceLink::gluedRepliesActAsOneByOne() {
    QFETCH(bool, balance);
    QFETCH(QStringList, replies);
    QFETCH(int, reactions);
    QStringList oneByOne;
    int reacted = 0;
    QVERIFY(RunReplies(replies, balance, false, &oneByOne, &reacted));
    // The reaction count is checked on the one-by-one run; the glued run must then match its whole
    // outcome.
    QCOMPARE(reacted, reactions);
    QStringList glued;
    QVERIFY(RunReplies(replies, balance, true, &glued, &reacted));
    QCOMPARE(glued, oneByOne);
}

// A long reply arrives in many reads, or with a pause inside it: it is still one reply.
void TestServiceLink::longReplyOverManyReads_data() {
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("3 MB in 64 reads") << 64 << 2;
    QTest::newRow("a pause of 50 ms in the middle") << 2 << 50;
}

void TestServiceLink::longReplyOverManyReads() {
    QFETCH(int, pieces);
    QFETCH(int, pauseMs);
    constexpr int kRecords = 200000;
    Peer peer;
    // The bare link, so only this test's queryaccount reaction sees the reply.
    Client c(peer.port(), 0, false);
    int replies = 0;
    qsizetype records = 0;
    QString last;
    c.link->On(QStringLiteral("queryaccount"), [&](const QStringList &f) {
        ++replies;
        const QList<Cmd::SubAccount> accounts = Cmd::ParseSubAccounts(Cmd::Field(f, 1));
        records += accounts.size();
        last = accounts.isEmpty() ? QString() : accounts.last().name + QLatin1Char('*') + accounts.last().balance;
    });
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());

    QByteArray reply = "queryaccount;";
    for (int i = 0; i < kRecords; ++i) {
        reply += "kid" + QByteArray::number(100000 + i) + '*' + QByteArray::number(i) + (i + 1 < kRecords ? "#" : "");
    }
    QVERIFY(reply.size() > 3000000);
    // Rounds up so the pieces cover the whole reply, e.g. 1000 bytes in 64 pieces gives step 16
    // and 63 writes.
    const qsizetype step = (reply.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < reply.size(); at += step) {
        peer.socket->write(reply.mid(at, step));
        peer.socket->flush();
        // The pause runs the event loop between writes, so the link reads the reply in many
        // pieces.
        QTest::qWait(pauseMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(replies > 0, 20000);
    QCOMPARE(records, qsizetype(kRecords));
    // The last record is index 199999, named kid plus 100000 + 199999.
    QCOMPARE(last, QStringLiteral("kid299999*199999"));
    // After twice QuietMs with no more data, a second dispatch would have happened by now; there
    // must still be just one.
    QTest::qWait(2 * ServiceLink::QuietMs);
    QCOMPARE(replies, 1);
}

// While a reaction's box is open, replies of its word wait (identical ones coalesced, at
// most WaitLimit), replies of other words act inside the box, and the waiting ones follow
// in order once the box is closed: never a box over a box of the same reaction.
void TestServiceLink::repliesOfARunningReactionWait() {
    ScriptedPrompter prompter;
    Peer peer;
    Client c(peer.port(), 0, false);
    QStringList seen;
    c.link->On(QStringLiteral("forget"), [&](const QStringList &f) {
        seen << f.value(2);
        Popup::Info(nullptr, f.value(2));
    });
    c.link->On(QStringLiteral("okcnt"), [&](const QStringList &f) { seen << QStringLiteral("okcnt ") + f.value(1); });
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());

    int mostOpen = 0;
    bool otherWordActedInside = false;
    // Called for every box opened. prompter.open is the number open at that moment, so mostOpen
    // above 1 would mean a box over a box.
    prompter.whileOpen = [&](const ScriptedPrompter::Shown &box) {
        mostOpen = std::max(mostOpen, prompter.open);
        if (box.text != QStringLiteral("a")) {
            return;
        }
        // The storm repeats "a" (identical to the running reply), sends "b" twice, WaitLimit + 1
        // distinct "c" replies, then "okcnt;5", all in one write.
        QString storm = QStringLiteral("forget;fail;aforget;fail;bforget;fail;b");
        for (int i = 1; i <= ServiceLink::WaitLimit + 1; ++i) {
            storm += QStringLiteral("forget;fail;c%1").arg(i);
        }
        storm += QStringLiteral("okcnt;5");
        peer.write(storm);
        // okcnt is another word, so it must act while box "a" is still open.
        otherWordActedInside = QTest::qWaitFor([&] { return seen.contains(QStringLiteral("okcnt 5")); }, 5000);
    };
    QVERIFY(deliver(peer, *c.link, QStringLiteral("forget;fail;a")));

    // Identical replies are coalesced and at most WaitLimit wait. With WaitLimit 4: "b" and c1 to
    // c3 wait, c4 and c5 are dropped, and the boxes are a, b, c1, c2, c3.
    QStringList boxes{"a", "b"};
    for (int i = 1; i < ServiceLink::WaitLimit; ++i) {
        boxes << QStringLiteral("c%1").arg(i);
    }
    QTRY_COMPARE(prompter.texts(QStringLiteral("information")), boxes);
    QVERIFY(otherWordActedInside);
    QCOMPARE(mostOpen, 1);
    QStringList order = boxes;
    // okcnt acted inside box "a", so it comes second in seen, before the waiting replies.
    order.insert(1, QStringLiteral("okcnt 5"));
    QCOMPARE(seen, order);
    // The trace counts the two dropped "forget" replies.
    QVERIFY2(c.Memo1->toPlainText().contains(QStringLiteral("应答\"forget\"共丢弃2条")),
             qPrintable(c.Memo1->toPlainText()));
}

// Two identical top-up answers while the first one's box is open: each is a charge of its
// own, so both wait and both act.
void TestServiceLink::topUpAnswersAreNeverCoalesced() {
    ScriptedPrompter prompter;
    Peer peer;
    Client c(peer.port(), 0, false);
    int charged = 0;
    c.link->On(QStringLiteral("chargeaccount"), [&](const QStringList &f) {
        charged += f.value(2).toInt();
        Popup::Info(nullptr, QStringLiteral("充值") + f.value(2) + QStringLiteral("成功!"));
    });
    c.link->Start();
    QVERIFY(peer.accept());
    QTRY_VERIFY(c.link->IsConnected());
    bool sent = false;
    // Only the first box sends the two identical answers, 300 ms apart, while it is still open.
    prompter.whileOpen = [&](const ScriptedPrompter::Shown &) {
        if (sent) {
            return;
        }
        sent = true;
        peer.write(QStringLiteral("chargeaccount;ok;100"));
        QTest::qWait(300);
        peer.write(QStringLiteral("chargeaccount;ok;100"));
        QTest::qWait(300);
    };
    QVERIFY(deliver(peer, *c.link, QStringLiteral("chargeaccount;ok;100")));
    // Three answers of 100 each add up to 300, so none was coalesced, and each showed its own box.
    QTRY_COMPARE(charged, 300);
    QCOMPARE(prompter.texts(QStringLiteral("information")).size(), 3);
}

QTEST_MAIN(TestServiceLink)
#include "test_service_link.moc"
