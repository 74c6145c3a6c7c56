// The per-number location table: one CSV line per entry from the segment's row, the
// carrier of the numbering plan where the row names none, GBK and CR LF throughout; or the
// same rows as a spreadsheet of text cells, read back by openpyxl.
#include "common/gbk.h"
#include "workspace/location_detail.h"
#include "workspace/sheet_writer.h"
#include "xlsx_dump.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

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

// The fields of one CSV line as a spreadsheet shows them: quotes taken off, "" as ".
QStringList CsvFields(const QString &line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"' && quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
            fields.last() += u'"';
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    while (!fields.isEmpty() && fields.last().isEmpty()) {
        fields.removeLast();
    }
    return fields;
}

NumberList TableList() {
    NumberList list;
    for (const char *entry : {"13800138000", "13000000004", "13800138000", "1380013", "17000000000", "15312345678",
                              "19912345678", "17051234567", "13912345678", "1391234567", "a,\"b"}) {
        list.append(QByteArray(entry));
    }
    list.append(Gbk::encode(u"北京"));
    list.append(QByteArray());
    return list;
}

SegmentDetailLookup TableLookup(QHash<QByteArray, int> *asked = nullptr) {
    return [asked](QByteArrayView segment, SegmentDetail *detail) {
        if (asked) {
            ++(*asked)[segment.toByteArray()];
        }
        const auto row = kRows.constFind(segment.toByteArray());
        if (row == kRows.cend()) {
            return false;
        }
        *detail = *row;
        return true;
    };
}

} // namespace

class TestLocationDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
    void unwritablePath();
    void spreadsheet_data() { table_data(); }
    void spreadsheet();
    void sheetsContinueBeyondTheRowLimit();
    void cancelledSpreadsheetLeavesNoFile();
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
    const NumberList list = TableList();
    QHash<QByteArray, int> asked;
    const SegmentDetailLookup lookup = TableLookup(&asked);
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

// The same table as a spreadsheet: one sheet, the same rows, every cell a text cell (so the
// numbers stay digits), each column as wide as its widest cell (a Chinese character two).
void TestLocationDetail::spreadsheet() {
    QFETCH(bool, current);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.XLSX"));
    QString error;
    QVERIFY2(WriteLocationDetail(path, TableList(), TableLookup(),
                                 current ? NumberingPlan::Current : NumberingPlan::Classic, &error),
             qPrintable(error));
    const QList<SheetDump> sheets = ReadXlsxBack(path, &error);
    QVERIFY2(sheets.size() == 1, qPrintable(error));
    QCOMPARE(sheets.at(0).title, QStringLiteral("归属地明细"));
    QList<QStringList> rows;
    for (const QString &line : expected.split(u'\n', Qt::SkipEmptyParts)) {
        rows << CsvFields(line);
    }
    QCOMPARE(sheets.at(0).texts(), rows);
    QList<int> widest(4, 0);
    for (const auto &row : sheets.at(0).rows) {
        for (int c = 0; c < row.size(); ++c) {
            const SheetCell &cell = row.at(c);
            if (cell.value.isNull()) {
                continue;
            }
            QCOMPARE(cell.type, QStringLiteral("s"));
            QCOMPARE(cell.format, QStringLiteral("@"));
            widest[c] = std::max(widest.at(c), SheetTextWidth(cell.text()));
        }
    }
    QCOMPARE(widest.at(2), 9); // "深圳/宝安": four wide characters and a slash
    // Widths come back with the cell padding the file format adds (under one character).
    for (int c = 0; c < 4; ++c) {
        const double width = sheets.at(0).widths.value(QString(QChar(u'A' + c))).toDouble();
        QVERIFY2(width >= widest.at(c) && width < std::max(8, widest.at(c) + 2) + 1,
                 qPrintable(QStringLiteral("column %1: %2 for %3").arg(c).arg(width).arg(widest.at(c))));
    }
}

// Rows beyond a sheet's limit go on in the next sheet, which starts with the header again.
void TestLocationDetail::sheetsContinueBeyondTheRowLimit() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    XlsxWriter sheet(path, QStringLiteral("明细"), {QStringLiteral("号码"), QStringLiteral("城市")}, {}, 0, 4);
    QList<QStringList> rows;
    for (int i = 0; i < 7; ++i) {
        rows << QStringList{QString::number(13800138000LL + i), QStringLiteral("城市%1").arg(i)};
        QVERIFY(sheet.AddRow(rows.last()));
    }
    QVERIFY2(sheet.Commit(), qPrintable(sheet.Error()));
    QCOMPARE(sheet.SheetCount(), 3);
    QString error;
    const QList<SheetDump> sheets = ReadXlsxBack(path, &error);
    QVERIFY2(sheets.size() == 3, qPrintable(error));
    const QStringList header{QStringLiteral("号码"), QStringLiteral("城市")};
    QCOMPARE(sheets.at(0).title, QStringLiteral("明细"));
    QCOMPARE(sheets.at(0).texts(), (QList<QStringList>{header, rows.at(0), rows.at(1), rows.at(2)}));
    QCOMPARE(sheets.at(1).title, QStringLiteral("明细 (2)"));
    QCOMPARE(sheets.at(1).texts(), (QList<QStringList>{header, rows.at(3), rows.at(4), rows.at(5)}));
    QCOMPARE(sheets.at(2).title, QStringLiteral("明细 (3)"));
    QCOMPARE(sheets.at(2).texts(), (QList<QStringList>{header, rows.at(6)}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
    // The count of sheets the program announces is the count the writer takes.
    for (const int count : {0, 3, 4, 6, 7}) {
        XlsxWriter other(dir.filePath(QStringLiteral("n.xlsx")), QStringLiteral("明细"), {QStringLiteral("号码")}, {}, 0,
                         4);
        for (int i = 0; i < count; ++i) {
            QVERIFY(other.AddRow(QStringList{QString::number(i)}));
        }
        QVERIFY(other.Commit());
        QCOMPARE(XlsxWriter::SheetsFor(count, 4), other.SheetCount());
    }
}

// A spreadsheet export stopped by its progress report (the window's 取消) leaves neither the
// file nor anything of the work beside it; an older file of that name stays as it was.
void TestLocationDetail::cancelledSpreadsheetLeavesNoFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    NumberList list;
    for (qint64 i = 0; i < 70000; ++i) {
        list.append(QByteArray::number(13800000000LL + i));
    }
    QString error;
    bool stopped = false;
    try {
        WriteLocationDetail(path, list, TableLookup(), NumberingPlan::Classic, &error,
                            [](qint64, qint64) { throw std::runtime_error("cancelled"); });
    } catch (const std::runtime_error &) {
        stopped = true;
    }
    QVERIFY(stopped);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("明细.xlsx")});
    QCOMPARE(ReadAll(path), QByteArray("old"));
}

QTEST_MAIN(TestLocationDetail)
#include "test_location_detail.moc"
