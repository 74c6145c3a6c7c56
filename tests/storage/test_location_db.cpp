/*
 * Checks the location database readers against one set of rows. The same fixture is written two
 * ways: as SQLite by LocationDatabase::WriteSqliteFile, and as a password-protected Jet 4 file by
 * an outside Python generator. Each opened database must then give the same province, city,
 * segment and lookup answers. Other tests check that an open database holds its file exclusively
 * until the object is destroyed, that non-database files and files without the mobile table are
 * refused with an error naming the path, that JetFile reads tables of packaged Access files, and
 * that the built param.dat answers basic lookups. init gives every test function and data row a
 * fresh temporary directory.
 */
#include "storage/location_db.h"
#include "storage/location_db_jet.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The same rows go into an SQLite file and a Jet 4 file; both must answer alike.
// Table order matters: the duplicate 1380013 comes second and must lose, and 1390001
// comes before 1390000 so that the city listing has to sort.
const QList<LocationRow> FixtureRows = {
    {"1380013", "北京", "北京", "中国移动"}, {"1380013", "上海", "上海", "重复"},
    {"1390001", "广东", "广州", "中国联通"}, {"1390000", "广东", "广州", "O'Brien"},
    {"1300001", "广东", "深圳", "中国联通"}, {"1391111", "广东", "韶关'新", ""},
    {"1330000", "安徽", "合肥", "中国电信"}, {"1350000", "上海", "上海", "中国移动"},
    {"号段", "上海", "上海", "文字号段"},
};

// Flattens rows to number/province/city/card joined by spaces, so a whole result list, order
// included, is checked in one QCOMPARE; an empty card leaves a trailing slash, as in
// 1391111/广东/韶关'新/.
QString Describe(const QList<LocationRow> &rows) {
    QStringList parts;
    for (const LocationRow &r : rows) {
        parts << r.number + '/' + r.province + '/' + r.city + '/' + r.card;
    }
    return parts.join(u' ');
}

// Returns the program's standard output decoded as UTF-8; exitCode becomes -1 when the process did
// not end normally, so callers comparing with 0 or 1 count a crash as a failure.
QString Run(const QString &program, const QStringList &args, int *exitCode) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestLocationDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function and every data row; replacing the pointer
    // destroys the previous QTemporaryDir and the files left in it.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void backendsAnswerAlike_data();
    void backendsAnswerAlike();
    void secondOpenerIsRefused();
    void refusesOtherFiles_data();
    void refusesOtherFiles();
    void readsForeignJetFiles_data();
    void readsForeignJetFiles();
    void defaultDatabase();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Returns the path of a Jet file that mdbtools has confirmed, or an empty string when a tool
    // is missing or any check fails.
    QString MakeJetFixture();
};

