#include "misbehaving_http.h"
#include "retrieval_rig.h"

#include <QPlainTextEdit>
#include <QStorageInfo>

// A result download against a server that redirects elsewhere, stops without saying how much
// it meant to send, drips, or sends gigabytes: the client keeps only what the service's host
// sent whole, says when a file may be cut, gives up on a crawl, and stays small.
class TestDownloadFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redirects_data();
    void redirects();
    void bodyWithoutLength_data();
    void bodyWithoutLength();
    void speedFloor_data();
    void speedFloor();
    void hugeResultInBoundedMemory();

private:
    static QByteArray result() { return QByteArray("13901000001\r\n13901000002\r\n13901000003\r\n"); }
    // A rig whose result files come from `server`.
    static void useServer(RetrievalRig &rig, const MisbehavingHttp &server) { rig.ctx->HttpPort = server.port(); }
};

namespace {

// Peak and current resident memory of this process, in kB, from /proc/self/status.
qint64 statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

const QString BusyFailure = QStringLiteral("服务器繁忙,请重新下载此文件!");

} // namespace

void TestDownloadFaults::redirects_data() {
    // %1: the port of another server on this machine; %2: the service host's own HTTP port.
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another port") << "http://127.0.0.1:%1/Zunta/bob.txt" << false;
    QTest::newRow("another host name") << "http://localhost:%2/Zunta/moved.txt" << false;
    QTest::newRow("another scheme") << "https://127.0.0.1:%2/Zunta/moved.txt" << false;
    QTest::newRow("same host, relative") << "/Zunta/moved.txt" << true;
    QTest::newRow("same host, absolute") << "http://127.0.0.1:%2/Zunta/moved.txt" << true;
}

void TestDownloadFaults::redirects() {
    QFETCH(QString, location);
    QFETCH(bool, followed);
    MisbehavingHttp server;
    RetrievalRig rig;
    QVERIFY(rig.connected());
    useServer(rig, server);
    rig.http.routes.insert("/Zunta/bob.txt", {200, QByteArray("13000000000\r\n")}); // not the service's
    MisbehavingHttp::Route redirect;
    redirect.kind = MisbehavingHttp::Route::Redirect;
    redirect.location = location.replace(QStringLiteral("%1"), QString::number(rig.http.serverPort()))
                            .replace(QStringLiteral("%2"), QString::number(server.port()))
                            .toLatin1();
    server.route("/Zunta/bob.txt", redirect);
    MisbehavingHttp::Route moved;
    moved.body = result();
    server.route("/Zunta/moved.txt", moved);

    const QString chosen = rig.path(QStringLiteral("r.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    if (followed) {
        QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
        QCOMPARE(RetrievalRig::read(chosen), result());
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == BusyFailure; }));
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(!rig.service.got(QStringLiteral("end,")));
    QVERIFY(rig.downloads().isEmpty());
    QVERIFY(!server.requested().contains("/Zunta/moved.txt"));
    // Refused on the first try and on its retry, each traced.
    QCOMPARE(rig.frame->Memo1->toPlainText().count(QStringLiteral("已拒绝")), 2);
    QVERIFY(rig.frame->PanMain->isEnabled());
}

void TestDownloadFaults::bodyWithoutLength_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("announced"); // a Content-Length comes with it
    QTest::addColumn<bool>("mayBeCut");
    QTest::newRow("cut mid-number") << QByteArray("13901000001\r\n13901000002\r\n139010") << false << true;
    QTest::newRow("whole lines") << result() << false << false;
    QTest::newRow("last line open, length given") << QByteArray("13901000001\r\n13901000002") << true << false;
}

