// make-location-db on small segment data files made here: block syntax, segment numbering
// and the refusal of data it cannot place.
#include "storage/location_db.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

// Writes text gzip-compressed, the form the tool reads its input in; returns true only when every
// byte was accepted and the file closed with Z_OK.
bool WriteGzip(const QString &path, const QByteArray &text) {
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb");
    if (!out) {
        return false;
    }
    const bool ok = gzwrite(out, text.constData(), unsigned(text.size())) == int(text.size());
    return gzclose(out) == Z_OK && ok;
}

} // namespace

class TestLocationDbTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void converts();
    void refusesBadData_data();
    void refusesBadData();
};

// Builds a param.dat with the tool, then reads it back through LocationDatabase, so the tool's
// output must suit the reader.
void TestLocationDbTool::converts() {
    QTemporaryDir dir;
    // Ids are any text ("a", "1b"); line k of "number-NNN" is segment NNN + k in four
    // digits; empty lines are unknown segments; the last block has no closing line.
    const QByteArray data = "type\n1,中国联通\nb,中国移动\n----------\narea\n9,北京 北京\na,广东 广州\n"
                            "1b,湖北 江汉（天门/仙桃/潜江）区\n----------\nnumber-130\n9,1\n\n\na,b\n----------\n"
                            "number-138\n\n1b,1";
    const QString input = dir.filePath(QStringLiteral("mobilephones.data"));
    const QString output = dir.filePath(QStringLiteral("param.dat"));
    QVERIFY(WriteGzip(input, data));
    QProcess tool;
    tool.start(QStringLiteral(ND_MAKE_LOCATION_DB), {input, output});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("make-location-db: 3 segments, 3 provinces, 3 cities\n"));

    QString error;
    const auto db = LocationDatabase::Open(output, &error);
    QVERIFY2(db, qPrintable(error));
    QCOMPARE(db->RowCount(), 3);
    const auto first = db->Lookup(QStringLiteral("1300000"));
    QVERIFY(first);
    QCOMPARE(QStringList({first->province, first->city, first->card}), QStringList({"北京", "北京", "中国联通"}));
    QVERIFY(!db->Lookup(QStringLiteral("1300001")));
    QCOMPARE(db->Lookup(QStringLiteral("1300003"))->card, QStringLiteral("中国移动"));
    // An area value is split at its space into province and city; the city keeps its slashes and
    // full-width brackets.
    QCOMPARE(db->Lookup(QStringLiteral("1380001"))->city, QStringLiteral("江汉（天门/仙桃/潜江）区"));
    QCOMPARE(db->Provinces(), (QStringList{"北京", "广东", "湖北"}));
}

// Unknown area and unknown type each refer to id 2 where only 1 is defined; bad prefix has only
// two digits after number-; the last case has a data line with no comma.
void TestLocationDbTool::refusesBadData_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("unknown area") << QByteArray("type\n1,x\n----------\narea\n1,a b\n----------\nnumber-130\n2,1\n");
    QTest::newRow("unknown type") << QByteArray("type\n1,x\n----------\narea\n1,a b\n----------\nnumber-130\n1,2\n");
    QTest::newRow("unknown block") << QByteArray("colour\n1,x\n");
    QTest::newRow("bad prefix") << QByteArray("type\n1,x\n----------\nnumber-13\n");
    QTest::newRow("line without comma") << QByteArray("type\nx\n");
}

void TestLocationDbTool::refusesBadData() {
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("bad.data"));
    const QString output = dir.filePath(QStringLiteral("param.dat"));
    QVERIFY(WriteGzip(input, data));
    QProcess tool;
    tool.start(QStringLiteral(ND_MAKE_LOCATION_DB), {input, output});
    QVERIFY(tool.waitForFinished(60000));
    // A refused input must fail with a nonzero exit and leave no output file, not even a partial
    // one.
    QVERIFY(tool.exitCode() != 0);
    QVERIFY(!QFile::exists(output));
}

QTEST_MAIN(TestLocationDbTool)
#include "test_location_db_tool.moc"
