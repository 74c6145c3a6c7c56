// The number-source reader: spreadsheets, delimited files and phone books written by
// other programs (python3-openpyxl, python3-xlwt, hand-made packages) read against the
// lists they were written from; unreadable files; text files exactly as before; and the
// workspace's import of them.

#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "widgets/skin.h"
#include "workspace/install_workspace.h"
#include "workspace/number_source.h"
#include "workspace/source_cells.h"
#include "workspace/workspace_page.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// Copies the entries from index `from` on into byte arrays so QCOMPARE can print the difference;
// `from` = 1 skips the entry a test put in before reading.
QList<QByteArray> EntriesOf(const NumberList &list, qint64 from = 0) {
    QList<QByteArray> out;
    for (qint64 i = from; i < list.size(); ++i) {
        out.append(list.at(i).toByteArray());
    }
    return out;
}

// The counts are compared one to one with the SourceReport fields of the same names.
struct Expected {
    QList<QByteArray> numbers;
    qint64 sheets = 0;
    qint64 rows = 0;
    qint64 cards = 0;
    qint64 skipped = 0;
};

// NAME.expected: the numbers, one a line, then "sheets rows cards skipped".
Expected ReadExpected(const QString &path) {
    QFile file(path);
    Expected e;
    // A missing file gives an empty Expected, so readsSourcesAsWritten fails on its isEmpty check
    // instead of comparing zero counts.
    if (!file.open(QIODevice::ReadOnly)) {
        return e;
    }
    // Trailing blank lines are dropped first so a final newline never becomes the counts line:
    // "13800138000\n1 3 0 2\n" splits into three pieces, the empty last one goes, and "1 3 0 2"
    // gives the counts.
    QList<QByteArray> lines = file.readAll().split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.isEmpty()) {
        return e;
    }
    const QList<QByteArray> counts = lines.takeLast().split(' ');
    // Any other field count leaves every count at zero, yet the last line is still taken out of
    // the numbers.
    if (counts.size() == 4) {
        e.sheets = counts[0].toLongLong();
        e.rows = counts[1].toLongLong();
        e.cards = counts[2].toLongLong();
        e.skipped = counts[3].toLongLong();
    }
    e.numbers = lines;
    return e;
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only, so the calling test carries
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestNumberSource : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One folder serves every test function: initTestCase fills it, and some tests add files of
    // their own to it.
    QString fixture(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();

    void readsSourcesAsWritten_data();
    void readsSourcesAsWritten();
    void unreadableSourcesLeaveListAsItWas_data();
    void unreadableSourcesLeaveListAsItWas();
    void textFilesReadAsBefore_data();
    void textFilesReadAsBefore();
    void numericCells_data();
    void numericCells();
    void summaryTexts_data();
    void summaryTexts();
    void cancelLeavesListAsItWas_data();
    void cancelLeavesListAsItWas();
    void segmentsOfNumbers();

    void windowImportTellsWhatWasRead();
};

void TestNumberSource::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The fixtures are written by other programs than ours; a missing module fails here.
    QProcess python;
    // The script receives the folder as its only argument and writes each fixture there together
    // with its .expected file.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ND_SOURCE_DIR "/tests/workspace/make_number_sources.py"), m_dir.path()});
    QVERIFY(python.waitForFinished(120000));
    // Both a crash and a non-zero exit fail here, with the script's standard error as the message.
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAllStandardError().constData());
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
}

// Each row names a source file and the .expected list it was written from.
void TestNumberSource::readsSourcesAsWritten_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xlsx by openpyxl, three sheets") << "sheets.xlsx" << "sheets.expected";
    QTest::newRow("xlsx with formulas and shared strings") << "formulas.xlsx" << "formulas.expected";
    QTest::newRow("long xlsx, prefixed, deflated") << "long.xlsx" << "long.expected";
    QTest::newRow("long xlsx, prefixed, stored") << "long_stored.xlsx" << "long_stored.expected";
    QTest::newRow("xls by xlwt") << "book.xls" << "book.expected";
    QTest::newRow("ods with repeated rows and cells") << "table.ods" << "table.expected";
    QTest::newRow("CRM csv, UTF-8 with BOM") << "crm.csv" << "crm.expected";
    QTest::newRow("GBK csv") << "gbk.csv" << "gbk.expected";
    QTest::newRow("semicolon csv") << "semicolon.csv" << "semicolon.expected";
    QTest::newRow("tsv") << "list.tsv" << "list.expected";
    QTest::newRow("UTF-16 tsv") << "unicode.tsv" << "unicode.expected";
    QTest::newRow("vCard 2.1") << "phone21.vcf" << "phone21.expected";
    QTest::newRow("vCard 3.0") << "phone30.vcf" << "phone30.expected";
    QTest::newRow("vCard 4.0") << "phone40.vcf" << "phone40.expected";
}

