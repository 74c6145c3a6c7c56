/*
 * Checks the retrieval rules as plain functions: account URL encoding and the addresses built from
 * it, the local body file name, history stamps and their cut-off, segment matching, line counting
 * and splitting, and the refusal messages. Each _data slot adds named rows that its paired slot
 * reads with QFETCH, so each row reports as its own case.
 */
#include "retrieval/retrieval_rules.h"

#include <QtTest>

class TestRetrievalRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void urlEncode_data();
    void urlEncode();
    void resultAddresses();
    void localBodyFile_data();
    void localBodyFile();
    void historyStamp_data();
    void historyStamp();
    void segmentInList_data();
    void segmentInList();
    void lineCounter_data();
    void lineCounter();
    void splitTextLines();
    void refusals();
};

// A space becomes '+', the marks in the second row pass unchanged, and other reserved ASCII such
// as '~' becomes upper-case %XX. Each non-ASCII character is escaped byte by byte from its UTF-8
// form.
void TestRetrievalRules::urlEncode_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "Bob_7.x"
                           << "Bob_7.x";
    QTest::newRow("kept marks") << "!$'()*-.@_"
                                << "!$'()*-.@_";
    QTest::newRow("space") << "a b"
                           << "a+b";
    QTest::newRow("reserved") << "a#%&+/~"
                              << "a%23%25%26%2B%2F%7E";
    QTest::newRow("chinese with space") << "张 三"
                                        << "%E5%BC%A0+%E4%B8%89";
}

void TestRetrievalRules::urlEncode() {
    QFETCH(QString, account);
    QFETCH(QString, encoded);
    // The account goes in as UTF-8 bytes, which is why each Chinese character yields three
    // escapes.
    QCOMPARE(UrlEncode(account.toUtf8()), encoded);
}

void TestRetrievalRules::resultAddresses() {
    QCOMPARE(ResultUrl(QStringLiteral("10.0.0.5"), 8080, QStringLiteral("张 三")),
             QStringLiteral("http://10.0.0.5:8080/Zunta/%E5%BC%A0+%E4%B8%89.txt"));
    QCOMPARE(HistoryUrl(QStringLiteral("10.0.0.5"), 8080, QStringLiteral("bob"), QStringLiteral("20120304050607")),
             QStringLiteral("http://10.0.0.5:8080/Zunta/history/bob_20120304050607.txt"));
    // A stamp made from the service's text cannot leave the history folder or end the path.
    QCOMPARE(HistoryUrl(QStringLiteral("10.0.0.5"), 8080, QStringLiteral("bob"),
                        QStringLiteral("2012030405/../../x?a=1#b c\\d")),
             QStringLiteral("http://10.0.0.5:8080/Zunta/history/bob_2012030405%2F..%2F..%2Fx%3Fa%3D1%23b+c%5Cd.txt"));
}

// A lower-case .txt anywhere in the name keeps the name as it is, as the .txt.bak row shows. The
// match is case-sensitive, so .TXT still gets .txt appended.
void TestRetrievalRules::localBodyFile_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("body");
    QTest::newRow("no extension") << "/tmp/r"
                                  << "/tmp/r.txt";
    QTest::newRow("txt") << "/tmp/r.txt"
                         << "/tmp/r.txt";
    QTest::newRow("txt inside") << "/tmp/r.txt.bak"
                                << "/tmp/r.txt.bak";
    QTest::newRow("upper case") << "/tmp/r.TXT"
                                << "/tmp/r.TXT.txt";
}

void TestRetrievalRules::localBodyFile() {
    QFETCH(QString, chosen);
    QFETCH(QString, body);
    QCOMPARE(LocalBodyFile(chosen), body);
}

// Unpadded fields such as 2011-1-12 1:20:00 become the fourteen-digit stamp 20110112012000. Only
// stamps strictly later than that one are allowed.
void TestRetrievalRules::historyStamp_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the limit itself") << "2011-1-12 1:20:00"
                                      << "20110112012000" << false;
    QTest::newRow("one second later") << "2011-1-12 1:20:01"
                                      << "20110112012001" << true;
    QTest::newRow("earlier year") << "2010-12-31 23:59:59"
                                  << "20101231235959" << false;
    QTest::newRow("padded already") << "2012-10-05 13:04:09"
                                    << "20121005130409" << true;
}

