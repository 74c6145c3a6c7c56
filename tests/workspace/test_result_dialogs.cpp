/*
 * Tests the group result dialogs (carrier, location and number segment), which show a GroupTable
 * as a counted grid, save each group to a text file under a folder on the desktop, export a
 * summary and draw a chart. initTestCase points HOME at a temporary directory, so every save lands
 * inside it, and init deletes that desktop before each test, so no test sees another's files.
 * Message boxes and file dialogs go through ScriptedPrompter: tests queue its answers and read
 * back what it was asked to show. The helpers flatten grids and charts into strings that QCOMPARE
 * can print.
 */
#include "common/gbk.h"
#include "scripted_prompter.h"
#include "shell/platform.h"
#include "widgets/skin.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/frm_number.h"
#include "workspace/result_chart.h"
#include "xlsx_dump.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each row becomes its cells joined by '|', with an empty string wherever no item is set. The
// header's blank first column gives "|运营商|记录数", and an all-empty three-column row gives "||".
QStringList GridRows(const QTableWidget *grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            cells.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// A file that cannot be opened reads as "<missing>", so a failed comparison shows the file is
// absent rather than empty.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Selects column 1 of the row and calls the double-click handler directly, with no mouse event.
void DoubleClickRow(GroupResultDialog &dialog, int row) {
    dialog.StringGrid1->setCurrentCell(row, 1);
    dialog.StringGrid1DblClick();
}

// A group table of `counts`: group name -> how many numbers.
void Fill(GroupTable &table, const QList<std::pair<QString, int>> &counts) {
    // One counter runs across all groups, so every number is distinct. For example, {{"移动", 2},
    // {"电信", 1}} gives 13800000000 and 13800000001 to 移动 and 13800000002 to 电信.
    qint64 next = 13800000000;
    for (const auto &[name, count] : counts) {
        for (int i = 0; i < count; ++i) {
            table.add(name, QByteArray::number(next++));
        }
    }
}

// The bars of a chart from the top down, as "name=count".
QStringList BarsOf(const GroupChart *chart) {
    // Only the first series and the first vertical axis are read. Anything but a horizontal bar
    // series with one bar set returns a marker line, which fails any expected list.
    const auto *series = qobject_cast<QHorizontalBarSeries *>(chart->Chart()->series().value(0));
    const auto *axis = qobject_cast<QBarCategoryAxis *>(chart->Chart()->axes(Qt::Vertical).value(0));
    if (!series || !axis || series->barSets().size() != 1) {
        return {QStringLiteral("<no bar chart>")};
    }
    const QBarSet *bars = series->barSets().at(0);
    QStringList out;
    // Walking the categories from the last index down gives the top-down order; the bar value at
    // the same index is that category's count.
    for (int i = axis->count() - 1; i >= 0; --i) {
        out << axis->at(i) + QLatin1Char('=') + QString::number(bars->at(i));
    }
    return out;
}

// The slices of a pie chart in order, as "label=value".
QStringList SlicesOf(const GroupChart *chart) {
    // A first series that is not a pie returns a marker line instead.
    const auto *series = qobject_cast<QPieSeries *>(chart->Chart()->series().value(0));
    if (!series) {
        return {QStringLiteral("<no pie chart>")};
    }
    QStringList out;
    for (const QPieSlice *slice : series->slices()) {
        out << slice->label() + QLatin1Char('=') + QString::number(slice->value());
    }
    return out;
}

} // namespace

class TestResultDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void companyGridAndSaves();
    void replaceQuestion();
    void emptyTableAndBlankRow();
    void areaNamesStayInsideResultFolder_data();
    void areaNamesStayInsideResultFolder();
    void areaQuery();
    void companyQuery_data();
    void companyQuery();
    void numberDialogKeepsGroups();
    void unwritableResultFolderStopsSave();
    void summaryExport_data();
    void summaryExport();
    void carrierPie();
    void locationBars();
    void chartSavedWithGroups_data();
    void chartSavedWithGroups();

private:
    // Created once for the whole run and used as HOME, so the directory outlives every test
    // function.
    QTemporaryDir m_home;
    QString m_desktop;
};

