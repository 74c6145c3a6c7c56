#include "retrieval_rig.h"

#include <QComboBox>

// The service misbehaving while a segment check waits for its result: it closes the
// connection in the middle of a reply, or says nothing for a long time. The client neither
// crashes nor acts on half a reply, and it recovers: a later connection and a complete
// reply still deliver the result.

namespace {

QByteArray Result() {
    return QByteArray("13901000001\r\n13901000002\r\n13901000003\r\n");
}

// Starts a check of two segments and waits until the request is out.
bool StartCheck(RetrievalRig &rig) {
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.check->List.AppendSegmentRow(QStringLiteral("1390201"));
    rig.ctx->session.SetBalance(20000);
    rig.extraction->ComboBox1->setEditText(QStringLiteral("移动"));
    QTest::mouseClick(rig.check->ApplyButton->hit(), Qt::LeftButton);
    const bool sent = QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("query7,")); });
    rig.service.received.clear();
    return sent;
}

} // namespace

class TestServiceFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedInTheMiddleOfAReply_data();
    void closedInTheMiddleOfAReply();
    void silentServiceKeepsTheRequestOpen();
    void chargeOutsideTheBalanceRange_data();
    void chargeOutsideTheBalanceRange();
    void malformedReplyEndsTheRequest_data();
    void malformedReplyEndsTheRequest();
};

void TestServiceFaults::closedInTheMiddleOfAReply_data() {
    QTest::addColumn<QByteArray>("sent");   // what arrives before the service closes
    QTest::addColumn<bool>("requestEnds");  // the cut reply still ends the request
    QTest::addColumn<QString>("infoStart"); // beginning of the message shown, if any
    // A cut "filename" is a malformed reply: reported, and the request ends.
    QTest::newRow("only the word") << QByteArray("filename") << true << QString();
    QTest::newRow("after the file name") << QByteArray("filename;r.txt;") << true << QString();
    QTest::newRow("before the charge") << QByteArray("filename;r.txt;3") << true << QString();
    QTest::newRow("inside a Chinese character")
        << Gbk::encode(QStringLiteral("empty;没有结果")).chopped(1) << true << QStringLiteral("没有结");
}

void TestServiceFaults::closedInTheMiddleOfAReply() {
    QFETCH(QByteArray, sent);
    QFETCH(bool, requestEnds);
    QFETCH(QString, infoStart);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, Result()});
    QVERIFY(StartCheck(rig));

    rig.service.socket->write(sent);
    rig.service.socket->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return rig.frame->Label24->text() == QStringLiteral("服务器已断开!"); }));
    // Half a reply charges nothing, asks for no file and fetches nothing.
    QVERIFY(rig.prompter.texts(QStringLiteral("save")).isEmpty());
    QCOMPARE(rig.ctx->session.Balance(), qint64(20000));
    QVERIFY(rig.downloads().isEmpty());
    QCOMPARE(rig.frame->PanMain->isEnabled(), requestEnds);
    const QStringList infos = rig.prompter.texts(QStringLiteral("information"));
    QCOMPARE(infos.size(), infoStart.isEmpty() ? 0 : 1);
    if (!infoStart.isEmpty()) {
        QVERIFY2(infos.first().startsWith(infoStart), qPrintable(infos.first()));
    }

    // The reconnect brings the service back, and a whole reply completes the download.
    rig.link->ReconnectTick();
    QVERIFY(rig.connected());
    const QString chosen = rig.path(QStringLiteral("mine"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;500"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    QCOMPARE(RetrievalRig::read(chosen + QStringLiteral(".txt")), Result());
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("接收完成，共3个号码!"));
    QCOMPARE(rig.ctx->session.Balance(), qint64(19500));
    QVERIFY(rig.frame->PanMain->isEnabled());
}

void TestServiceFaults::silentServiceKeepsTheRequestOpen() {
    RetrievalRig rig;
    rig.link->Timer3->setInterval(50);
    QVERIFY(rig.connected());
    QVERIFY(StartCheck(rig));

    // Nothing comes back: the keep-alive goes on, the connection stays, the request stays open.
    QVERIFY(QTest::qWaitFor([&] { return rig.service.received.count('#') >= 5; }));
    QVERIFY(rig.link->IsConnected());
    QVERIFY(!rig.frame->PanMain->isEnabled());
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("正在检测号码......"));

    // The user frees the window (Ctrl+M); the late answer still ends the request.
    QTest::keyClick(rig.frame.get(), Qt::Key_M, Qt::ControlModifier);
    QVERIFY(rig.frame->PanMain->isEnabled());
    rig.reply(QStringLiteral("empty;没有可用的号码"));
    QVERIFY(QTest::qWaitFor([&] { return rig.prompter.saw(QStringLiteral("没有可用的号码")); }));
    QVERIFY(rig.check->Label44->isHidden());
    QVERIFY(rig.frame->PanMain->isEnabled());
}

// A "filename" whose charge is no 32-bit decimal integer ends with the error report: no
// balance change (no overflow of it either), no save dialog.
void TestServiceFaults::chargeOutsideTheBalanceRange_data() {
    QTest::addColumn<QByteArray>("charge");
    QTest::newRow("lowest 64-bit value") << QByteArray("-9223372036854775808");
    QTest::newRow("highest 64-bit value") << QByteArray("9223372036854775807");
    QTest::newRow("just above 32 bits") << QByteArray("2147483648");
    QTest::newRow("NUL after the digits") << QByteArray("5\0x", 3);
}

void TestServiceFaults::chargeOutsideTheBalanceRange() {
    QFETCH(QByteArray, charge);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    QVERIFY(StartCheck(rig));
    const qsizetype errors = rig.prompter.texts(QStringLiteral("error")).size();
    QSignalSpy handled(rig.link, &ServiceLink::messageHandled);
    rig.service.socket->write("filename;r.txt;3;" + charge);
    QVERIFY(handled.wait());
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")).size(), errors + 1);
    QCOMPARE(rig.ctx->session.Balance(), qint64(20000));
    QVERIFY(rig.prompter.texts(QStringLiteral("save")).isEmpty());
    QVERIFY(rig.frame->PanMain->isEnabled());
}

// A reply that ends a request but lacks a field (or holds a bad number) is reported with
// the error report, and the page the request disabled takes input again.
void TestServiceFaults::malformedReplyEndsTheRequest_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("filterfile fail without message") << "filterfile;fail";
    QTest::newRow("bare empty") << "empty";
    QTest::newRow("filename without count") << "filename;r.txt";
    QTest::newRow("filename with bad charge") << "filename;r.txt;3;5x";
    QTest::newRow("query7 fail without message") << "query7;fail";
    QTest::newRow("queryfirst fail without message") << "queryfirst;fail";
}

void TestServiceFaults::malformedReplyEndsTheRequest() {
    QFETCH(QString, reply);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->session.SetBalance(20000);
    rig.ctx->SetBusy(true);
    QSignalSpy handled(rig.link, &ServiceLink::messageHandled);
    rig.reply(reply);
    QVERIFY(handled.wait());
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(rig.frame->PanMain->isEnabled());
    QCOMPARE(rig.ctx->session.Balance(), qint64(20000));
    QVERIFY(rig.prompter.texts(QStringLiteral("save")).isEmpty());
}

QTEST_MAIN(TestServiceFaults)
#include "test_service_faults.moc"
