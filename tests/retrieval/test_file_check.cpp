#include "retrieval_rig.h"

#include "common/ftp_client.h"
#include "local_ftp_server.h"
#include "storage/program_folder.h"

#include <QProcess>
#include <QProgressBar>

// "导入文件检测": the checks before an upload, the upload itself, and "开始检测".
class TestFileCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uploadThenCheck();
    void uploadLandsInLoginFolder_data();
    void uploadLandsInLoginFolder();
    void refusedBeforeUpload_data();
    void refusedBeforeUpload();
    void failedUpload();
    void sourceUploadsAsItsNumbers();
    void sourceRefusedBeforeUpload_data();
    void sourceRefusedBeforeUpload();

private:
    static QString writeLines(RetrievalRig &rig, const QString &name, int lines);
};

QString TestFileCheck::writeLines(RetrievalRig &rig, const QString &name, int lines) {
    const QString path = rig.path(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < lines; ++i) {
        file.write(QByteArray::number(13900000000LL + i) + "\r\n");
    }
    return path;
}

void TestFileCheck::uploadThenCheck() {
    LocalFtpServer ftp;
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->FtpPort = ftp.port();
    SegmentCheckPage *page = rig.check;
    const QString first = writeLines(rig, QStringLiteral("first.txt"), 1000);
    rig.ctx->session.SetBalance(1000);
    rig.prompter.fileNames.enqueue(first);
    // The dialog starts in the program folder as the program resolves it, not where the
    // program file lies (an installed copy's folder the user cannot write).
    QTemporaryDir installed;
    SetInstallFolderForTesting(installed.path());
    QTest::mouseClick(page->FuncBtn3->hit(), Qt::LeftButton);
    SetInstallFolderForTesting(QString());
    QCOMPARE(rig.prompter.texts(QStringLiteral("open")), QStringList{installed.path()});
    QCOMPARE(rig.prompter.titles(QStringLiteral("open")), QStringList{"打开待检测号码文件"});
    QCOMPARE(page->Label44->text(), QStringLiteral("正在准备上传......"));
    QVERIFY(rig.frame->PanMain->isEnabled());
    const QString ready = QStringLiteral("上传待检测文件完成,请开始检测!");
    QVERIFY(QTest::qWaitFor([&] { return page->Label44->text() == ready; }, 20000));
    QVERIFY(!page->FiltersButton->hit()->isHidden());
    QVERIFY(page->ProgressBar2->isHidden());
    QCOMPARE(RetrievalRig::read(ftp.path(QStringLiteral("filter_bob.txt"))), RetrievalRig::read(first));
    const int sessionsAfterFirst = ftp.sessions();

    // "开始检测" names no file: the account name links it to the upload.
    QTest::mouseClick(page->FiltersButton->hit(), Qt::LeftButton);
    QCOMPARE(page->Label44->text(), QStringLiteral("正在检测......"));
    QVERIFY(!rig.frame->PanMain->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return rig.service.text() == QStringLiteral("filterfile,bob,secret,"); }));
    rig.reply(QStringLiteral("filterfile;fail;文件中没有有效号码"));
    QVERIFY(QTest::qWaitFor([&] { return rig.frame->PanMain->isEnabled(); }));
    QCOMPARE(page->Label44->text(), QStringLiteral("文件中没有有效号码"));
    QVERIFY(!page->FiltersButton->hit()->isHidden());

    // A second upload goes over the connection that is already open.
    const QString second = writeLines(rig, QStringLiteral("second.txt"), 7);
    rig.prompter.fileNames.enqueue(second);
    page->LabFuncBtn3Click();
    QVERIFY(QTest::qWaitFor(
        [&] { return RetrievalRig::read(ftp.path(QStringLiteral("filter_bob.txt"))) == RetrievalRig::read(second); },
        20000));
    QVERIFY(QTest::qWaitFor([&] { return page->Label44->text() == ready; }));
    QCOMPARE(ftp.sessions(), sessionsAfterFirst);
    QVERIFY(ftp.sessions() >= 1);
}

void TestFileCheck::uploadLandsInLoginFolder_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("loginFolder"); // below the served folder; empty: the same
    QTest::newRow("login folder below the root") << "bob"
                                                 << "home/admin";
    QTest::newRow("account name in GBK") << "张三"
                                         << "home/admin";
    QTest::newRow("login folder is the root") << "bob"
                                              << "";
}