void TestResultDialogs::initTestCase() {
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    // HOME is replaced and XDG_CONFIG_HOME unset before GetDesktopPath is called, so the desktop
    // path is derived from the temporary home; the check below stops the run if it is not.
    qputenv("HOME", m_home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    m_desktop = GetDesktopPath();
    QVERIFY(m_desktop.startsWith(m_home.path()));
}

void TestResultDialogs::init() {
    // Removes the desktop together with all result folders. Tests that need the desktop to exist
    // create it themselves.
    QDir(m_desktop).removeRecursively();
}

void TestResultDialogs::companyGridAndSaves() {
    ScriptedPrompter prompter;
    GroupTable table;
    table.add(QStringLiteral("电信"), "18900000000");
    table.add(QStringLiteral("移动"), "13800000000");
    table.add(QStringLiteral("移动"), "13800000001");
    TFrmCompany dialog(table);
    dialog.FormShow();
    // The header has an empty first column, each group row starts with its 1-based number, and one
    // blank row follows the last group.
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|运营商|记录数", "1|电信|1", "2|移动|2", "||"}));

    // Saving writes each group to <desktop>/运营商分析/<name>_<count>.txt, with each number followed by
    // CRLF.
    dialog.LabSaveClick();
    const QString folder = m_desktop + QStringLiteral("/运营商分析/");
    QCOMPARE(ReadAll(folder + QStringLiteral("移动_2.txt")), QByteArray("13800000000\r\n13800000001\r\n"));
    QCOMPARE(ReadAll(folder + QStringLiteral("电信_1.txt")), QByteArray("18900000000\r\n"));
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

    // With one file deleted, a double-click on that group's row rewrites the file and reports the
    // group by name in Label6.
    QFile::remove(folder + QStringLiteral("移动_2.txt"));
    DoubleClickRow(dialog, 2);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("移动_2.txt")));
    QCOMPARE(dialog.Label6->text(), QStringLiteral("保存移动完成!"));

    // Closing the carrier dialog releases its groups.
    dialog.FormClose();
    QVERIFY(table.isEmpty());
}

void TestResultDialogs::replaceQuestion() {
    ScriptedPrompter prompter;
    GroupTable table;
    table.add(QStringLiteral("移动"), "13800000000");
    TFrmCompany dialog(table);
    dialog.FormShow();
    const QString file = m_desktop + QStringLiteral("/运营商分析/移动_1.txt");
    QDir().mkpath(QFileInfo(file).path());
    // Pre-creates the file the save would write for a single 移动 number, so the save meets a name
    // clash.
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    dialog.LabSaveClick(); // asked, answered No: the old file stays
    // The question names the group, and declining it still ends with the completion message.
    QCOMPARE(prompter.texts(QStringLiteral("question")), QStringList{QStringLiteral("移动已存在，是否替换？")});
    QCOMPARE(ReadAll(file), QByteArray("old"));
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

    // A queued true answers Yes, so the file is replaced with the current numbers.
    prompter.answers.enqueue(true);
    dialog.LabSaveClick();
    QCOMPARE(ReadAll(file), QByteArray("13800000000\r\n"));

    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    dialog.XP_CheckBox1->setChecked(true);
    dialog.LabSaveClick(); // no question with the box checked
    // The count stays at two, one question from each earlier save: with the box checked, the file
    // was replaced without asking.
    QCOMPARE(prompter.texts(QStringLiteral("question")).size(), 2);
    QCOMPARE(ReadAll(file), QByteArray("13800000000\r\n"));

    // A different count is a different file: written beside the old one, no question.
    dialog.XP_CheckBox1->setChecked(false);
    table.add(QStringLiteral("移动"), "13800000001");
    dialog.LabSaveClick();
    QCOMPARE(prompter.texts(QStringLiteral("question")).size(), 2);
    QVERIFY(QFileInfo::exists(m_desktop + QStringLiteral("/运营商分析/移动_2.txt")));
    QVERIFY(QFileInfo::exists(file));
}

