#include "retrieval_rig.h"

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

} // namespace

class TestFtpFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginRefused();
    void serverVanishesDuringUpload();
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

QTEST_MAIN(TestFtpFaults)
#include "test_ftp_faults.moc"