// Writes the fixture rows as a password-protected Jet 4 file with our generator and
// proves the file with mdbtools' own programs before any reader of ours sees it.
QString TestLocationDb::MakeJetFixture() {
    // python3 is searched only in /usr/bin, and the mdbtools programs on PATH; a missing tool
    // leads to a failed test in backendsAnswerAlike, not a skip.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    const QString tables = QStandardPaths::findExecutable(QStringLiteral("mdb-tables"));
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (python.isEmpty() || tables.isEmpty() || exporter.isEmpty()) {
        return {};
    }
    // The generator reads tab-separated UTF-8 lines in fixture order, so the duplicate and the
    // unsorted rows reach the Jet file in the same order as in the SQLite one.
    const QString tsv = m_dir->filePath(QStringLiteral("rows.tsv"));
    QFile f(tsv);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    for (const LocationRow &r : FixtureRows) {
        f.write((QStringList{r.number, r.province, r.city, r.card}.join(u'\t') + '\n').toUtf8());
    }
    f.close();
    const QString mdb = m_dir->filePath(QStringLiteral("param.mdb"));
    int code = 0;
    // Only the generator's exit code is checked; its output is discarded.
    Run(python,
        {QStringLiteral(ND_SOURCE_DIR "/tests/storage/make_jet_fixture.py"), tsv, mdb, QStringLiteral("--password"),
         QStringLiteral("qzvt")},
        &code);
    if (code != 0) {
        qWarning("fixture generator failed");
        return {};
    }
    // mdb-tables -1 prints one table name per line, so the file must hold exactly one user table,
    // mobile.
    if (Run(tables, {QStringLiteral("-1"), mdb}, &code) != QStringLiteral("mobile\n") || code != 0) {
        qWarning("mdb-tables does not list the table");
        return {};
    }
    // Builds the CSV that mdb-export must print: a header, then every field quoted except an empty
    // card, which is expected bare. The 1391111 row, for example, becomes "1391111","广东","韶关'新",
    // with nothing after the last comma. Comparing the whole text also proves that the row order
    // was kept.
    QString expected = QStringLiteral("number,province,city,card\n");
    for (const LocationRow &r : FixtureRows) {
        expected += QStringLiteral("\"%1\",\"%2\",\"%3\",%4\n")
                        .arg(r.number, r.province, r.city, r.card.isEmpty() ? QString() : '"' + r.card + '"');
    }
    const QString exported = Run(exporter, {mdb, QStringLiteral("mobile")}, &code);
    if (exported != expected || code != 0) {
        qWarning("mdb-export gives:\n%s", qPrintable(exported));
        return {};
    }
    // The stored database password, unmasked the way Access masks it.
    if (Run(python,
            {QStringLiteral(ND_SOURCE_DIR "/tests/storage/make_jet_fixture.py"), QStringLiteral("--read-password"), mdb},
            &code) != QStringLiteral("qzvt\n")) {
        qWarning("password not stored");
        return {};
    }
    return mdb;
}

// The kind column only chooses how the file is produced; every later check runs unchanged for both
// backends.
void TestLocationDb::backendsAnswerAlike_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("jet4 with password") << "jet";
}

void TestLocationDb::backendsAnswerAlike() {
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("sqlite")) {
        path = m_dir->filePath(QStringLiteral("param.dat"));
        QString error;
        QVERIFY2(LocationDatabase::WriteSqliteFile(path, FixtureRows, &error), qPrintable(error));
    } else {
        path = MakeJetFixture();
        QVERIFY2(!path.isEmpty(), "the Jet fixture could not be made and proven with mdbtools");
    }

    QString error;
    // Open gives a null pointer on failure and fills error, which QVERIFY2 then prints.
    const auto db = LocationDatabase::Open(path, &error);
    QVERIFY2(db, qPrintable(error));
    // All nine fixture rows count, the second 1380013 and the non-digit 号段 included, so loading
    // drops nothing.
    QCOMPARE(db->RowCount(), FixtureRows.size());

    // Provinces are distinct and sorted, not in table order: the expected lists follow pinyin
    // order (an, bei, guang, shang), and the cities below follow it too (guang, shao, shen).
    QCOMPARE(db->Provinces(), (QStringList{"安徽", "北京", "广东", "上海"}));
    // 广州 is listed once although two rows carry it, and the apostrophe in 韶关'新 survives, so quotes
    // inside stored text must not break the query.
    QCOMPARE(db->Cities(QStringLiteral("广东")), (QStringList{"广州", "韶关'新", "深圳"}));
    QCOMPARE(db->Cities(QStringLiteral("上海")), QStringList{"上海"});
    // Text carrying quotes and an always-true condition must match no province, so the argument
    // has to be treated as a value, not as query text.
    QCOMPARE(db->Cities(QStringLiteral("广东' or '1'='1")), QStringList());

    // Segments come back ordered by number, so 1390000 precedes 1390001 although the table stores
    // them the other way round.
    QCOMPARE(Describe(db->SegmentsOfCity(QStringLiteral("广州"))),
             QStringLiteral("1390000/广东/广州/O'Brien 1390001/广东/广州/中国联通"));
    // The second 1380013 row belongs to 上海, so it is listed here. The text segment 号段 sorts after
    // the digit segments.
    QCOMPARE(Describe(db->SegmentsOfCity(QStringLiteral("上海"))),
             QStringLiteral("1350000/上海/上海/中国移动 1380013/上海/上海/重复 号段/上海/上海/文字号段"));
    QCOMPARE(Describe(db->SegmentsOfCity(QStringLiteral("韶关'新"))), QStringLiteral("1391111/广东/韶关'新/"));
    QVERIFY(db->SegmentsOfCity(QStringLiteral("杭州")).isEmpty());

    // For a duplicated segment, Lookup yields the first row in table order (北京), not the later 上海
    // row.
    const auto first = db->Lookup(QStringLiteral("1380013"));
    QVERIFY(first);
    QCOMPARE(Describe({*first}), QStringLiteral("1380013/北京/北京/中国移动"));
    // A near miss, a number containing a quote and an empty string all give no row, without any
    // error.
    QVERIFY(!db->Lookup(QStringLiteral("1380014")));
    QVERIFY(!db->Lookup(QStringLiteral("138'001")));
    QVERIFY(!db->Lookup(QString()));

    // Find takes bytes rather than QString and returns a pointer to a row held by db, so it is
    // usable only while db lives; the duplicate again resolves to the first row.
    const LocationRow *found = db->Find("1380013");
    QVERIFY(found);
    QCOMPARE(found->province, QStringLiteral("北京"));
    QCOMPARE(db->Find("1391111")->city, QStringLiteral("韶关'新"));
    QVERIFY(!db->Find("1380014"));
    QVERIFY(!db->Find("13800130")); // a segment is compared whole, not by prefix
    // Bytes that match no segment also give null.
    QVERIFY(!db->Find("\xB1\xB1\xBE\xA9"));
    // A number that is not plain ASCII is found by its text, and by its GBK bytes.
    QCOMPARE(db->Lookup(QStringLiteral("号段"))->card, QStringLiteral("文字号段"));
    QVERIFY(db->Find("\xBA\xC5\xB6\xCE") && db->Find("\xBA\xC5\xB6\xCE")->card == QStringLiteral("文字号段"));
}

