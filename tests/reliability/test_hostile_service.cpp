#include "test_login_rig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// A service that means harm, on loopback: it floods the client with box-opening replies
// and junk balance answers, with keep-alive answers, with more trace lines than anyone
// reads, with a message that never ends. The client lives, shows a handful of boxes,
// keeps its memory and its trace bounded, and keeps answering.

namespace {

// A line of /proc/<pid>/status in kB ("VmHWM", "VmRSS"); 0 when the process is gone.
qint64 StatusKb(qint64 pid, const char *key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// Accepts one connection on a loopback port and keeps it.
struct HostileEnd {
    QTcpServer server;
    QTcpSocket *socket = nullptr;

    HostileEnd() { server.listen(QHostAddress::LocalHost); }
    bool accept() {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(20000)) {
            return false;
        }
        socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { socket->readAll(); });
        return true;
    }
    void write(const QByteArray &bytes) {
        socket->write(bytes);
        socket->flush();
    }
};

constexpr const char *kChildPorts = "ND_STORM_PORTS";
// How long the child's user takes over each box.
constexpr qint64 kChildBoxMs = 1500;

} // namespace

class TestHostileService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxStorm();
    void boxStormChild();
    void memoFlood();
    void keepAliveFloodHoldsNothingBack();
    void endlessStreamHoldsNothingBack();
    void endlessMessageResetsTheConnection();
};

