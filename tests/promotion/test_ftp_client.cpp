/*
 * Tests FtpClient against a LocalFtpServer in three ways. It checks the standalone list-line
 * parser on Unix and DOS style entries. It runs a queued series of uploads, listings and a delete
 * over one control connection. It checks that failed requests report false together with the
 * server's reply text. Requests are issued back to back without waiting: the client queues them,
 * reports Busy until the queue drains, and emits one completion signal per request, which the
 * QSignalSpy objects record in order, so each result is read from the spy position matching its
 * place in the queue.
 */
#include "common/ftp_client.h"
#include "local_ftp_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestFtpClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseListLine_data();
    void parseListLine();
    void uploadListDeleteOnOneConnection();
    void errorsCarryServerReply_data();
    void errorsCarryServerReply();
};

void TestFtpClient::parseListLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    // Each row pairs one listing line with the file name the parser must return; an empty name
    // means the line holds no file entry.
    QTest::newRow("unix") << "-rw-r--r--   1 owner    group           5 Dec 12 13:04 a.jpg"
                          << "a.jpg";
    // The size runs past the usual column width and the date ends in a year instead of a time, so
    // the name starts further right than in the row above.
    QTest::newRow("long size moves the name") << "-rw-r--r--   1 owner    group    123456789012 Dec 12  2025 big.jpg"
                                              << "big.jpg";
    QTest::newRow("name with blanks and #") << "-rw-r--r-- 1 o g 5 Jan  1 10:00 广东#my pic.jpg"
                                            << "广东#my pic.jpg";
    // DOS-style line: date, time with AM/PM, size, then the name.
    QTest::newRow("dos") << "12-01-26  10:00AM                 1234 all#b.jpg"
                         << "all#b.jpg";
    // A summary line with only two fields must yield no name rather than a wrong one.
    QTest::newRow("too few fields") << "total 3"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFtpClient::parseListLine() {
    QFETCH(QString, line);
    QFETCH(QString, name);
    QCOMPARE(ParseFtpListLine(line), name);
}

// Against a server like the service's: GBK names, a login folder below the root.
void TestFtpClient::uploadListDeleteOnOneConnection() {
    LocalFtpServer server({QStringLiteral("home/admin"), true});
    QVERIFY(server.ready());
    server.makeDir(QStringLiteral("pic/province"));
    server.makeFile(QStringLiteral("pic/province/all#old.jpg"));
    QTemporaryDir local;
    const QString picture = local.filePath(QStringLiteral("p.jpg"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The 300000-byte size is checked again in the last progress signal and in the size of the
    // stored file.
    file.write(QByteArray(300000, 'j'));
    file.close();

    FtpClient ftp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("admin"), QStringLiteral("kelmo4071"));
    QSignalSpy progress(&ftp, &FtpClient::progress);
    QSignalSpy uploaded(&ftp, &FtpClient::uploaded);
    QSignalSpy listed(&ftp, &FtpClient::listed);
    QSignalSpy deleted(&ftp, &FtpClient::deleted);

    // Requests queue up and run in order.
    ftp.Upload(picture, QStringLiteral("/pic/province/广东#p.jpg"));
    ftp.List(QStringLiteral("/pic/province"));
    ftp.Delete(QStringLiteral("/pic/province/all#old.jpg"));
    ftp.List(QStringLiteral("/pic/province"));
    ftp.Upload(picture, QStringLiteral("filter_张三.txt")); // no leading "/": the login folder
    // Busy is already true before any event-loop turn, so the calls above only queue work.
    QVERIFY(ftp.Busy());
    // Waiting for the second upload covers the whole queue, because requests finish in order and
    // that upload is queued last.
    QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 2, 30000);
    QVERIFY(!ftp.Busy());

    QCOMPARE(uploaded.at(1).at(0).toBool(), true);
    // The path without a leading slash lands in the login folder home/admin, and nothing lands at
    // the server root.
    QCOMPARE(server.files(QStringLiteral("home/admin")), QStringList({"filter_张三.txt"}));
    QCOMPARE(server.files(QString()), QStringList());
    QCOMPARE(uploaded.at(0).at(0).toBool(), true);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), 300000);
    QCOMPARE(progress.last().at(1).toLongLong(), 300000);
    QCOMPARE(QFileInfo(server.path(QStringLiteral("pic/province/广东#p.jpg"))).size(), 300000);

    QCOMPARE(listed.at(0).at(0).toBool(), true);
    // The first listing ran after the first upload and before the delete, so it holds both
    // pictures; it is sorted because the order of entries is up to the server.
    QStringList first = listed.at(0).at(1).toStringList();
    first.sort();
    QCOMPARE(first, QStringList({"all#old.jpg", "广东#p.jpg"}));
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.at(0).at(0).toBool(), true);
    // The second listing ran after the delete and holds only the uploaded picture.
    QCOMPARE(listed.at(1).at(1).toStringList(), QStringList({"广东#p.jpg"}));
    QCOMPARE(server.files(QStringLiteral("pic/province")), QStringList({"广东#p.jpg"}));
    QTRY_COMPARE(server.sessions(), 1); // one control connection for all five requests
}

void TestFtpClient::errorsCarryServerReply_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reply"); // start of the text the error must carry
    // A wrong password fails at login with 530; the other rows name a folder or file that does not
    // exist and expect 550.
    QTest::newRow("wrong password") << "nope"
                                    << "list"
                                    << "530";
    QTest::newRow("missing folder") << "kelmo4071"
                                    << "list"
                                    << "550";
    QTest::newRow("delete missing file") << "kelmo4071"
                                         << "delete"
                                         << "550";
    QTest::newRow("upload into missing folder") << "kelmo4071"
                                                << "upload"
                                                << "550";
}

void TestFtpClient::errorsCarryServerReply() {
    QFETCH(QString, password);
    QFETCH(QString, operation);
    QFETCH(QString, reply);
    LocalFtpServer server;
    QVERIFY(server.ready());
    server.makeDir(QStringLiteral("pic/region"));
    QTemporaryDir local;
    const QString picture = local.filePath(QStringLiteral("p.jpg"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();

    FtpClient ftp(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("admin"), password);
    QList<std::pair<bool, QString>> done;
    connect(&ftp, &FtpClient::listed, this, [&done](bool ok, const QStringList &, const QString &e) {
        done.append({ok, e});
    });
    connect(&ftp, &FtpClient::deleted, this, [&done](bool ok, const QString &e) { done.append({ok, e}); });
    connect(&ftp, &FtpClient::uploaded, this, [&done](bool ok, const QString &e) { done.append({ok, e}); });
    if (operation == QLatin1String("list")) {
        // With the wrong password the folder exists, so only the login can fail; with the right
        // password the folder is missing.
        ftp.List(password == QLatin1String("nope") ? QStringLiteral("/pic/region") : QStringLiteral("/pic/none"));
    } else if (operation == QLatin1String("delete")) {
        ftp.Delete(QStringLiteral("/pic/region/none.jpg"));
    } else {
        ftp.Upload(picture, QStringLiteral("/pic/none/p.jpg"));
    }
    // Every handler appends to done, so exactly one entry means the single request finished with
    // one report.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    QCOMPARE(done.at(0).first, false);
    const QString error = done.at(0).second;
    // The error must start with the reply code, for example "550" for the missing folder.
    QVERIFY2(error.startsWith(reply), qPrintable(error));
    QVERIFY2(error.size() > 4, qPrintable(error)); // the server's words, not just its code
}

QTEST_MAIN(TestFtpClient)
#include "test_ftp_client.moc"