// A second Open in the same process fails with an error naming the path and containing 独占. A
// non-blocking flock from another process exits 1, so the hold is a lock that flock(1) also sees.
void TestLocationDb::secondOpenerIsRefused() {
    const QString path = m_dir->filePath(QStringLiteral("param.dat"));
    QString error;
    QVERIFY(LocationDatabase::WriteSqliteFile(path, FixtureRows, &error));
    {
        auto db = LocationDatabase::Open(path, &error);
        QVERIFY2(db, qPrintable(error));

        auto second = LocationDatabase::Open(path, &error);
        QVERIFY(!second);
        QVERIFY2(error.contains(path) && error.contains(QStringLiteral("独占")), qPrintable(error));

        // Another process meets the same hold.
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        // The cross-process check is silently left out when flock is not installed.
        if (!flock.isEmpty()) {
            int code = 0;
            Run(flock, {QStringLiteral("-n"), path, QStringLiteral("true")}, &code);
            QCOMPARE(code, 1);
        }
    }
    // Released with the object.
    QVERIFY2(LocationDatabase::Open(path, &error), qPrintable(error));
}

void TestLocationDb::refusesOtherFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<none>": no file; "<sqlite>": SQLite without mobile
    QTest::addColumn<QString>("reason");
    // A missing file has an empty reason, so its error only has to contain the path.
    QTest::newRow("missing") << "param.dat" << QByteArray("<none>") << "";
    QTest::newRow("empty") << "param.dat" << QByteArray() << "不是可识别的数据库文件";
    QTest::newRow("text") << "param.dat" << QByteArray("1380013,北京\n") << "不是可识别的数据库文件";
    // A valid SQLite file holding only some other table must be refused with a message naming the
    // absent table mobile.
    QTest::newRow("sqlite without the table") << "param.dat" << QByteArray("<sqlite>") << "mobile";
    QTest::newRow("jet without the table") << "Monitor.mdb" << QByteArray("<monitor>") << "mobile";
}

void TestLocationDb::refusesOtherFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(name);
    if (content == "<sqlite>") {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "create table other(number text)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else if (content == "<monitor>") {
        const QString monitor = QStringLiteral("/usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb");
        if (!QFile::exists(monitor)) {
            QSKIP("mrtg-contrib is not installed");
        }
        QVERIFY(QFile::copy(monitor, path));
    } else if (content != "<none>") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString error;
    QVERIFY(!LocationDatabase::Open(path, &error));
    QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
}