void TestResultDialogs::emptyTableAndBlankRow() {
    ScriptedPrompter prompter;
    GroupTable table;
    TFrmArea dialog(table);
    dialog.FormShow();
    // The location grid has four columns, and an empty table still shows the header and one blank
    // row.
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|省  份|城  市|记录数", "|||"}));
    // Double-clicking the blank row saves nothing and leaves Label6 empty. Save with no groups
    // still creates 归属地分析 and reports completion.
    DoubleClickRow(dialog, 1);
    QVERIFY(dialog.Label6->text().isEmpty());
    dialog.LabSaveClick();
    QVERIFY(QFileInfo(m_desktop + QStringLiteral("/归属地分析")).isDir());
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

    table.add(QStringLiteral("北京#北京"), "13800100000");
    dialog.FormShow();
    DoubleClickRow(dialog, 2); // the blank row below the last group
    QVERIFY(dialog.Label6->text().isEmpty());
    // Neither a file nor a 北京 folder appears, so the blank row is never taken for the group above
    // it.
    QVERIFY(!QFileInfo::exists(m_desktop + QStringLiteral("/归属地分析/北京")));
}

void TestResultDialogs::areaNamesStayInsideResultFolder_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("label");
    // A group "province#city" is saved as province/city_count.txt under 归属地分析. Path separators and
    // control characters become '_'. A name made only of dots has each dot replaced (".." gives
    // "__", "." gives "_"), while dots inside a longer name stay. Label6 shows the raw names
    // joined by '-'.
    QTest::newRow("plain") << "广东#广州"
                           << "广东/广州_1.txt"
                           << "保存广东-广州完成!";
    QTest::newRow("slash in the city") << "内蒙古#兴安/盟"
                                       << "内蒙古/兴安_盟_1.txt"
                                       << "保存内蒙古-兴安/盟完成!";
    QTest::newRow("climbing city") << "北京#../../x"
                                   << "北京/.._.._x_1.txt"
                                   << "保存北京-../../x完成!";
    QTest::newRow("climbing province") << "..#a\\b"
                                       << "__/a_b_1.txt"
                                       << "保存..-a\\b完成!";
    QTest::newRow("province of one dot") << ".#x"
                                         << "_/x_1.txt"
                                         << "保存.-x完成!";
    QTest::newRow("dots inside names stay") << "a..b#138..01"
                                            << "a..b/138..01_1.txt"
                                            << "保存a..b-138..01完成!";
    QTest::newRow("control character") << "x#a\tb"
                                       << "x/a_b_1.txt"
                                       << "保存x-a\tb完成!";
}

void TestResultDialogs::areaNamesStayInsideResultFolder() {
    QFETCH(QString, group);
    QFETCH(QString, file);
    QFETCH(QString, label);
    ScriptedPrompter prompter;
    GroupTable table;
    table.add(group, "13800100000");
    TFrmArea dialog(table);
    dialog.FormShow();
    const QString expected = m_desktop + QStringLiteral("/归属地分析/") + file;
    // The double-click writes the file first; it is then deleted, so the Save below must write it
    // again.
    DoubleClickRow(dialog, 1);
    QCOMPARE(ReadAll(expected), QByteArray("13800100000\r\n"));
    QCOMPARE(dialog.Label6->text(), label);
    QVERIFY(QFile::remove(expected));
    dialog.LabSaveClick();
    QCOMPARE(ReadAll(expected), QByteArray("13800100000\r\n"));
    // Nothing was written anywhere but that one file and the chart beside the groups.
    QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        files.append(it.next());
    }
    files.sort();
    // Saving also writes 统计图.png in the result folder, so exactly these two files may exist.
    QStringList written{expected, m_desktop + QStringLiteral("/归属地分析/统计图.png")};
    written.sort();
    QCOMPARE(files, written);
}