void TestNumberSource::readsSourcesAsWritten() {
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const Expected want = ReadExpected(fixture(expected));
    QVERIFY(!want.numbers.isEmpty());

    // The reader appends to what the list holds.
    NumberList list;
    // A seed entry shows that reading appends rather than replaces.
    list.append(QByteArrayView("keep me"));
    SourceReport report;
    QString error;
    QVERIFY2(ReadNumberSource(fixture(file), list, &report, &error), qPrintable(error));
    QCOMPARE(list.at(0), QByteArrayView("keep me"));
    QCOMPARE(EntriesOf(list, 1), want.numbers);
    // The report counts only what this read added, not the seed.
    QCOMPARE(report.numbers, qint64(want.numbers.size()));
    QCOMPARE(report.sheets, want.sheets);
    QCOMPARE(report.rows, want.rows);
    QCOMPARE(report.cards, want.cards);
    QCOMPARE(report.skipped, want.skipped);
    // Every source here is a spreadsheet, delimited file or phone book, so the report has
    // something to say, unlike with a plain text file.
    QVERIFY(report.any());
}

void TestNumberSource::unreadableSourcesLeaveListAsItWas_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    // `reason` is a piece of the error text that must appear beside the file's path.
    QTest::newRow("damaged zip") << "damaged.xlsx" << "文件已损坏";
    QTest::newRow("encrypted xlsx") << "locked.xlsx" << "密码";
    QTest::newRow("xls with a password") << "locked.xls" << "密码";
    QTest::newRow("0 bytes") << "empty.xlsx" << "0 字节";
    QTest::newRow("text named .xlsx") << "notes.xlsx" << "不是 Excel 电子表格文件";
    QTest::newRow("zip without a workbook") << "archive.xlsx" << "不是电子表格文件";
    QTest::newRow("ods repeating a number past any sheet") << "repeated.ods" << "单元格过多";
    // For a missing file the only required text is its name.
    QTest::newRow("missing csv") << "gone.csv" << "gone.csv";
}

void TestNumberSource::unreadableSourcesLeaveListAsItWas() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    NumberList list;
    list.append(QByteArrayView("13800138000"));
    SourceReport report;
    QString error;
    QVERIFY(!ReadNumberSource(fixture(file), list, &report, &error));
    // A failed read adds nothing: the seed entry stands alone.
    QCOMPARE(EntriesOf(list), QList<QByteArray>{"13800138000"});
    QVERIFY2(error.contains(fixture(file)), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!report.any());
}

// Anything that is not a spreadsheet, delimited file or phone book is a number text
// file, read exactly as ReadNumberFile reads it.
void TestNumberSource::textFilesReadAsBefore_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // `bytes` is written to `name` in the shared folder before the test reads it.
    QTest::newRow("txt with blanks and padding") << "a.txt" << QByteArray(" 138 0013 8000\r\n\r\nabc,def\n13900139000");
    QTest::newRow("no suffix, CR line ends") << "list" << QByteArray("1\r2\r\r3\r");
    // The explicit size keeps the embedded NUL and the bytes after it, which building from the
    // plain pointer would cut off at the NUL.
    QTest::newRow("text past a NUL") << "b.dat" << QByteArray("13800138000\n\0 13900139000\n", 27);
    // The kind asserted below is Text even for vCard content, so this content alone does not make
    // the file a phone book.
    QTest::newRow("vCard text named .txt") << "c.txt" << QByteArray("BEGIN:VCARD\r\nTEL:13800138000\r\nEND:VCARD\r\n");
}

void TestNumberSource::textFilesReadAsBefore() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = fixture(name);
    WriteAll(path, bytes);
    // The same file is read by the old reader and by the source reader; the lists must match and
    // the report stays empty.
    QCOMPARE(NumberSourceKind(path), SourceKind::Text);
    NumberList before;
    NumberList now;
    QString error;
    QVERIFY(ReadNumberFile(path, before, &error));
    SourceReport report;
    QVERIFY(ReadNumberSource(path, now, &report, &error));
    QVERIFY(now == before);
    QVERIFY(!report.any());
}

