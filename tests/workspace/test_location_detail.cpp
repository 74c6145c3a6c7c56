// The per-number location table: one CSV line per entry from the segment's row, the
// carrier of the numbering plan where the row names none, GBK and CR LF throughout.
#include "common/gbk.h"
#include "workspace/location_detail.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows of a small location database, by segment.
const QHash<QByteArray, SegmentDetail> kRows = {
    {"1380013", {"北京", "北京", "中国移动"}},
    {"1300000", {"广东", "深圳/宝安", "中国联通"}},
    {"1700000", {"上海", "上海", "未知"}}, // as some rows of the shipped data say
    {"1531234", {"湖北", "江汉,天门", ""}},
};

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestLocationDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
    void unwritablePath();
};

void TestLocationDetail::table_data() {
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("expected"); // lines joined by "\n", CR LF in the file
    const QString known = QStringLiteral("号码,省份,城市,运营商\n"
                                         "13800138000,北京,北京,中国移动\n"
                                         "13000000004,广东,深圳/宝安,中国联通\n"
                                         "13800138000,北京,北京,中国移动\n"
                                         "1380013,北京,北京,中国移动\n");
    // Rows without a carrier and numbers without a row: only 11-digit entries get the
    // plan's carrier; everything else stays empty.
    QTest::newRow("classic plan") << false
                                  << known + QStringLiteral("17000000000,上海,上海,\n"
                                                            "15312345678,湖北,\"江汉,天门\",中国电信\n"
                                                            "19912345678,,,\n"
                                                            "17051234567,,,\n"
                                                            "13912345678,,,中国移动\n"
                                                            "1391234567,,,\n"
                                                            "\"a,\"\"b\",,,\n"
                                                            "北京,,,\n"
                                                            ",,,\n");
    QTest::newRow("current plan") << true
                                  << known + QStringLiteral("17000000000,上海,上海,中国电信\n"
                                                            "15312345678,湖北,\"江汉,天门\",中国电信\n"
                                                            "19912345678,,,中国电信\n"
                                                            "17051234567,,,中国移动\n"
                                                            "13912345678,,,中国移动\n"
                                                            "1391234567,,,\n"
                                                            "\"a,\"\"b\",,,\n"
                                                            "北京,,,\n"
                                                            ",,,\n");
}

void TestLocationDetail::table() {
    QFETCH(bool, current);
    QFETCH(QString, expected);
    NumberList list;
    for (const char *entry : {"13800138000", "13000000004", "13800138000", "1380013", "17000000000", "15312345678",
                              "19912345678", "17051234567", "13912345678", "1391234567", "a,\"b"}) {
        list.append(QByteArray(entry));
    }
    list.append(Gbk::encode(u"北京"));
    list.append(QByteArray());

    QHash<QByteArray, int> asked;
    const SegmentDetailLookup lookup = [&asked](QByteArrayView segment, SegmentDetail *detail) {
        ++asked[segment.toByteArray()];
        const auto row = kRows.constFind(segment.toByteArray());
        if (row == kRows.cend()) {
            return false;
        }
        *detail = *row;
        return true;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.csv"));
    QString error;
    QVERIFY2(WriteLocationDetail(path, list, lookup, current ? NumberingPlan::Current : NumberingPlan::Classic, &error),
             qPrintable(error));
    QCOMPARE(ReadAll(path), Gbk::encode(QString(expected).replace(u'\n', QStringLiteral("\r\n"))));
    // Each segment is asked once, however many numbers it has.
    QCOMPARE(asked.value("1380013"), 1);
    QCOMPARE(asked.size(), 10);
}

void TestLocationDetail::unwritablePath() {
    QTemporaryDir dir;
    NumberList list;
    list.append(QByteArray("13800138000"));
    const SegmentDetailLookup none = [](QByteArrayView, SegmentDetail *) { return false; };
    QString error;
    QVERIFY(!WriteLocationDetail(dir.filePath(QStringLiteral("missing/out.csv")), list, none, NumberingPlan::Classic,
                                 &error));
    QVERIFY(error.contains(QStringLiteral("missing/out.csv")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(!WriteLocationDetail(dir.filePath(QStringLiteral("folder")), list, none, NumberingPlan::Classic, &error));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

QTEST_MAIN(TestLocationDetail)
#include "test_location_detail.moc"