// Columns are asked for by name and must come back in the asked order; rowCount -1 means the total
// is not checked, only the first row.
void TestLocationDb::readsForeignJetFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("firstRow");
    QTest::newRow("Jet 4 (Access 2000)") << "/usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb"
                                         << "Monitor_Authenticate" << QStringList{"linenumber", "EMail_Address"} << 1
                                         << QStringList{"1234567890", "nobody@sunnyline.co.za"};
    QTest::newRow("Jet 3 (Access 97)") << "/usr/share/doc/fp-units-db/3.2.2/examples/odbc/testodbc.mdb.gz"
                                       << "FPdev" << QStringList{"UserName", "InstEmail"} << -1
                                       << QStringList{"Michael Van Canneyt", "Michael@tfdec1.fys.kuleuven.ac.be"};
}

void TestLocationDb::readsForeignJetFiles() {
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(int, rowCount);
    QFETCH(QStringList, firstRow);
    if (!QFile::exists(file)) {
        QSKIP("the Debian package with this Access file is not installed");
    }
    QString path = file;
    // The Jet 3 sample is packaged gzip-compressed, so it is unpacked into the temporary directory
    // and that copy is read.
    if (file.endsWith(QLatin1String(".gz"))) {
        path = m_dir->filePath(QStringLiteral("unpacked.mdb"));
        QProcess gunzip;
        gunzip.setStandardOutputFile(path);
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
        QVERIFY(gunzip.waitForFinished() && gunzip.exitCode() == 0);
    }
    QStringList names;
    QString error;
    // TableNames must list the user tables and leave out the system table MSysObjects.
    QVERIFY2(JetFile::TableNames(path, &names, &error), qPrintable(error));
    QVERIFY2(names.contains(table), qPrintable(names.join(u',')));
    QVERIFY(!names.contains(QStringLiteral("MSysObjects")));

    QList<QStringList> rows;
    QVERIFY2(JetFile::ReadTable(path, table, columns, &rows, &error), qPrintable(error));
    if (rowCount >= 0) {
        QCOMPARE(rows.size(), rowCount);
    }
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first(), firstRow);

    // Asking for a column the table lacks fails the whole read, and the error names that column.
    QVERIFY(!JetFile::ReadTable(path, table, {QStringLiteral("no_such_column")}, &rows, &error));
    QVERIFY(error.contains(QStringLiteral("no_such_column")));
}

// Skipped when the build produced no param.dat; otherwise the shipped data must at least hold
// 1380013 in 北京, 32 provinces beginning with 安徽, and 深圳 in 广东.
void TestLocationDb::defaultDatabase() {
    const QString built = QStringLiteral(ND_PROGRAM_DIR "/param.dat");
    if (!QFile::exists(built)) {
        QSKIP("param.dat was not built (no segment data configured)");
    }
    // A copy, so that a running program holding the built file does not matter.
    const QString path = m_dir->filePath(QStringLiteral("param.dat"));
    QVERIFY(QFile::copy(built, path));
    QString error;
    const auto db = LocationDatabase::Open(path, &error);
    QVERIFY2(db, qPrintable(error));
    const auto row = db->Lookup(QStringLiteral("1380013"));
    QVERIFY(row);
    QCOMPARE(row->province, QStringLiteral("北京"));
    QCOMPARE(row->city, QStringLiteral("北京"));
    QVERIFY(db->Find("1380013") && db->Find("1380013")->city == QStringLiteral("北京"));
    const QStringList provinces = db->Provinces();
    QCOMPARE(provinces.size(), 32);
    QCOMPARE(provinces.first(), QStringLiteral("安徽"));
    QVERIFY(db->Cities(QStringLiteral("广东")).contains(QStringLiteral("深圳")));
    const QList<LocationRow> beijing = db->SegmentsOfCity(QStringLiteral("北京"));
    QVERIFY(!beijing.isEmpty());
    // QString < compares UTF-16 code units, which for seven-digit segments is numeric order.
    QVERIFY(std::is_sorted(beijing.cbegin(), beijing.cend(),
                           [](const LocationRow &a, const LocationRow &b) { return a.number < b.number; }));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestLocationDb)
#include "test_location_db.moc"