void TestNumberSource::numericCells_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("number");
    // Only whole, non-negative values of eleven digits from 10000000000 to 19999999999 pass:
    // 1.38e10 is the whole number 13800000000 and is accepted, while 9999999999 (ten digits) and
    // 20000000000 are refused.
    QTest::newRow("whole") << 13800138000.0 << QByteArray("13800138000");
    QTest::newRow("shown as 1.38E+10") << 1.38e10 << QByteArray("13800000000");
    QTest::newRow("fraction") << 13800138000.5 << QByteArray();
    QTest::newRow("ten digits") << 9999999999.0 << QByteArray();
    QTest::newRow("11 digits from 2") << 20000000000.0 << QByteArray();
    QTest::newRow("negative") << -13800138000.0 << QByteArray();
    QTest::newRow("largest") << 19999999999.0 << QByteArray("19999999999");
}

void TestNumberSource::numericCells() {
    QFETCH(double, value);
    QFETCH(QByteArray, number);
    quint64 key = 0;
    // On acceptance the value is written into `key`, and NumberEntry turns it back into digits.
    const NumberSources::CellClass cls = NumberSources::CellSink::ClassifyValue(value, &key);
    QCOMPARE(cls == NumberSources::CellClass::Number, !number.isEmpty());
    if (!number.isEmpty()) {
        // The key is checked only for accepted values.
        QCOMPARE(NumberEntry(key), QByteArrayView(number));
    }
}

void TestNumberSource::summaryTexts_data() {
    // A bit mask: 5 = 1 | 4, sheets and phone books together.
    QTest::addColumn<int>("kinds"); // 1 sheets, 2 delimited, 4 phone books
    QTest::addColumn<QString>("text");
    QTest::newRow("sheets") << 1 << "从 3 个工作表读取 1,000,000 个号码，跳过 12,345 个单元格";
    QTest::newRow("delimited") << 2 << "从 1,200 行读取 1,000,000 个号码，跳过 12,345 个字段";
    QTest::newRow("phone books") << 4 << "从 17 张名片读取 1,000,000 个号码，跳过 12,345 个电话";
    QTest::newRow("mixed") << 5 << "从 3 个工作表、17 张名片读取 1,000,000 个号码，跳过 12,345 个项";
}

void TestNumberSource::summaryTexts() {
    QFETCH(int, kinds);
    QFETCH(QString, text);
    SourceReport report;
    report.sheets = 3;
    report.rows = 1200;
    report.cards = 17;
    report.numbers = 1000000;
    report.skipped = 12345;
    // Each masked bit converts to a flag: 5 sets cells and phone books but not fields.
    report.cellSources = kinds & 1;
    report.fieldSources = kinds & 2;
    report.phoneBookSources = kinds & 4;
    // The wording follows the flags: a sheet count and "单元格" for cells, a row count and "字段" for
    // fields, a card count and "电话" for phone books, and "项" for a mix, which lists sheets and
    // cards but not rows.
    QCOMPARE(report.summary(), text);
    // A report with nothing read has no summary at all.
    QCOMPARE(SourceReport().summary(), QString());
}

// A progress report that throws stops the reading; the exception passes through and
// the list keeps what it had.
void TestNumberSource::cancelLeavesListAsItWas_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "sheets.xlsx";
    QTest::newRow("xls") << "book.xls";
    QTest::newRow("ods") << "table.ods";
    QTest::newRow("csv") << "big.csv";
    QTest::newRow("vcf") << "phone30.vcf";
}

void TestNumberSource::cancelLeavesListAsItWas() {
    QFETCH(QString, file);
    // big.csv is built here, 50,000 "name,number" lines, instead of by the fixture script.
    if (file == QLatin1String("big.csv")) {
        QByteArray csv;
        for (int i = 0; i < 50000; ++i) {
            csv += "name," + QByteArray::number(13800000000LL + i) + "\r\n";
        }
        WriteAll(fixture(file), csv);
    }
    NumberList list;
    list.append(QByteArrayView("13800138000"));
    int reports = 0;
    // The first progress report throws; `reports` staying at 1 shows the reader stops there
    // instead of catching the exception and reporting again.
    const ProgressFn cancel = [&reports](qint64, qint64) {
        ++reports;
        throw std::runtime_error("cancelled");
    };
    QString error;
    // The report pointer may be null; the thrown exception passes through to the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReadNumberSource(fixture(file), list, nullptr, &error, cancel));
    QCOMPARE(reports, 1);
    QCOMPARE(EntriesOf(list), QList<QByteArray>{"13800138000"});
}