void TestResultDialogs::areaQuery() {
    ScriptedPrompter prompter;
    GroupTable table;
    TFrmArea dialog(table);
    QStringList asked;
    // The injected lookup records each segment it is given. It answers 北京/北京 for "1380010",
    // reports an error for "'", and finds nothing for anything else.
    dialog.Lookup = [&asked](const QString &segment, QString *province, QString *city, QString *error) {
        asked.append(segment);
        if (segment == QLatin1String("'")) {
            *error = QStringLiteral("syntax error");
            return false;
        }
        if (segment == QLatin1String("1380010")) {
            *province = QStringLiteral("北京");
            *city = QStringLiteral("北京");
            return true;
        }
        return false;
    };
    // The first seven digits form the segment, so 13800100000 asks for 1380010.
    dialog.Edit1->setText(QStringLiteral("13800100000"));
    dialog.LabQueryClick();
    QCOMPARE(dialog.Edit2->text(), QStringLiteral("北京"));
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("北京"));
    QVERIFY(dialog.Label5->isHidden());
    // An empty number is still looked up (as ""). The miss shows the not-found note in Label5 and
    // clears the province.
    dialog.Edit1->clear();
    dialog.LabQueryClick();
    QVERIFY(!dialog.Label5->isHidden());
    QCOMPARE(dialog.Label5->text(), QStringLiteral("无此号码归属地信息!"));
    QVERIFY(dialog.Edit2->text().isEmpty());
    // The lookup's own error text reaches the error prompt. Input shorter than seven characters is
    // passed whole, as "'" here.
    dialog.Edit1->setText(QStringLiteral("'"));
    dialog.LabQueryClick();
    QCOMPARE(prompter.texts(QStringLiteral("error")), QStringList{QStringLiteral("syntax error")});
    QCOMPARE(asked, (QStringList{"1380010", "", "'"}));
}

void TestResultDialogs::companyQuery_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<bool>("notFound");
    // 189 numbers map to 电信 and a bare "1" to 移动. 170 finds no carrier, so Edit2 is emptied and
    // Label5 is shown.
    QTest::newRow("189") << "18912345678"
                         << "电信" << false;
    QTest::newRow("single digit") << "1"
                                  << "移动" << false;
    QTest::newRow("170") << "17012345678"
                         << "" << true;
}

void TestResultDialogs::companyQuery() {
    QFETCH(QString, number);
    ScriptedPrompter prompter;
    GroupTable table;
    TFrmCompany dialog(table);
    // Edit2 starts as "old", so the not-found row proves the field is cleared rather than left
    // alone.
    dialog.Edit2->setText(QStringLiteral("old"));
    dialog.Edit1->setText(number);
    dialog.LabQueryClick();
    QTEST(dialog.Edit2->text(), "carrier");
    QTEST(!dialog.Label5->isHidden(), "notFound");
    // Unlike the location query, an empty number is refused with a prompt.
    dialog.Edit1->clear();
    dialog.LabQueryClick();
    QCOMPARE(prompter.last(), QStringLiteral("请输入要查询的号码!"));
}

void TestResultDialogs::numberDialogKeepsGroups() {
    ScriptedPrompter prompter;
    GroupTable table;
    table.add(QStringLiteral("1390001"), "13900010000");
    table.add(QStringLiteral("1380002"), "13800020000");
    table.add(QStringLiteral("1380002"), "13800020001");
    TFrmNumber dialog(table);
    // The number dialog keeps its default title and its window frame.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FrmNumber"));
    QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
    // ShowModal runs the dialog through the prompter. This queued handler saves from inside the
    // dialog and then closes it as rejected.
    prompter.dialogs.enqueue([](QDialog *d) {
        static_cast<GroupResultDialog *>(d)->LabSaveClick();
        return int(QDialog::Rejected);
    });
    dialog.ShowModal();
    // The grid lists both segments with their counts, and the save from inside the modal dialog
    // lands in 号段分拣.
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|号段|记录数", "1|1380002|2", "2|1390001|1", "||"}));
    QCOMPARE(ReadAll(m_desktop + QStringLiteral("/号段分拣/1380002_2.txt")),
             QByteArray("13800020000\r\n13800020001\r\n"));
    // Closing this dialog leaves both groups in the table, unlike the carrier dialog, which
    // empties it on close.
    QCOMPARE(table.groupCount(), 2);
}