void TestRetrievalRules::historyStamp() {
    QFETCH(QString, time);
    QFETCH(QString, stamp);
    QFETCH(bool, allowed);
    QCOMPARE(HistoryStamp(time), stamp);
    QCOMPARE(HistoryStampAllowed(HistoryStamp(time)), allowed);
}

// The typed segment is read as an integer, and its decimal form is compared with the listed text.
// So 0139000 becomes 139000: it matches a listed 139000 but not a listed 0139000.
void TestRetrievalRules::segmentInList_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("isInteger");
    QTest::newRow("listed") << QStringList{"1390000", "1390001", ""} << "1390001" << true << true;
    QTest::newRow("not listed") << QStringList{"1390000", ""} << "1390002" << false << true;
    QTest::newRow("typed with leading zero never matches itself")
        << QStringList{"0139000", ""} << "0139000" << false << true;
    QTest::newRow("leading zero matches its decimal form") << QStringList{"139000", ""} << "0139000" << true << true;
    QTest::newRow("not a number") << QStringList{"1390000", ""} << "13a0000" << false << false;
}

void TestRetrievalRules::segmentInList() {
    QFETCH(QStringList, listed);
    QFETCH(QString, segment);
    QFETCH(bool, found);
    QFETCH(bool, isInteger);
    // ok starts opposite to the expected value, so the check below passes only if SegmentInList
    // sets it.
    bool ok = !isInteger;
    QCOMPARE(SegmentInList(listed, segment, &ok), found);
    QCOMPARE(ok, isInteger);
}

// Each CR, LF or CR LF ends one line, and an open last line also counts. In the mixed row, three
// endings plus the final d give 4.
void TestRetrievalRules::lineCounter_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("lines");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("one without ending") << QByteArray("a") << qint64(1);
    QTest::newRow("crlf ended") << QByteArray("a\r\nb\r\n") << qint64(2);
    QTest::newRow("last open") << QByteArray("a\r\nb") << qint64(2);
    QTest::newRow("empty lines count") << QByteArray("\r\n\n\r") << qint64(3);
    QTest::newRow("mixed endings") << QByteArray("a\rb\nc\r\nd") << qint64(4);
}

void TestRetrievalRules::lineCounter() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, lines);
    LineCounter whole;
    whole.feed(text);
    QCOMPARE(whole.lines(), lines);
    // Fed byte by byte, a CR LF split between two pieces is still one ending.
    LineCounter pieces;
    for (char c : text) {
        pieces.feed(QByteArrayView(&c, 1));
    }
    QCOMPARE(pieces.lines(), lines);
}

// A trailing ending adds no empty line. Leading spaces and leading empty lines are kept, and a
// null string gives no lines.
void TestRetrievalRules::splitTextLines() {
    QCOMPARE(SplitTextLines(QStringLiteral("1390000\r\n139000\n 1390001\r1390002\r\n")),
             (QStringList{"1390000", "139000", " 1390001", "1390002"}));
    QCOMPARE(SplitTextLines(QStringLiteral("\r\n\r\nx")), (QStringList{"", "", "x"}));
    QVERIFY(SplitTextLines(QString()).isEmpty());
}

// With 3 as the first argument, 30000 passes and 29999 is refused. Uploads are refused from
// 104857600 bytes upward, which is 100 × 1024 × 1024. The upload balance check passes when both
// values are equal.
void TestRetrievalRules::refusals() {
    const QString poor = QStringLiteral("余额不足，请先充值!");
    QCOMPARE(SegmentCheckRefusal(3, 30000), QString());
    QCOMPARE(SegmentCheckRefusal(3, 29999), poor);
    const QString tooBig = QStringLiteral("上传文件不能大于100M!");
    QCOMPARE(UploadSizeRefusal(104857599), QString());
    QCOMPARE(UploadSizeRefusal(104857600), tooBig);
    // Sizes above 4 GiB are refused whatever they are modulo 4 GiB.
    QCOMPARE(UploadSizeRefusal((qint64(1) << 32) + 10), tooBig);
    QCOMPARE(UploadBalanceRefusal(1000, 1000), QString());
    QCOMPARE(UploadBalanceRefusal(1000, 999), QStringLiteral("余额不足!"));
}

// QTEST_APPLESS_MAIN runs without a QApplication, which these widget-free checks do not need.
QTEST_APPLESS_MAIN(TestRetrievalRules)
#include "test_retrieval_rules.moc"