// The file is kept either way; a body that may be cut is said to be so, and a Yes fetches
// it again into the same file.
void TestDownloadFaults::bodyWithoutLength() {
    QFETCH(QByteArray, body);
    QFETCH(bool, announced);
    QFETCH(bool, mayBeCut);
    MisbehavingHttp server;
    RetrievalRig rig;
    QVERIFY(rig.connected());
    useServer(rig, server);
    MisbehavingHttp::Route route;
    route.kind = announced ? MisbehavingHttp::Route::Drip : MisbehavingHttp::Route::Unsized;
    route.dripMs = 0;
    route.body = body;
    server.route("/Zunta/bob.txt", route);
    rig.prompter.answers.enqueue(true); // fetch once more; the second question is answered No

    const QString chosen = rig.path(QStringLiteral("r.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    // Each whole transfer ends with "end,": a Yes makes a second one.
    const int fetches = mayBeCut ? 2 : 1;
    const QString end = QStringLiteral("end,bob,secret,");
    QVERIFY(QTest::qWaitFor([&] { return rig.service.text().count(end) == fetches; }));
    QVERIFY(QTest::qWaitFor([&] { return !rig.results->NMHTTP1->Busy() && rig.frame->PanMain->isEnabled(); }));
    QTest::qWait(100);
    QCOMPARE(rig.service.text().count(end), fetches);
    QCOMPARE(rig.prompter.texts(QStringLiteral("question")).size(), mayBeCut ? 2 : 0);
    QCOMPARE(RetrievalRig::read(chosen), body);
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("接收完成，共3个号码!"));
    if (mayBeCut) {
        QVERIFY(rig.prompter.texts(QStringLiteral("question")).value(0).contains(QStringLiteral("可能不完整")));
    }
}

void TestDownloadFaults::speedFloor_data() {
    QTest::addColumn<int>("dripMs");
    QTest::addColumn<int>("floor"); // bytes per second over half a second
    QTest::addColumn<bool>("fails");
    // 50 bytes a second against a floor of 1000: given up, then retried once, then given up.
    QTest::newRow("below the floor") << 20 << 1000 << true;
    // 200 bytes a second against a floor of 20: slow, but received.
    QTest::newRow("above the floor") << 5 << 20 << false;
}

void TestDownloadFaults::speedFloor() {
    QFETCH(int, dripMs);
    QFETCH(int, floor);
    QFETCH(bool, fails);
    MisbehavingHttp server;
    RetrievalRig rig;
    QVERIFY(rig.connected());
    useServer(rig, server);
    MisbehavingHttp::Route drip;
    drip.kind = MisbehavingHttp::Route::Drip;
    drip.dripMs = dripMs;
    drip.body = result() + result(); // 78 bytes
    server.route("/Zunta/bob.txt", drip);
    rig.results->NMHTTP1->SetSpeedFloor(floor, 500);

    const QString chosen = rig.path(QStringLiteral("r.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    if (!fails) {
        QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
        QCOMPARE(RetrievalRig::read(chosen), drip.body);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == BusyFailure; }));
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(!rig.service.got(QStringLiteral("end,")));
    QCOMPARE(rig.frame->Memo1->toPlainText().count(QStringLiteral("下载速度过慢")), 2);
    QVERIFY(!rig.extraction->ReloadButton->hit()->isHidden());
}

// 4 GiB of body, generated as it is sent, goes to disk whole while the process stays small.
void TestDownloadFaults::hugeResultInBoundedMemory() {
    if (qEnvironmentVariableIntValue("ND_PROMPTER_BLOCK_MS") > 0) {
        QSKIP("no box opens here: the run with blocking boxes has nothing to add");
    }
    constexpr qint64 size = qint64(4) << 30;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (QStorageInfo(dir.path()).bytesAvailable() < size + (qint64(1) << 30)) {
        QSKIP("no room for a 4 GiB file in the temporary folder");
    }
    MisbehavingHttp server;
    MisbehavingHttp::Route huge;
    huge.kind = MisbehavingHttp::Route::Generated;
    huge.size = size;
    server.route("/Zunta/big.txt", huge);

    ResultDownload download;
    const QString target = dir.filePath(QStringLiteral("big.txt"));
    QString error = QStringLiteral("not done");
    bool done = false;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/Zunta/big.txt").arg(server.port()));
    QVERIFY(download.Fetch(url, target, [&](const QString &e) { error = e, done = true; }, nullptr));
    QVERIFY(QTest::qWaitFor([&] { return done; }, 170000));
    QCOMPARE(error, QString());
    QVERIFY(!download.MayBeIncomplete());

    const qint64 peakKb = statusKb("VmHWM:");
    // A body held in memory would take the whole 4 GiB and more. Streamed, the process stays
    // near 100 MB; the sanitizers' allocator keeps freed blocks in quarantine (a few hundred
    // MB more), so the bound is a quarter of the body, far below what buffering it takes.
    QVERIFY2(peakKb > 0 && peakKb < 1024 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
    QFile file(target);
    QCOMPARE(file.size(), size);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(26), MisbehavingHttp::generated(0, 26));
    QVERIFY(file.seek(size - 26));
    QCOMPARE(file.read(26), MisbehavingHttp::generated(size - 26, 26));
    file.close();
    QVERIFY(file.remove());
}

QTEST_MAIN(TestDownloadFaults)
#include "test_download_faults.moc"