void TestNumberSource::segmentsOfNumbers() {
    const QString path = fixture(QStringLiteral("segments.csv"));
    // Each number gives its seven-digit segment and duplicates merge: 13800138000 and 13800139999
    // both give 1380013, stored once, and 13900139000 gives 1390013. The header is skipped, and
    // the remark cell "1380013" adds no second entry.
    WriteAll(path, "号码,备注\n13800138000,a\n13800139999,b\n13900139000,1380013\n");
    NumberList segments;
    QString error;
    QVERIFY2(ReadSegmentSource(path, segments, &error), qPrintable(error));
    QCOMPARE(EntriesOf(segments), (QList<QByteArray>{"1380013", "1390013"}));

    // A text segment file is read line by line as always.
    const QString text = fixture(QStringLiteral("segments.txt"));
    // A text file keeps its lines as written: the eleven-digit line is not cut down to a segment.
    WriteAll(text, "1380013\r\n13800138000\r\n");
    NumberList lines;
    QVERIFY(ReadSegmentSource(text, lines, &error));
    QCOMPARE(EntriesOf(lines), (QList<QByteArray>{"1380013", "13800138000"}));
}

// The workspace's 导入 takes a spreadsheet as one undo step, says what it read in the
// status line and a closing box, and leaves the list as it was for a damaged file.
void TestNumberSource::windowImportTellsWhatWasRead() {
    // The prompter is built first, so it is installed before the window can ask anything, and
    // uninstalled only after the window is gone.
    ScriptedPrompter prompter;
    TFrmMain main;
    WorkspacePage *page = InstallWorkspace(main);
    main.show();
    // The seed entry marks where the import's numbers begin and what undo must give back.
    page->Numbers.append(QByteArrayView("10086"));

    const Expected want = ReadExpected(fixture(QStringLiteral("sheets.expected")));
    // The queued list answers the open dialog the click brings up.
    prompter.fileLists.enqueue({fixture(QStringLiteral("sheets.xlsx"))});
    page->LabMagicOpenClick();
    QCOMPARE(EntriesOf(page->Numbers, 1), want.numbers);
    const QString summary =
        QStringLiteral("从 3 个工作表读取 %1 个号码，跳过 %2 个单元格").arg(want.numbers.size()).arg(want.skipped);
    // Exactly one information box, carrying the summary.
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{summary});
    // Either the label's text or its tooltip may carry the summary.
    QVERIFY2(page->LabListViewReadCnt->text() == summary || page->LabListViewReadCnt->toolTip() == summary,
             qPrintable(page->LabListViewReadCnt->text()));

    // A damaged file: an error naming it, the list as it was.
    const NumberList before = page->Numbers;
    prompter.fileLists.enqueue({fixture(QStringLiteral("damaged.xlsx"))});
    page->LabMagicOpenClick();
    QVERIFY(page->Numbers == before);
    const QStringList errors = prompter.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(fixture(QStringLiteral("damaged.xlsx"))), qPrintable(errors.first()));

    // The spreadsheet's import is one step: undoing it gives back the list before it.
    page->Undo(); // the failed import's step
    page->Undo(); // the spreadsheet's
    QCOMPARE(EntriesOf(page->Numbers), QList<QByteArray>{"10086"});

    // A dropped phone book says what it read too; a dropped damaged one why it could not.
    page->LoadDroppedFile({fixture(QStringLiteral("phone30.vcf"))});
    QCOMPARE(EntriesOf(page->Numbers, 1), (QList<QByteArray>{"15000150000", "18600186000", "18900189000"}));
    QCOMPARE(prompter.texts(QStringLiteral("information")).last(),
             QStringLiteral("从 1 张名片读取 3 个号码，跳过 1 个电话"));
    page->LoadDroppedFile({fixture(QStringLiteral("locked.xlsx"))});
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 2);
    QVERIFY(prompter.texts(QStringLiteral("error")).last().contains(QStringLiteral("密码")));
    // The seed and the three phone numbers: the locked file added nothing.
    QCOMPARE(page->Numbers.size(), 4);
}

QTEST_MAIN(TestNumberSource)
#include "test_number_source.moc"