void TestResultDialogs::unwritableResultFolderStopsSave() {
    ScriptedPrompter prompter;
    QDir().mkpath(m_desktop);
    // A plain file named 运营商分析 takes the folder's place, so the result folder cannot be created.
    QFile blocker(m_desktop + QStringLiteral("/运营商分析"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GroupTable table;
    table.add(QStringLiteral("移动"), "13800000000");
    TFrmCompany dialog(table);
    dialog.FormShow();
    dialog.LabSaveClick();
    // The blocked folder stops the save with one error and no completion message. A double-click
    // then hits the same error again and sets no label.
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(!prompter.saw(QStringLiteral("保存完成!")));
    DoubleClickRow(dialog, 1);
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 2);
    QVERIFY(dialog.Label6->text().isEmpty());
}

void TestResultDialogs::summaryExport_data() {
    QTest::addColumn<bool>("area");
    QTest::addColumn<QString>("typed");   // the name typed in the save dialog
    QTest::addColumn<QString>("written"); // the file it becomes
    QTest::addColumn<QString>("table");   // the summary as CSV lines, "\n" between them
    // Shares have two decimals, and the total row sums them. For carriers, 1 of 3 is 33.33% and 2
    // of 3 is 66.67%; for locations, 1 of 8 is 12.50% and 7 of 8 is 87.50%. The city "江汉,天门" is
    // quoted because it holds a comma, and the location total leaves the city empty.
    const QString carriers = QStringLiteral("运营商,记录数,占比\n电信,1,33.33%\n移动,2,66.67%\n合计,3,100.00%");
    const QString places = QStringLiteral("省份,城市,记录数,占比\n北京,北京,1,12.50%\n"
                                          "湖北,\"江汉,天门\",7,87.50%\n合计,,8,100.00%");
    // A name typed without an extension gets .csv, while .xlsx, .CSV and .XLSX are kept in their
    // typed case.
    QTest::newRow("carriers, csv completed") << false << "汇总"
                                             << "汇总.csv" << carriers;
    QTest::newRow("carriers, xlsx") << false << "汇总.xlsx"
                                    << "汇总.xlsx" << carriers;
    QTest::newRow("locations, CSV") << true << "汇总.CSV"
                                    << "汇总.CSV" << places;
    QTest::newRow("locations, XLSX") << true << "汇总.XLSX"
                                     << "汇总.XLSX" << places;
}

// "导出汇总..." writes the table the dialog shows, with shares and a total: as a GBK CSV
// file, or as a spreadsheet where the counts are numbers and the shares percentages.
void TestResultDialogs::summaryExport() {
    QFETCH(bool, area);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, table);
    ScriptedPrompter prompter;
    GroupTable groups;
    std::unique_ptr<GroupResultDialog> dialog;
    if (area) {
        Fill(groups, {{QStringLiteral("湖北#江汉,天门"), 7}, {QStringLiteral("北京#北京"), 1}});
        dialog = std::make_unique<TFrmArea>(groups);
    } else {
        Fill(groups, {{QStringLiteral("移动"), 2}, {QStringLiteral("电信"), 1}});
        dialog = std::make_unique<TFrmCompany>(groups);
    }
    dialog->FormShow();
    QVERIFY(dialog->ButtonSummary);
    QTemporaryDir dir;
    // The queued path answers the save dialog.
    prompter.fileNames.enqueue(dir.filePath(typed));
    dialog->LabSummaryClick();
    QCOMPARE(prompter.titles(QStringLiteral("save")), QStringList{QStringLiteral("导出汇总")});
    // Exactly one file is written, under the expected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    QCOMPARE(dialog->Label6->text(), QStringLiteral("导出汇总完成!"));
    const QString path = dir.filePath(written);
    if (!written.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        // The CSV is GBK text with CRLF after every line, the last line included.
        QCOMPARE(Gbk::decode(ReadAll(path)), QString(table).replace(u'\n', QStringLiteral("\r\n")) + "\r\n");
        return;
    }
    QString error;
    const QList<SheetDump> sheets = ReadXlsxBack(path, &error);
    QVERIFY2(sheets.size() == 1, qPrintable(error));
    QStringList lines;
    // The XLSX rows are turned back into the CSV form. Name columns are quoted when they hold a
    // comma and the header is copied as text. Counts are printed as numbers, and shares are
    // multiplied by 100 to two decimals, so a share of 1/3 reads 33.33%.
    const int names = area ? 2 : 1;
    for (int r = 0; r < sheets.at(0).rows.size(); ++r) {
        const QList<SheetCell> &row = sheets.at(0).rows.at(r);
        // Every row has all its cells, even the empty city of the location total row.
        QCOMPARE(row.size(), names + 2);
        QStringList fields;
        for (int c = 0; c < names; ++c) {
            const QString text = row.at(c).text();
            fields << (text.contains(u',') ? u'"' + text + u'"' : text);
        }
        if (r == 0) {
            fields << row.at(names).text() << row.at(names + 1).text();
        } else {
            // The count a number cell, the share a number shown as a percentage.
            QCOMPARE(row.at(names).type, QStringLiteral("n"));
            QCOMPARE(row.at(names + 1).type, QStringLiteral("n"));
            QCOMPARE(row.at(names + 1).format, QStringLiteral("0.00%"));
            fields << QString::number(row.at(names).value.toDouble())
                   << QString::number(row.at(names + 1).value.toDouble() * 100, 'f', 2) + QLatin1Char('%');
        }
        lines << fields.join(u',');
    }
    QCOMPARE(lines.join(u'\n'), table);
}

