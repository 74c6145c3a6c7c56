#include "retrieval_rig.h"

#include "common/ftp_client.h"

#include <QProcess>
#include <QProgressBar>

// The FTP side of "导入文件检测" failing: the server refuses the account, or goes away
// while the file is on its way. Either way the page says the upload failed, nothing is
// sent to the service and "开始检测" stays hidden.

namespace {

// pyftpdlib with the service's account, taking uploads at `bytesPerSecond`.
class SlowFtpServer {
public:
    explicit SlowFtpServer(int bytesPerSecond) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ND_SLOW_FTP_SERVER), QString::number(m_port),
                                                              m_root.path(), QString::number(bytesPerSecond)});
        m_ready = m_process.waitForReadyRead(10000) && m_process.readLine().startsWith("ready");
    }
    ~SlowFtpServer() { Vanish(); }
    void Vanish() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    QStringList files() const { return QDir(m_root.path()).entryList(QDir::Files); }
    qint64 size(const QString &name) const { return QFileInfo(QDir(m_root.path()).filePath(name)).size(); }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

QString WriteNumbers(RetrievalRig &rig, int lines) {
    const QString path = rig.path(QStringLiteral("numbers.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray line("13900000000\r\n");
    file.write(line.repeated(lines));
    return path;
}

const QString UploadFailed = QStringLiteral("上传待检测文件失败,请重新上传!");
const QString UploadReady = QStringLiteral("上传待检测文件完成,请开始检测!");
const QString UploadRunning = QStringLiteral("正在上传待检测文件,请等待上传完成!");
const QString NothingUploaded = QStringLiteral("请先导入待检测号码文件!");

// Uploads `lines` numbers and waits until the page says the upload is complete.
bool UploadCompletes(RetrievalRig &rig, int lines) {
    rig.prompter.fileNames.enqueue(WriteNumbers(rig, lines));
    rig.check->LabFuncBtn3Click();
    return QTest::qWaitFor([&] { return rig.check->Label44->text() == UploadReady; }, 30000);
}

} // namespace

class TestFtpFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginRefused();
    void serverVanishesDuringUpload();
    void checkWaitsForConfirmedUpload();
    void failedSecondUploadLeavesNothingToCheck();
};

void TestFtpFaults::loginRefused() {
    SlowFtpServer ftp(1 << 20);
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->FtpPort = ftp.port();
    rig.ctx->FtpPassword = QStringLiteral("not-the-password");
    rig.prompter.fileNames.enqueue(WriteNumbers(rig, 3));
    rig.check->LabFuncBtn3Click();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == UploadFailed; }, 20000));
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
    QVERIFY(ftp.files().isEmpty());
    QVERIFY(!rig.service.got(QStringLiteral("filterfile,")));
}

void TestFtpFaults::serverVanishesDuringUpload() {
    SlowFtpServer ftp(64 * 1024);
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->FtpPort = ftp.port();
    const qint64 balance = rig.ctx->session.Balance();
    rig.prompter.fileNames.enqueue(WriteNumbers(rig, 100000)); // 1.3 MB: about 20 s at that rate
    rig.check->LabFuncBtn3Click();
    QProgressBar *bar = rig.check->ProgressBar2;
    // Part of the file is across: the server goes away.
    QVERIFY(QTest::qWaitFor([&] { return bar->isVisible() && bar->value() > bar->minimum(); }, 20000));
    ftp.Vanish();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == UploadFailed; }, 30000));
    QVERIFY(!bar->isVisible());
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
    QVERIFY(!rig.service.got(QStringLiteral("filterfile,")));
    QCOMPARE(rig.ctx->session.Balance(), balance);
}

// A second upload on a slow line after a completed one: from its start the start-check
// button is hidden and a click that reaches the handler is refused; the bar is full only
// when the server holds the whole file; then the check can start.
void TestFtpFaults::checkWaitsForConfirmedUpload() {
    SlowFtpServer ftp(64 * 1024);
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->FtpPort = ftp.port();
    QVERIFY(UploadCompletes(rig, 10));
    QVERIFY(!rig.check->FiltersButton->hit()->isHidden());

    const QString second = WriteNumbers(rig, 20000); // 260 KB: about 4 s at that rate
    rig.prompter.fileNames.enqueue(second);
    rig.check->LabFuncBtn3Click();
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
    QList<qint64> serverSizeWhenFull;
    connect(rig.check->Ftp(), &FtpClient::progress, this, [&](qint64 done, qint64 total) {
        if (done == total) {
            serverSizeWhenFull << ftp.size(QStringLiteral("filter_bob.txt"));
        }
    });
    QProgressBar *bar = rig.check->ProgressBar2;
    QVERIFY(QTest::qWaitFor([&] { return !bar->isHidden() && bar->value() > bar->minimum(); }, 20000));
    rig.check->LabFiltersClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == UploadReady; }, 30000));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{UploadRunning});
    QCOMPARE(serverSizeWhenFull, QList<qint64>{QFileInfo(second).size()});
    QVERIFY(!rig.service.got(QStringLiteral("filterfile,")));
    QVERIFY(!rig.check->FiltersButton->hit()->isHidden());
    rig.check->LabFiltersClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("filterfile,bob,secret,")); }));
}

// A second upload that fails leaves no start-check button: the file on the server is broken.
void TestFtpFaults::failedSecondUploadLeavesNothingToCheck() {
    SlowFtpServer ftp(64 * 1024);
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->FtpPort = ftp.port();
    QVERIFY(UploadCompletes(rig, 10));
    rig.prompter.fileNames.enqueue(WriteNumbers(rig, 100000));
    rig.check->LabFuncBtn3Click();
    QProgressBar *bar = rig.check->ProgressBar2;
    QVERIFY(QTest::qWaitFor([&] { return !bar->isHidden() && bar->value() > bar->minimum(); }, 20000));
    ftp.Vanish();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == UploadFailed; }, 30000));
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
    rig.check->LabFiltersClick();
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{NothingUploaded});
    QVERIFY(!rig.service.got(QStringLiteral("filterfile,")));
}

QTEST_MAIN(TestFtpFaults)
#include "test_ftp_faults.moc"