// The service's server speaks GBK and may start a session below its root: the number
// file goes to the folder the session starts in, under the account's name.
void TestFileCheck::uploadLandsInLoginFolder() {
    QFETCH(QString, account);
    QFETCH(QString, loginFolder);
    LocalFtpServer ftp({loginFolder, true});
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    rig.ctx->FtpPort = ftp.port();
    rig.ctx->session.UserName = account;
    rig.ctx->session.SetBalance(10);
    const QString numbers = writeLines(rig, QStringLiteral("numbers.txt"), 5);
    rig.prompter.fileNames.enqueue(numbers);
    rig.check->LabFuncBtn3Click();
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.check->Label44->text() == QStringLiteral("上传待检测文件完成,请开始检测!"); }, 20000));
    const QString name = QStringLiteral("filter_") + account + QStringLiteral(".txt");
    const QString landed = loginFolder.isEmpty() ? name : loginFolder + QLatin1Char('/') + name;
    QCOMPARE(ftp.files(QFileInfo(landed).path()), QStringList{name});
    QCOMPARE(RetrievalRig::read(ftp.path(landed)), RetrievalRig::read(numbers));
    if (!loginFolder.isEmpty()) {
        QCOMPARE(ftp.files(QString()), QStringList()); // nothing at the server's root
    }
}

void TestFileCheck::refusedBeforeUpload_data() {
    QTest::addColumn<qint64>("size"); // sparse file of zero bytes, one line
    QTest::addColumn<int>("lines");   // or a file of this many lines
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("message");
    const QString tooBig = QStringLiteral("上传文件不能大于100M!");
    QTest::newRow("exactly 100 MiB") << qint64(104857600) << 0 << qint64(1000000) << tooBig;
    // One byte less passes the size test and meets the balance test (one line, no balance).
    QTest::newRow("one byte less") << qint64(104857599) << 0 << qint64(0) << "余额不足!";
    QTest::newRow("above 4 GiB, small modulo 4 GiB") << (qint64(1) << 32) + 10 << 0 << qint64(1000000) << tooBig;
    QTest::newRow("one line more than the balance") << qint64(-1) << 1000 << qint64(999) << "余额不足!";
}

void TestFileCheck::refusedBeforeUpload() {
    QFETCH(qint64, size);
    QFETCH(int, lines);
    QFETCH(qint64, balance);
    QFETCH(QString, message);
    RetrievalRig rig;
    rig.ctx->FtpPort = 9; // nothing may be uploaded anyway
    QString path;
    if (size >= 0) {
        path = rig.path(QStringLiteral("sparse.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    } else {
        path = writeLines(rig, QStringLiteral("lines.txt"), lines);
    }
    rig.ctx->session.SetBalance(balance);
    rig.prompter.fileNames.enqueue(path);
    rig.check->LabFuncBtn3Click();
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{message});
    QVERIFY(rig.check->Ftp() == nullptr);
    QVERIFY(rig.check->Label44->isHidden());
}

void TestFileCheck::failedUpload() {
    RetrievalRig rig;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    rig.ctx->FtpPort = closed.serverPort();
    closed.close();
    rig.ctx->session.SetBalance(10);
    rig.prompter.fileNames.enqueue(writeLines(rig, QStringLiteral("x.txt"), 3));
    rig.check->LabFuncBtn3Click();
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.check->Label44->text() == QStringLiteral("上传待检测文件失败,请重新上传!"); }, 20000));
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
}

// A delimited file goes up as the text file of its numbers, one a line, in GBK.
void TestFileCheck::sourceUploadsAsItsNumbers() {
    LocalFtpServer ftp;
    QVERIFY(ftp.ready());
    RetrievalRig rig;
    rig.ctx->FtpPort = ftp.port();
    rig.ctx->session.SetBalance(10);
    const QString csv = rig.path(QStringLiteral("客户.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF姓名,手机,备注\r\n\"张三, 销售\",138 0013 8000,\"多行\r\n13900139000\"\r\n李四,+86 137-0013-7000,\r\n");
    file.close();
    rig.prompter.fileNames.enqueue(csv);
    rig.check->LabFuncBtn3Click();
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.check->Label44->text() == QStringLiteral("上传待检测文件完成,请开始检测!"); }, 20000));
    QCOMPARE(RetrievalRig::read(ftp.path(QStringLiteral("filter_bob.txt"))),
             QByteArray("13800138000\r\n13700137000\r\n"));
}

void TestFileCheck::sourceRefusedBeforeUpload_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind"); // the box shown
    QTest::addColumn<QString>("text"); // what it says, in part
    // One line, three numbers: the balance is weighed against the numbers.
    QTest::newRow("more numbers than the balance")
        << "three.csv" << QByteArray("13800138000,13900139000,13700137000") << "information" << "余额不足!";
    QTest::newRow("damaged spreadsheet") << "broken.xlsx" << QByteArray("PK\x03\x04 not a package") << "error"
                                         << "broken.xlsx";
}

void TestFileCheck::sourceRefusedBeforeUpload() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    RetrievalRig rig;
    rig.ctx->FtpPort = 9; // nothing may be uploaded anyway
    rig.ctx->session.SetBalance(2);
    const QString path = rig.path(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    rig.prompter.fileNames.enqueue(path);
    rig.check->LabFuncBtn3Click();
    const QStringList shown = rig.prompter.texts(kind);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(text), qPrintable(shown.first()));
    QVERIFY(rig.check->Ftp() == nullptr);
}

QTEST_MAIN(TestFileCheck)
#include "test_file_check.moc"