// The carrier dialog's pie: one slice per group in the grid's order, labelled with its
// count and share.
void TestResultDialogs::carrierPie() {
    ScriptedPrompter prompter;
    GroupTable table;
    // Six numbers in all, so the labels carry one-decimal shares: 3 is 50.0%, 1 is 16.7% and 2 is
    // 33.3%.
    Fill(table, {{QStringLiteral("移动"), 3}, {QStringLiteral("联通"), 1}, {QStringLiteral("电信"), 2}});
    TFrmCompany dialog(table);
    dialog.FormShow();
    QVERIFY(dialog.Chart);
    const QStringList slices = SlicesOf(dialog.Chart);
    QCOMPARE(slices.size(), 3);
    const QStringList expected{QStringLiteral("移动 3 (50.0%)=3"), QStringLiteral("联通 1 (16.7%)=1"),
                               QStringLiteral("电信 2 (33.3%)=2")};
    // Slice i must belong to the group in grid row i+1 and carry one of the expected labels. The
    // pie thus follows the grid without the test fixing the grid's order.
    for (int row = 1; row <= 3; ++row) {
        const QString name = dialog.StringGrid1->item(row, 1)->text();
        const QString slice = slices.at(row - 1);
        QVERIFY2(slice.startsWith(name + QLatin1Char(' ')) && expected.contains(slice), qPrintable(slice));
    }
    // A second analysis redraws it.
    table.clear();
    Fill(table, {{QStringLiteral("广电"), 4}});
    dialog.FormShow();
    // Refilled with one group and shown again, the chart has a single slice at 100.0%.
    QCOMPARE(SlicesOf(dialog.Chart), QStringList{QStringLiteral("广电 4 (100.0%)=4")});
}

// The location dialog's bars: the provinces by their totals, largest at the top; a province
// chosen in the box (or by a click on its bar) shows its cities, largest first.
void TestResultDialogs::locationBars() {
    ScriptedPrompter prompter;
    GroupTable table;
    Fill(table, {{QStringLiteral("广东#广州"), 1},
                 {QStringLiteral("湖北#武汉"), 1},
                 {QStringLiteral("北京#北京"), 2},
                 {QStringLiteral("广东#深圳"), 3},
                 {QStringLiteral("未知#未知"), 1}});
    TFrmArea dialog(table);
    dialog.FormShow();
    // Province totals add up their cities, so 广东 is 1 + 3 = 4. 湖北 and 未知 tie at 1, so only the top
    // two positions are compared exactly and the rest as a set.
    const QStringList provinces{"广东=4", "北京=2", "湖北=1", "未知=1"};
    QStringList bars = BarsOf(dialog.Chart);
    QCOMPARE(bars.mid(0, 2), provinces.mid(0, 2));
    QCOMPARE(QSet<QString>(bars.begin(), bars.end()), QSet<QString>(provinces.begin(), provinces.end()));
    // The box holds an all-provinces entry followed by the four provinces, the largest first.
    QCOMPARE(dialog.ComboProvince->count(), 5);
    QCOMPARE(dialog.ComboProvince->itemText(0), QStringLiteral("全部省份"));
    QCOMPARE(dialog.ComboProvince->itemText(1), QStringLiteral("广东"));

    // Choosing 广东 lists its cities by count and names the province in the chart title. Index 0
    // returns to the province view.
    dialog.ComboProvince->setCurrentText(QStringLiteral("广东"));
    QCOMPARE(BarsOf(dialog.Chart), (QStringList{"深圳=3", "广州=1"}));
    QVERIFY(dialog.Chart->Chart()->title().contains(QStringLiteral("广东")));
    dialog.ComboProvince->setCurrentIndex(0);
    QCOMPARE(BarsOf(dialog.Chart), bars);

    // A click on 北京's bar (the second from the top) shows its one city.
    auto *series = qobject_cast<QHorizontalBarSeries *>(dialog.Chart->Chart()->series().value(0));
    QVERIFY(series);
    // BarsOf lists categories from the last index down, so index size - 2 is its second entry, 北京.
    // The click selects 北京 in the box and shows its one city.
    Q_EMIT series->barSets().at(0)->clicked(int(bars.size()) - 2);
    QCOMPARE(dialog.ComboProvince->currentText(), QStringLiteral("北京"));
    QCOMPARE(BarsOf(dialog.Chart), QStringList{"北京=2"});
}

