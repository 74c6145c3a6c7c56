// Merging a user's segment table into param.dat: reading the table (separators, header,
// GBK or UTF-8, refused lines), the merge counts, the file replaced only when complete,
// and the command itself.
#include "common/gbk.h"
#include "storage/location_db.h"
#include "storage/location_merge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using Rows = QList<LocationRow>;

// Turns a row into its four fields, so lists of rows can be compared as lists of string lists.
QStringList RowText(const LocationRow &row) {
    return {row.number, row.province, row.city, row.card};
}

QList<QStringList> RowTexts(const Rows &rows) {
    QList<QStringList> texts;
    for (const LocationRow &row : rows) {
        texts.append(RowText(row));
    }
    return texts;
}

// True only when the file opened and every byte was written.
bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be read; the tests use it to prove a database's bytes
// did not change.
QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The old database of every file test: two segments, the second one twice.
const Rows OldRows = {{"1300000", "山东", "济南", "中国联通"},
                      {"1380000", "北京", "北京", "中国移动"},
                      {"1380000", "北京", "北京", "重复行"}};

} // namespace

class TestLocationMerge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTable_data();
    void readsTable();
    void refusesBadLines_data();
    void refusesBadLines();
    void mergesRows();
    void mergesGbkAndUtf8Files_data();
    void mergesGbkAndUtf8Files();
    void refusedWriteKeepsOldFile_data();
    void refusedWriteKeepsOldFile();
    void command();
};

// Every case but the last must yield the same two rows. Separators may be comma, tab or bar, and
// line ends LF, CR LF or a lone CR. Chinese and English headers are skipped. A UTF-8 BOM, quotes,
// surrounding blanks, empty lines and a trailing separator after four fields are all dropped.
void TestLocationMerge::readsTable_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> two = {{"1990000", "北京", "北京", "中国电信"}, {"1660001", "广东", "广州", "中国联通"}};
    QTest::newRow("commas, header") << QByteArray("号段,省份,城市,运营商\n1990000,北京,北京,中国电信\n"
                                                  "1660001,广东,广州,中国联通\n")
                                    << two;
    QTest::newRow("tabs, CR LF, blanks") << QByteArray("\r\n 1990000\t北京 \t 北京\t中国电信\r\n\r\n"
                                                       "1660001\t广东\t广州\t中国联通")
                                         << two;
    QTest::newRow("bars, CR, English header")
        << QByteArray("segment|province|city|carrier\r1990000|北京|北京|中国电信\r1660001|广东|广州|中国联通\r") << two;
    QTest::newRow("quotes, trailing separator, BOM")
        << QByteArray("\xEF\xBB\xBF\"1990000\",\"北京\",北京,中国电信,\n1660001,广东,广州,\"中国联通\"\n") << two;
    // Here the trailing comma follows only three fields, so it yields an empty fourth field
    // instead of being dropped.
    QTest::newRow("empty carrier") << QByteArray("1700000,北京,北京,\n")
                                   << QList<QStringList>{{"1700000", "北京", "北京", ""}};
    QTest::newRow("empty text") << QByteArray() << QList<QStringList>{};
}

void TestLocationMerge::readsTable() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, rows);
    // A clean table refuses nothing and leaves firstBadLine at 0, so 0 means no bad line and real
    // line numbers start at 1.
    const SegmentTable table = ParseSegmentTable(text);
    QCOMPARE(RowTexts(table.rows), rows);
    QCOMPARE(table.refused, 0);
    QCOMPARE(table.firstBadLine, 0);
}

