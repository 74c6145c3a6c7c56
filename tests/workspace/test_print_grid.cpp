/*
 * Checks how a table grid is split into printed pages. GridPages is tested on page heights given
 * in tenths of a millimetre. PrintGrid prints a 76-row QTableWidget to an A4 PDF, and pdftotext
 * pulls out its text, which must show the title on every page, a page-of-total footer and the rows
 * breaking at the computed point. The portrait and landscape prints share one printer and one
 * file, so the second print replaces the first PDF before it is read.
 */
#include "common/print_grid.h"

#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The text of a PDF, page by page (pdftotext separates pages with form feeds).
QStringList PdfPages(const QString &pdf) {
    // Runs pdftotext in layout mode, writing to standard output ("-"), so each grid row stays on
    // one line and cells can be matched with \s+. A 30 s timeout or a non-zero exit gives an empty
    // list, which then fails the page-count checks.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The output ends with a form feed, which would otherwise leave an empty last entry counted as
    // a page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

} // namespace

// Qt Test runs each private slot as a test function, and pageArithmetic runs once for each row of
// pageArithmetic_data.
class TestPrintGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageArithmetic_data();
    void pageArithmetic();
    void printsRowsTitleAndFooters();
};

void TestPrintGrid::pageArithmetic_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");
    // 2970 (A4 portrait) holds 74 rows, so 75 rows need a second page. 2100 holds 50, so 101 rows
    // make 3 pages (50, 50, 1). 2090 holds only 49, and 98 rows fill exactly 2.
    QTest::newRow("A4 portrait, one page") << 2970 << 74 << 74 << 1;
    QTest::newRow("A4 portrait, one row over") << 2970 << 75 << 74 << 2;
    QTest::newRow("210 mm high") << 2100 << 101 << 50 << 3;
    QTest::newRow("209 mm high") << 2090 << 98 << 49 << 2;
    // Zero rows give zero pages, while the per-page count is still reported.
    QTest::newRow("no rows") << 2970 << 0 << 74 << 0;
}

void TestPrintGrid::pageArithmetic() {
    QFETCH(int, height);
    QFETCH(int, rows);
    // Only the height varies here; the width stays 2100.
    const GridPageLayout layout = GridPages(2100, height, rows);
    QTEST(layout.rowsPerPage, "perPage");
    QTEST(layout.pages, "pages");
}

void TestPrintGrid::printsRowsTitleAndFooters() {
    // The test is skipped rather than failed when pdftotext is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QSKIP("pdftotext (poppler-utils) is not installed");
    }
    QTemporaryDir dir;
    // Row 0 holds the header cells, so the data rows are row1 to row75. At 74 rows a page, page 1
    // ends at row73 and page 2 gets row74 and row75.
    QTableWidget grid(76, 2);
    grid.setColumnWidth(0, 60);
    grid.setColumnWidth(1, 120);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("时间")));
    grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("金额")));
    for (int r = 1; r < grid.rowCount(); ++r) {
        grid.setItem(r, 0, new QTableWidgetItem(QStringLiteral("row%1").arg(r)));
        grid.setItem(r, 1, new QTableWidgetItem(QString::number(r * 100)));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    printer.setOutputFileName(pdf);
    QCOMPARE(PrintGrid(&grid, QStringLiteral("消费明细"), QPageLayout::Portrait, &printer), QString());

    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), 2); // 76 rows at 74 per page
    QVERIFY(pages[0].contains(QStringLiteral("消费明细")));
    QVERIFY(pages[1].contains(QStringLiteral("消费明细")));
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("当前页:\\s+1\\s+总页数：\\s+2"))));
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("当前页:\\s+2\\s+总页数：\\s+2"))));
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("时间\\s+金额"))));
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("row73\\s+7300"))));
    QVERIFY(!pages[0].contains(QStringLiteral("row74")));
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("row74\\s+7400"))));
    QVERIFY(pages[1].contains(QStringLiteral("row75")));
    // Rows run down the page in order: header first, title above them.
    QVERIFY(pages[0].indexOf(QStringLiteral("消费明细")) < pages[0].indexOf(QStringLiteral("时间")));
    // The trailing space keeps row10 to row19 from matching row1.
    QVERIFY(pages[0].indexOf(QStringLiteral("row1 ")) < pages[0].indexOf(QStringLiteral("row73")));

    // Landscape: A4's short side (595 pt, 209.9 mm) counts as 209 mm, so 49 rows a page.
    QCOMPARE(PrintGrid(&grid, QStringLiteral("消费明细"), QPageLayout::Landscape, &printer), QString());
    // With the header as row 0, 49 rows a page put row0 to row48 on page 1 and row49 onward on
    // page 2.
    const QStringList landscape = PdfPages(pdf);
    QCOMPARE(landscape.size(), 2);
    QVERIFY(landscape[0].contains(QStringLiteral("row48")));
    QVERIFY(!landscape[0].contains(QStringLiteral("row49")));
    QVERIFY(landscape[1].contains(QStringLiteral("row49")));
}

QTEST_MAIN(TestPrintGrid)
#include "test_print_grid.moc"