void TestResultDialogs::chartSavedWithGroups_data() {
    QTest::addColumn<bool>("area");
    // "never shown" only fills the dialog, so the saved picture must come out right without the
    // dialog ever being displayed.
    QTest::addColumn<bool>("shown"); // the dialog on screen, or only filled
    QTest::newRow("carriers, shown") << false << true;
    QTest::newRow("carriers, never shown") << false << false;
    QTest::newRow("locations, shown") << true << true;
    QTest::newRow("locations, never shown") << true << false;
}

// "保   存" puts the chart beside the group files as 统计图.png, a real PNG picture of a
// readable size, and the dialog with its chart stays within the screen.
void TestResultDialogs::chartSavedWithGroups() {
    QFETCH(bool, area);
    QFETCH(bool, shown);
    ScriptedPrompter prompter;
    GroupTable table;
    std::unique_ptr<GroupResultDialog> dialog;
    QString folder;
    if (area) {
        // Forty provinces with one city each, holding 1 to 40 numbers.
        for (int i = 0; i < 40; ++i) { // more provinces than the chart's height holds
            Fill(table, {{QStringLiteral("省%1#市").arg(i), i + 1}});
        }
        dialog = std::make_unique<TFrmArea>(table);
        folder = QStringLiteral("/归属地分析/");
    } else {
        Fill(table, {{QStringLiteral("移动"), 3}, {QStringLiteral("电信"), 1}});
        dialog = std::make_unique<TFrmCompany>(table);
        folder = QStringLiteral("/运营商分析/");
    }
    dialog->FormShow();
    if (shown) {
        // Shown dialogs are centred and exposed before their width is checked against the screen's
        // available area.
        CenterOnScreen(dialog.get());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(dialog->width() <= dialog->screen()->availableGeometry().width());
    }
    dialog->LabSaveClick();
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));
    const QString path = m_desktop + folder + QStringLiteral("统计图.png");
    // The first eight bytes must be the PNG signature.
    QVERIFY(ReadAll(path).startsWith("\x89PNG\r\n\x1a\n"));
    const QImage picture(path);
    QVERIFY(!picture.isNull());
    QVERIFY2(picture.width() >= 240 && picture.width() <= 1200, qPrintable(QString::number(picture.width())));
    // Forty bars take more than one screen of the dialog: the picture holds all of them.
    const int least = area ? 40 * dialog->fontMetrics().height() : 240;
    QVERIFY2(picture.height() >= least && picture.height() <= 4000, qPrintable(QString::number(picture.height())));
    // Not a blank canvas: the chart's own colour is in it.
    const QColor bar = SkinChartColours().constFirst();
    bool drawn = false;
    // Every second pixel in both directions is compared with the skin's first chart colour,
    // stopping at the first match.
    for (int y = 0; y < picture.height() && !drawn; y += 2) {
        for (int x = 0; x < picture.width() && !drawn; x += 2) {
            drawn = QColor(picture.pixel(x, y)) == bar;
        }
    }
    QVERIFY(drawn);
}

QTEST_MAIN(TestResultDialogs)
#include "test_result_dialogs.moc"
