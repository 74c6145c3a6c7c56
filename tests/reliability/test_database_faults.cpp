#include "storage/location_db.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// param.dat damaged after its header: a file that still looks like a Jet or an SQLite
// database but is cut short or has pages overwritten. Open refuses it with the database
// error naming the file, and a later good file opens as usual.

namespace {

const QList<LocationRow> Rows{
    {QStringLiteral("1390100"), QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("北京移动")},
    {QStringLiteral("1390200"), QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("广东移动")},
};

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDatabaseFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();

private:
    QTemporaryDir m_dir;
    QByteArray m_sqlite, m_jet;
};

void TestDatabaseFaults::initTestCase() {
    QString error;
    const QString sqlite = m_dir.filePath(QStringLiteral("good.sqlite"));
    QVERIFY2(LocationDatabase::WriteSqliteFile(sqlite, Rows, &error), qPrintable(error));
    m_sqlite = ReadAll(sqlite);

    const QString tsv = m_dir.filePath(QStringLiteral("rows.tsv"));
    QFile rows(tsv);
    QVERIFY(rows.open(QIODevice::WriteOnly));
    for (const LocationRow &row : Rows) {
        rows.write(QStringList{row.number, row.province, row.city, row.card}.join(u'\t').toUtf8() + '\n');
    }
    rows.close();
    const QString jet = m_dir.filePath(QStringLiteral("good.mdb"));
    QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ND_JET_FIXTURE), tsv, jet}), 0);
    m_jet = ReadAll(jet);
    QVERIFY(m_sqlite.size() >= 2 * 4096 && m_jet.size() >= 6 * 4096);
}

void TestDatabaseFaults::damagedFileIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("keep");      // bytes kept from the start (-1: all)
    QTest::addColumn<int>("overwrite"); // offset from which 512 bytes are overwritten (-1: none)
    QTest::addColumn<QList<int>>("zeroed"); // offset and length of each run of bytes set to 0
    QTest::newRow("sqlite cut after its header") << "sqlite" << 100 << -1 << QList<int>();
    QTest::newRow("sqlite cut inside its first page") << "sqlite" << 1024 << -1 << QList<int>();
    QTest::newRow("sqlite table page overwritten") << "sqlite" << -1 << 4096 << QList<int>();
    QTest::newRow("jet cut after its header page") << "jet" << 4096 << -1 << QList<int>();
    QTest::newRow("jet cut inside the catalog") << "jet" << 2 * 4096 + 100 << -1 << QList<int>();
    QTest::newRow("jet catalog definition overwritten") << "jet" << -1 << 2 * 4096 << QList<int>();
    QTest::newRow("jet catalog rows overwritten") << "jet" << -1 << 3 * 4096 << QList<int>();
    QTest::newRow("jet table definition overwritten") << "jet" << -1 << 4 * 4096 << QList<int>();
    // Found by fuzzing: a file whose table has no page map, which libmdb follows blindly.
    QTest::newRow("jet table without its page map") << "jet_without_page_map.mdb" << -1 << -1 << QList<int>();
    QTest::newRow("jet catalog without its page map") << "jet_catalog_without_page_map.mdb" << -1 << -1 << QList<int>();
}

void TestDatabaseFaults::damagedFileIsRefused() {
    QFETCH(QString, kind);
    QFETCH(int, keep);
    QFETCH(int, overwrite);
    QFETCH(QList<int>, zeroed);
    QByteArray bytes = kind == QLatin1String("sqlite") ? m_sqlite
                       : kind == QLatin1String("jet")  ? m_jet
                                                       : ReadAll(QStringLiteral(ND_RELIABILITY_DATA "/") + kind);
    QVERIFY(!bytes.isEmpty());
    if (keep >= 0) {
        bytes.truncate(keep);
    }
    if (overwrite >= 0) {
        for (int i = 0; i < 512; ++i) {
            bytes[overwrite + i] = char(0xA5 ^ i);
        }
    }
    for (qsizetype i = 0; i + 1 < zeroed.size(); i += 2) {
        bytes.replace(zeroed[i], zeroed[i + 1], QByteArray(zeroed[i + 1], '\0'));
    }
    const QString path = m_dir.filePath(QStringLiteral("param.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    QString error;
    const std::unique_ptr<LocationDatabase> db = LocationDatabase::Open(path, &error);
    QVERIFY2(!db, qPrintable(QStringLiteral("opened with %1 rows").arg(db ? db->RowCount() : 0)));
    QVERIFY2(error.contains(path), qPrintable(error));

    // The hold on the file went with the failure: the good file opens in its place.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kind == QLatin1String("sqlite") ? m_sqlite : m_jet);
    file.close();
    const std::unique_ptr<LocationDatabase> good = LocationDatabase::Open(path, &error);
    QVERIFY2(good, qPrintable(error));
    QCOMPARE(good->RowCount(), Rows.size());
}

QTEST_MAIN(TestDatabaseFaults)
#include "test_database_faults.moc"