// 5,000 box-opening replies 8 ms apart on the service connection and 5,000 junk balance
// answers on the balance channel, then box replies of distinct texts each on its own, to a
// client in a child process (the rig below, its boxes held open a while as a user does).
// The child lives to the end, never has two boxes open at once, shows at most one box per
// hold time of the storm (not one per reply), and its memory stays below 1 GB.
void TestHostileService::boxStorm() {
    HostileEnd service;
    HostileEnd balance;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildPorts),
               QStringLiteral("%1:%2").arg(service.server.serverPort()).arg(balance.server.serverPort()));
    env.remove(QStringLiteral("ND_PROMPTER_BLOCK_MS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("boxStormChild")});
    QVERIFY(child.waitForStarted());
    const qint64 pid = child.processId();
    QVERIFY(service.accept());
    QVERIFY(balance.accept());

    qint64 peakKb = 0;
    int sent = 0;
    QTimer storm;
    storm.setInterval(8);
    QObject::connect(&storm, &QTimer::timeout, &storm, [&] {
        service.write("forget;fail;x");
        balance.write("money;x");
        peakKb = std::max(peakKb, StatusKb(pid, "VmHWM"));
        if (++sent == 5000) {
            storm.stop();
        }
    });
    QElapsedTimer stormClock;
    stormClock.start();
    storm.start();
    QVERIFY(QTest::qWaitFor([&] { return sent == 5000 || child.state() != QProcess::Running; }, 200000));
    const qint64 stormMs = stormClock.elapsed();
    QCOMPARE(child.state(), QProcess::Running);

    // Distinct texts, each a message of its own: they arrive while a box is open.
    for (int i = 0; i < 10; ++i) {
        service.write(Gbk::encode(QStringLiteral("forget;fail;第%1次").arg(i)));
        QTest::qWait(ServiceLink::QuietMs + 50);
        peakKb = std::max(peakKb, StatusKb(pid, "VmHWM"));
    }
    QCOMPARE(child.state(), QProcess::Running);
    service.socket->disconnectFromHost();
    balance.socket->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QByteArray report = child.readAllStandardOutput();
    const qsizetype at = report.indexOf("boxes=");
    QVERIFY2(at >= 0, report.constData());
    QHash<QByteArray, QByteArray> figures; // "boxes=3 most-open=1 kinds=information"
    for (const QByteArray &pair : report.mid(at).split('\n').value(0).split(' ')) {
        const qsizetype eq = pair.indexOf('=');
        figures.insert(pair.left(eq), pair.mid(eq + 1));
    }
    const int boxes = figures.value("boxes").toInt();
    const int mostOpen = figures.value("most-open").toInt();
    const QByteArray kinds = figures.value("kinds");
    qInfo("child: %s, peak %lld kB", report.mid(at).split('\n').value(0).constData(), peakKb);
    // Replies closed by the next one act at once, so the storm's box comes back each time
    // the user closes it: one box per hold time of the storm at most, never a pile, plus
    // the ten distinct ones (the storm's thousands of replies show as a few dozen boxes).
    const qint64 mostBoxes = 10 + stormMs / kChildBoxMs + 2;
    QVERIFY2(boxes >= 2 && boxes <= mostBoxes,
             qPrintable(QStringLiteral("%1 boxes, at most %2: %3").arg(boxes).arg(mostBoxes).arg(QString::fromUtf8(report))));
    QCOMPARE(mostOpen, 1);
    QCOMPARE(kinds, QByteArray("information")); // no junk balance answer became a box
    QVERIFY2(peakKb > 0 && peakKb < 1024 * 1024, qPrintable(QString::number(peakKb))); // about 130 MB seen
}

// The client side of boxStorm, run in the child process only.
void TestHostileService::boxStormChild() {
    const QByteArray ports = qgetenv(kChildPorts);
    if (ports.isEmpty()) {
        QSKIP("the client of boxStorm, run in its child process");
    }
    LoginRig rig(quint16(ports.split(':').value(0).toUInt()), quint16(ports.split(':').value(1).toUInt()));
    rig.prompter.blockMs = kChildBoxMs; // a user who takes a while over each box
    rig.link->EndProgram = [] {};
    int mostOpen = 0;
    rig.prompter.whileOpen = [&](const ScriptedPrompter::Shown &) { mostOpen = std::max(mostOpen, rig.prompter.open); };
    QVERIFY(QTest::qWaitFor([&] { return rig.link->IsConnected(); }, 20000));
    rig.link->OpenBalanceChannel();
    bool closed = false;
    QObject::connect(rig.link->ClientSocket1, &QTcpSocket::disconnected, rig.link, [&] { closed = true; });
    QVERIFY(QTest::qWaitFor([&] { return closed; }, 240000));
    // Replies that waited for a box are shown after it: done once no box opened for a while.
    for (qsizetype seen = -1; seen != rig.prompter.shown.size() || rig.prompter.open > 0;) {
        seen = rig.prompter.shown.size();
        QTest::qWait(2 * rig.prompter.blockMs);
    }
    QStringList kinds;
    for (const ScriptedPrompter::Shown &box : rig.prompter.shown) {
        if (!kinds.contains(box.kind)) {
            kinds << box.kind;
        }
    }
    std::printf("boxes=%d most-open=%d kinds=%s\n", int(rig.prompter.shown.size()), mostOpen,
                qPrintable(kinds.join(QLatin1Char(','))));
    std::fflush(stdout);
}

// 200,000 replies in one flood: the trace memo keeps only its latest lines, in order.
void TestHostileService::memoFlood() {
    LoginRig rig;
    QVERIFY(rig.connected());
    QPlainTextEdit *memo = rig.frame->Memo1;
    rig.frame->ShowPagePanels(true, false, false, false);             // the extraction page, with the memo shown
    QTest::keyClick(rig.frame.get(), Qt::Key_M, Qt::ControlModifier); // shown: it must stay fast
    QVERIFY(memo->isVisible());
    QString flood;
    for (int i = 0; i < 200000; ++i) {
        flood += QStringLiteral("okcnt;%1").arg(i);
    }
    rig.service.socket->write(Gbk::encode(flood));
    QTRY_VERIFY_WITH_TIMEOUT(memo->document()->lastBlock().text() == QStringLiteral("okcnt;199999"), 120000);
    QVERIFY(memo->maximumBlockCount() > 0 && memo->maximumBlockCount() <= 10000);
    QCOMPARE(memo->document()->blockCount(), memo->maximumBlockCount());
    QCOMPARE(memo->document()->firstBlock().text(), QStringLiteral("okcnt;%1").arg(200000 - memo->maximumBlockCount()));
}

// Keep-alive answers in bursts ("####") every few milliseconds: a reply in the middle is
// still dispatched while the flood goes on, and no keep-alive answer reaches the trace.
void TestHostileService::keepAliveFloodHoldsNothingBack() {
    LoginRig rig;
    QVERIFY(rig.connected());
    QStringList got;
    rig.link->On(QStringLiteral("okcnt"), [&](const QStringList &f) { got << f.value(1); });
    QTimer flood;
    flood.setInterval(5);
    QObject::connect(&flood, &QTimer::timeout, &flood, [&] {
        rig.service.socket->write("####");
        rig.service.socket->flush();
    });
    flood.start();
    QTest::qWait(300);
    rig.service.socket->write("okcnt;7");
    QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
    QVERIFY(flood.isActive());
    QTest::qWait(300);
    flood.stop();
    QTest::qWait(3 * ServiceLink::QuietMs);
    QCOMPARE(got, QStringList{"7"});
    QCOMPARE(rig.frame->Memo1->toPlainText(), QStringLiteral("okcnt;7"));
}

// A service that writes a reply every 20 ms never leaves the connection quiet: each
// reply the next one has closed still acts while the stream goes on, in order.
void TestHostileService::endlessStreamHoldsNothingBack() {
    LoginRig rig;
    QVERIFY(rig.connected());
    QStringList got;
    rig.link->On(QStringLiteral("okcnt"), [&](const QStringList &f) { got << f.value(1); });
    int sent = 0;
    QTimer stream;
    stream.setInterval(20);
    QObject::connect(&stream, &QTimer::timeout, &stream, [&] {
        rig.service.socket->write(QByteArray("okcnt;") + QByteArray::number(++sent));
        rig.service.socket->flush();
    });
    stream.start();
    QVERIFY(QTest::qWaitFor([&] { return got.size() >= 5; }, 10000));
    QVERIFY(stream.isActive());
    stream.stop();
    QTRY_COMPARE(got.size(), sent);
    for (int i = 0; i < sent; ++i) {
        QCOMPARE(got.at(i), QString::number(i + 1));
    }
}

// A message that does not end (more than the longest reply) is dropped with one trace
// line and the connection reset; the reconnect brings it back and replies act again.
void TestHostileService::endlessMessageResetsTheConnection() {
    LoginRig rig;
    QVERIFY(rig.connected());
    rig.link->Timer2->setInterval(100);
    int lists = 0;
    rig.link->On(QStringLiteral("queryaccount"), [&](const QStringList &) { ++lists; });
    QTcpSocket *first = rig.service.socket;
    const QByteArray mega(1024 * 1024, 'a');
    rig.service.socket->write("queryaccount;");
    for (qsizetype written = 0; written <= ServiceLink::MessageLimit; written += mega.size()) {
        rig.service.socket->write(mega);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.service.socket != first && rig.link->IsConnected(), 30000);
    QCOMPARE(lists, 0);
    const QString memo = rig.frame->Memo1->toPlainText();
    QCOMPARE(memo.count(QLatin1Char('\n')), 0);
    QVERIFY2(memo.contains(QStringLiteral("已丢弃")), qPrintable(memo.left(200)));

    QVERIFY(rig.connected());
    QVERIFY(rig.reply(QStringLiteral("queryaccount;a*1")));
    QCOMPARE(lists, 1);
}

QTEST_MAIN(TestHostileService)
#include "test_hostile_service.moc"