// Line numbers count every physical line, the header and empty lines included.
void TestLocationMerge::refusesBadLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("firstBadLine");
    QTest::addColumn<QString>("reason"); // a part of the reason
    const QByteArray head = "号段,省份,城市,运营商\n1990000,北京,北京,中国电信\n";
    QTest::newRow("three fields") << head + "1990001,北京,北京\n1990002,北京\n" << 1 << 2 << 3 << QString("4 fields");
    QTest::newRow("short segment") << head + "199000,北京,北京,中国电信\n" << 1 << 1 << 3 << QString("7 digits");
    // 0100000 has seven digits yet is refused with the same reason as a six-digit segment.
    QTest::newRow("not a mobile segment") << head + "0100000,北京,北京,中国电信\n"
                                          << 1 << 1 << 3 << QString("7 digits");
    // A header is recognised only on the first line; a repeated one is a bad data line.
    QTest::newRow("header only first") << head + "号段,省份,城市,运营商\n" << 1 << 1 << 3 << QString("7 digits");
    QTest::newRow("empty city") << head + "1990001,北京,,中国电信\n" << 1 << 1 << 3 << QString("city is empty");
    QTest::newRow("segment twice") << head + "\n1990000,上海,上海,中国电信\n" << 1 << 1 << 4 << QString("line 2");
    // Not UTF-8, so read as GBK: "\xB1\xB1" is 北, a lone "\xFF" is nothing.
    QTest::newRow("undecodable") << QByteArray("1990000,a,b,c\n1990001,\xB1\xB1\xFF,x,y\n") << 1 << 1 << 2
                                 << QString("undecodable");
}

void TestLocationMerge::refusesBadLines() {
    QFETCH(QByteArray, text);
    QFETCH(int, good);
    QFETCH(int, refused);
    QFETCH(int, firstBadLine);
    QFETCH(QString, reason);
    const SegmentTable table = ParseSegmentTable(text);
    QCOMPARE(table.rows.size(), good);
    QCOMPARE(table.refused, refused);
    QCOMPARE(table.firstBadLine, firstBadLine);
    QVERIFY2(table.firstBadReason.contains(reason), qPrintable(table.firstBadReason));
}

// MergeLocationRows edits rows in place. 1990000 and 1000000 are new and added. 1380000 differs
// from its first row and is replaced. 1300000 equals its first row in all four fields, so it
// counts as unchanged. The extra 1380000 row is kept.
void TestLocationMerge::mergesRows() {
    Rows rows = OldRows;
    const LocationMergeCounts counts = MergeLocationRows(rows, {{"1990000", "北京", "北京", "中国电信"},
                                                                {"1380000", "天津", "天津", "中国移动"},
                                                                {"1300000", "山东", "济南", "中国联通"},
                                                                {"1000000", "x", "y", "z"}});
    QCOMPARE(counts.added, 2);
    QCOMPARE(counts.replaced, 1);
    QCOMPARE(counts.unchanged, 1);
    // The first row of 1380000 (the one lookups read) is replaced; rows end in segment order.
    QCOMPARE(RowTexts(rows), (QList<QStringList>{{"1000000", "x", "y", "z"},
                                                 {"1300000", "山东", "济南", "中国联通"},
                                                 {"1380000", "天津", "天津", "中国移动"},
                                                 {"1380000", "北京", "北京", "重复行"},
                                                 {"1990000", "北京", "北京", "中国电信"}}));
}

void TestLocationMerge::mergesGbkAndUtf8Files_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("GBK") << false;
    QTest::newRow("UTF-8") << true;
}

void TestLocationMerge::mergesGbkAndUtf8Files() {
    QFETCH(bool, utf8);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("param.dat"));
    const QString tablePath = dir.filePath(QStringLiteral("table.txt"));
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(database, OldRows, &error), qPrintable(error));
    const QString text = QStringLiteral("号段|省份|城市|运营商\r\n1990000|内蒙古|呼和浩特|中国电信\r\n"
                                        "1380000|北京|北京|中国移动\r\n1300000|山东|青岛|中国联通\r\n"
                                        "13x0000|山东|青岛|中国联通\r\n");
    QVERIFY(WriteBytes(tablePath, utf8 ? text.toUtf8() : Gbk::encode(text)));

    LocationMergeReport report;
    QVERIFY2(MergeSegmentTableFile(database, tablePath, false, &report, &error), qPrintable(error));
    QCOMPARE(report.table.utf8, utf8);
    QCOMPARE(report.table.refused, 1);
    QCOMPARE(report.table.firstBadLine, 5);
    QCOMPARE(report.counts.added, 1);
    QCOMPARE(report.counts.replaced, 1);
    QCOMPARE(report.counts.unchanged, 1);
    QVERIFY(report.written);
    // The new file is built under the .part name beside the database; after success none is left
    // over.
    QVERIFY(!QFile::exists(database + QStringLiteral(".part")));

    const auto db = LocationDatabase::Open(database, &error);
    QVERIFY2(db, qPrintable(error));
    QCOMPARE(db->RowCount(), 4);
    QCOMPARE(RowText(*db->Lookup(QStringLiteral("1990000"))),
             (QStringList{"1990000", "内蒙古", "呼和浩特", "中国电信"}));
    QCOMPARE(db->Lookup(QStringLiteral("1300000"))->city, QStringLiteral("青岛"));
    QCOMPARE(db->Lookup(QStringLiteral("1380000"))->card, QStringLiteral("中国移动"));
}

void TestLocationMerge::refusedWriteKeepsOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("no room for the new file") << "part is a folder";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("database held by the program") << "held";
}

// In every case the merge must fail with an error and report nothing written. The database bytes
// and the folder's file list must be untouched, and the old data must still open without 1990000.
void TestLocationMerge::refusedWriteKeepsOldFile() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    const QString database = folder + QStringLiteral("/param.dat");
    const QString tablePath = dir.filePath(QStringLiteral("table.txt"));
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(database, OldRows, &error), qPrintable(error));
    QVERIFY(WriteBytes(tablePath, "1990000,北京,北京,中国电信\n"));
    const QByteArray before = ReadBytes(database);

    std::unique_ptr<LocationDatabase> holder;
    if (how == QLatin1String("part is a folder")) {
        // Nothing can be created where the new file would go.
        QVERIFY(QDir().mkdir(database + QStringLiteral(".part")));
    } else if (how == QLatin1String("read-only")) {
        if (::geteuid() == 0) {
            QSKIP("the superuser writes into read-only folders");
        }
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // An open LocationDatabase holds the file, so the merge must refuse instead of replacing
        // it under the holder.
        holder = LocationDatabase::Open(database, &error);
        QVERIFY2(holder, qPrintable(error));
    }

    LocationMergeReport report;
    error.clear();
    const bool ok = MergeSegmentTableFile(database, tablePath, false, &report, &error);
    // Write permission is restored before any check, so a failed QVERIFY cannot leave a folder
    // that QTemporaryDir is unable to delete.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QVERIFY(!report.written);
    QCOMPARE(ReadBytes(database), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("param.dat")});
    // The holder is released first; otherwise its hold would make this Open fail.
    holder.reset();
    const auto db = LocationDatabase::Open(database, &error);
    QVERIFY2(db, qPrintable(error));
    QVERIFY(!db->Lookup(QStringLiteral("1990000")));
}

void TestLocationMerge::command() {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("param.dat"));
    const QString tablePath = dir.filePath(QStringLiteral("table.txt"));
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(database, OldRows, &error), qPrintable(error));
    QVERIFY(WriteBytes(tablePath, Gbk::encode(u"1990000\t北京\t北京\t中国电信\n1990001\t北京\n")));
    auto run = [&](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral(ND_LOCATION_MERGE), arguments);
        tool.waitForFinished(60000);
        // readAll reads the current read channel, standard output by default, so only that text is
        // searched.
        return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAll()));
    };

    const QByteArray before = ReadBytes(database);
    auto [code, output] = run({tablePath, QStringLiteral("--db"), database, QStringLiteral("--dry-run")});
    QCOMPARE(code, 0);
    QVERIFY2(output.contains(QStringLiteral("添加 1 个号段 (added), 替换 0 个 (replaced)")), qPrintable(output));
    QCOMPARE(ReadBytes(database), before);

    std::tie(code, output) = run({tablePath, QStringLiteral("--db=") + database});
    QCOMPARE(code, 0);
    QVERIFY2(output.contains(QStringLiteral("第 2 行 (line 2)")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("已写入")), qPrintable(output));
    QCOMPARE(LocationDatabase::Open(database, &error)->Lookup(QStringLiteral("1990000"))->card,
             QStringLiteral("中国电信"));

    QCOMPARE(run({tablePath, QStringLiteral("--db"), dir.filePath(QStringLiteral("missing.dat"))}).first, 1);
    QCOMPARE(run({QStringLiteral("--bogus")}).first, 2);
    QCOMPARE(run({}).first, 2);
}

QTEST_MAIN(TestLocationMerge)
#include "test_location_merge.moc"
