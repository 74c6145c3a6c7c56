/*
 * Drives the workspace page's list tools through their dialogs under Qt Test: location analysis
 * and its detail export, the keep/remove filter, segment split, batch export, prefix and suffix
 * editing, number generation and range add. Each test builds a Workspace fixture, a
 * ScriptedPrompter whose queues answer dialog showings and file-name questions and whose records
 * of shown prompts the checks compare, and a tool dialog bound to the page. Tests call click
 * handlers directly or simulate mouse and keyboard input, then check the list, the status label,
 * the prompts and any files written. initTestCase redirects HOME to a temporary folder so the
 * desktop, where tools save results, lies inside it, and init empties that desktop before each
 * test.
 */
#include "scripted_prompter.h"

#include "common/gbk.h"
#include "shell/main_context.h"
#include "shell/platform.h"
#include "storage/program_folder.h"
#include "storage/location_db.h"
#include "widgets/mouse_up_check_box.h"
#include "widgets/skin.h"
#include "workspace/frm_addition.h"
#include "workspace/frm_area.h"
#include "workspace/frm_generate.h"
#include "workspace/frm_magic_add.h"
#include "workspace/frm_number.h"
#include "workspace/frm_remain.h"
#include "workspace/location_analysis_action.h"
#include "workspace/number_remain.h"
#include "workspace/workspace_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A workspace page on a bare panel, as the main window would hold it.
struct Workspace {
    // The panel is sized before the page is created on it, so the page starts out on a 781x430
    // parent.
    Workspace() {
        panel.resize(781, 430);
        page = std::make_unique<WorkspacePage>(ctx, &panel);
    }
    // Replaces the whole list with the given entries stored as Latin-1 bytes, so the entries used
    // here are ASCII digits or letters.
    void Fill(const QStringList &entries) {
        page->Numbers.clear();
        for (const QString &e : entries) {
            page->Numbers.append(e.toLatin1());
        }
    }
    // Replaces the list with count consecutive numbers from 13800000000; count 3 gives
    // 13800000000, 13800000001 and 13800000002. The 64-bit literal is needed because the values
    // exceed int range.
    void FillCount(int count) {
        page->Numbers.clear();
        for (int i = 0; i < count; ++i) {
            page->Numbers.append(QByteArray::number(13800000000LL + i));
        }
    }
    // Reads the list back in order as strings, so a check can compare it with a QStringList
    // directly.
    QStringList Entries() const {
        QStringList out;
        for (qint64 i = 0; i < page->Numbers.size(); ++i) {
            out << QString::fromLatin1(page->Numbers.at(i).toByteArray());
        }
        return out;
    }
    // Tools report completion, progress and cancellation through this label's text.
    QString Status() const { return page->LabListViewReadCnt->text(); }

    // Members are destroyed in reverse order, so the page goes first, before the panel it sits on
    // and the context it was built with. The unique_ptr therefore deletes the page before the
    // panel could delete it as a child.
    MainContext ctx;
    QWidget panel;
    std::unique_ptr<WorkspacePage> page;
};

// Lists only files, hidden ones included, sorted by name so they compare stably with expected
// lists. A folder that does not exist gives an empty list.
QStringList FilesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs the private slots in declaration order, calling initTestCase once and init before
// every test. Each _data slot supplies the rows for the slot of the same name without the suffix.
class TestWorkspaceToolsWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void locationAnalysis_data();
    void locationAnalysis();
    void locationAnalysisWithoutDatabase();
    void locationDetailFromContextMenu();
    void remainCheckBoxCoupling();
    void remainKeepAndRemove_data();
    void remainKeepAndRemove();
    void remainMessagesLeaveListAndDialog_data();
    void remainMessagesLeaveListAndDialog();
    void remainSegmentSplitKeepsDialogOpen();
    void remainBatchControls();
    void remainBatchExport_data();
    void remainBatchExport();
    void remainBatchCountsBelowOneRefused_data();
    void remainBatchCountsBelowOneRefused();
    void additionCheckBoxCoupling();
    void additionEdits_data();
    void additionEdits();
    void generateDialog();
    void generateRefusesBadQuantity_data();
    void generateRefusesBadQuantity();
    void dialogsStepAsideWhileWorking_data();
    void dialogsStepAsideWhileWorking();
    void toolButtonsKeepOffTheBorder();

private:
    // Lives for the whole run and serves as HOME, so everything the tools write ends up under it
    // and is removed with it.
    QTemporaryDir m_home;
    // Resolved once, after HOME has been redirected; init and the file checks depend on it.
    QString m_desktop;
};

// The environment must be set before GetDesktopPath is called so the desktop resolves inside the
// temporary home. If it does not, the QVERIFY stops the run before any test can write result
// folders elsewhere.
void TestWorkspaceToolsWindows::initTestCase() {
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    m_desktop = GetDesktopPath();
    QVERIFY(m_desktop.startsWith(m_home.path()));
}

void TestWorkspaceToolsWindows::init() {
    // Each test starts without result folders; only ever inside the test's own home.
    if (!m_desktop.isEmpty() && m_desktop.startsWith(m_home.path() + QLatin1Char('/'))) {
        QDir(m_desktop).removeRecursively();
    }
}

// A groups entry reads "province#city=position:size". For example, two numbers in 1380000 make
// "北京#北京=1:2". A files entry reads "province/city_size.txt:lines".
void TestWorkspaceToolsWindows::locationAnalysis_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("groups"); // name index, then each group's size in index order
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("files"); // saved below 归属地分析, with their line counts
    QTest::newRow("empty list") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("known segments only") << QStringList{"13800001111", "13900001111", "13800002222"}
                                         << QStringList{"北京#北京=1:2", "广东#广州=2:1"} << QStringList{}
                                         << QStringList{"北京/北京_2.txt:2", "广东/广州_1.txt:1"};
    // "19900001111" twice and "170" match no segment in the database, so three numbers form the
    // unknown group. It takes position 3 after the two known groups, and the message counts them.
    QTest::newRow("unknown segments saved last, under 未知")
        << QStringList{"13800001111", "19900001111", "13900001111", "13800002222", "19900001111", "170"}
        << QStringList{"北京#北京=1:2", "广东#广州=2:1", "未知#未知=3:3"}
        << QStringList{"归属地分析完成! 其中3个号码无归属地信息，已归入最后一组\"未知\"。"}
        << QStringList{"北京/北京_2.txt:2", "广东/广州_1.txt:1", "未知/未知_3.txt:3"};
}

void TestWorkspaceToolsWindows::locationAnalysis() {
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, files);

    // The database holds exactly two segments, 1380000 and 1390000, so numbers starting with
    // anything else are unknown. On failure the error text becomes the failure message.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("param.dat"));
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(
                 path, {{"1380000", "北京", "北京", "移动"}, {"1390000", "广东", "广州", "移动"}}, &error),
             qPrintable(error));
    const std::unique_ptr<LocationDatabase> database = LocationDatabase::Open(path, &error);
    QVERIFY2(database, qPrintable(error));

    ScriptedPrompter prompter;
    Workspace ws;
    // database is declared before ws, so it outlives the page that holds this raw pointer.
    ws.ctx.Database = database.get();
    // The area form is built on the page's own group table and registered as FrmArea, so the
    // analysis fills the table and shows this form.
    TFrmArea area(ws.page->LocationGroups);
    ws.page->FrmArea = &area;
    ws.Fill(numbers);
    QStringList seen;
    QStringList rows;
    QString statusWhileShown;
    // Runs in place of showing the area form. It records the status, the table's groups in index
    // order and the grid's columns 1 and 2 for rows 1 through groupCount, then saves through
    // LabSaveClick and rejects.
    prompter.dialogs.enqueue([&](QDialog *) {
        statusWhileShown = ws.Status();
        const GroupTable &table = ws.page->LocationGroups;
        for (int pos = 0; pos < table.groupCount(); ++pos) {
            seen << table.nameIndex().at(pos) + QLatin1Char(':') +
                        QString::number(table.slot(table.slotAt(pos)).size());
        }
        for (int row = 1; row <= table.groupCount(); ++row) {
            rows << area.StringGrid1->item(row, 1)->text() + QLatin1Char('#') + area.StringGrid1->item(row, 2)->text();
        }
        area.LabSaveClick();
        return int(QDialog::Rejected);
    });
    RunLocationAnalysis(*ws.page);
    // Exactly one dialog, the area form, is shown in every row, even for the empty list. Its
    // messages come before the save confirmation.
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList{area.objectName()});
    QCOMPARE(prompter.texts(QStringLiteral("information")), messages + QStringList{QStringLiteral("保存完成!")});
    QCOMPARE(statusWhileShown, QStringLiteral("归属地分析完成!"));
    QCOMPARE(seen, groups);
    // The grid lists the groups in the index's order, the unknown group last.
    QStringList expectedRows;
    // Cutting each groups entry at '=' leaves "province#city", which is the form the grid rows
    // were joined into.
    for (const QString &g : groups) {
        expectedRows << g.section(QLatin1Char('='), 0, 0);
    }
    QCOMPARE(rows, expectedRows);
    // The saved files add up to the list.
    const QString root = m_desktop + QStringLiteral("/归属地分析");
    QStringList saved;
    qint64 lines = 0;
    // Walks every province folder and every file in it, counting CRLF line ends. In the
    // known-segments row that gives 2 + 1 = 3 lines, one for each number, so no number is lost or
    // written twice.
    for (const QString &province : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString &file : FilesIn(root + QLatin1Char('/') + province)) {
            QFile f(root + QLatin1Char('/') + province + QLatin1Char('/') + file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const qint64 count = f.readAll().count("\r\n");
            lines += count;
            saved << province + QLatin1Char('/') + file + QLatin1Char(':') + QString::number(count);
        }
    }
    saved.sort();
    QCOMPARE(saved, files);
    QCOMPARE(lines, qint64(numbers.size()));
    QCOMPARE(ws.Entries(), numbers); // the list itself is not changed
}

// Without a database the error text is shown and no form appears. The status keeps the in-progress
// text, because the analysis stops before it reports completion.
void TestWorkspaceToolsWindows::locationAnalysisWithoutDatabase() {
    ScriptedPrompter prompter;
    Workspace ws;
    ws.ctx.DatabaseError = QStringLiteral("param.dat: no such file");
    TFrmArea area(ws.page->LocationGroups);
    ws.page->FrmArea = &area;
    ws.Fill({"13800001111"});
    RunLocationAnalysis(*ws.page);
    QCOMPARE(prompter.last(), ws.ctx.DatabaseError);
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList{});
    QCOMPARE(ws.Status(), QStringLiteral("正在归属地分析......"));
}

void TestWorkspaceToolsWindows::locationDetailFromContextMenu() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("param.dat"));
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(path, {{"1380000", "北京", "北京", "中国移动"}}, &error),
             qPrintable(error));
    const std::unique_ptr<LocationDatabase> database = LocationDatabase::Open(path, &error);
    QVERIFY2(database, qPrintable(error));

    ScriptedPrompter prompter;
    Workspace ws;
    // The menu action is found by object name, so renaming it in the popup menu breaks this
    // lookup.
    QAction *n4 = ws.page->PopupMenu1->findChild<QAction *>(QStringLiteral("N4"));
    QVERIFY(n4);
    QCOMPARE(n4->text(), QStringLiteral("导出归属地明细..."));
    // The list mixes a known segment, a segment absent from the database and an entry that is not
    // a number, so each kind of row appears in the export.
    ws.Fill({"13800001111", "19200001111", "abc"});

    // Without the database the item says why and writes nothing.
    ws.ctx.DatabaseError = QStringLiteral("param.dat: no such file");
    n4->trigger();
    QCOMPARE(prompter.last(), ws.ctx.DatabaseError);
    QCOMPARE(prompter.texts(QStringLiteral("save")), QStringList{});

    ws.ctx.Database = database.get();
    ws.page->ChkPlan->setChecked(true); // the current plan: 192 is 广电
    // The queued name has no extension, and the file is then read as 明细.csv, so the export appends
    // ".csv" to the chosen name.
    prompter.fileNames.enqueue(dir.filePath(QStringLiteral("明细")));
    n4->trigger();
    // The save dialog starts in the program folder (an installed copy's is the user's own),
    // with a title.
    QCOMPARE(prompter.texts(QStringLiteral("save")), QStringList{ProgramFolder() + QStringLiteral("/归属地明细.csv")});
    QCOMPARE(prompter.titles(QStringLiteral("save")), QStringList{QStringLiteral("导出归属地明细")});
    QFile file(dir.filePath(QStringLiteral("明细.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is GBK-encoded with CRLF line ends and a header. The 192 number gets its carrier
    // from the current plan but no province or city. "abc" gets three empty fields, yet still
    // counts toward the total of 3.
    QCOMPARE(Gbk::decode(file.readAll()), QStringLiteral("号码,省份,城市,运营商\r\n13800001111,北京,北京,中国移动\r\n"
                                                         "19200001111,,,中国广电\r\nabc,,,\r\n"));
    QCOMPARE(ws.Status(), QStringLiteral("导出归属地明细完成!"));
    QCOMPARE(prompter.last(), QStringLiteral("导出归属地明细完成! 共3个号码。"));
    QCOMPARE(ws.Entries(), (QStringList{"13800001111", "19200001111", "abc"}));
}

// Mouse clicks couple 保留 (CheckBox1) and 滤除 (CheckBox3) so that exactly one stays ticked.
void TestWorkspaceToolsWindows::remainCheckBoxCoupling() {
    ScriptedPrompter prompter;
    Workspace ws;
    TFrmRemain remain(*ws.page);
    remain.show();

    QTest::mouseClick(remain.CheckBox1, Qt::LeftButton);
    QVERIFY(remain.CheckBox1->isChecked());
    QVERIFY(!remain.CheckBox3->isChecked());
    QTest::mouseClick(remain.CheckBox1, Qt::LeftButton); // clearing 保留 ticks 滤除
    QVERIFY(!remain.CheckBox1->isChecked());
    QVERIFY(remain.CheckBox3->isChecked());
    QTest::mouseClick(remain.CheckBox3, Qt::LeftButton); // and the other way round
    QVERIFY(!remain.CheckBox3->isChecked());
    QVERIFY(remain.CheckBox1->isChecked());

    // The keyboard toggles one box alone; with both ticked, keep wins.
    remain.CheckBox1->setFocus();
    QTest::keyClick(remain.CheckBox1, Qt::Key_Space);
    QVERIFY(!remain.CheckBox1->isChecked());
    QVERIFY(!remain.CheckBox3->isChecked());
    remain.CheckBox3->setFocus();
    QTest::keyClick(remain.CheckBox3, Qt::Key_Space);
    QVERIFY(remain.CheckBox3->isChecked());
    QVERIFY(!remain.CheckBox1->isChecked());
    remain.CheckBox1->setFocus();
    QTest::keyClick(remain.CheckBox1, Qt::Key_Space);
    QVERIFY(remain.CheckBox1->isChecked());
    QVERIFY(remain.CheckBox3->isChecked());
    // With both boxes ticked and prefix 135, only 13500000000 survives. That is the keep result,
    // since removal would have left 13900000000 instead.
    ws.Fill({"13500000000", "13900000000"});
    remain.Edit1->setText(QStringLiteral("135"));
    remain.LabRemainClick();
    QCOMPARE(ws.Entries(), QStringList{"13500000000"});
}

void TestWorkspaceToolsWindows::remainKeepAndRemove_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("trailing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("done");

    // ';' separates several patterns, and entries keep their original order. Here 13812345678 is
    // the only entry matching neither 135 nor 139.
    QTest::newRow("keep leading 135;139")
        << true << false << "135;139" << QStringList{"13512345674", "13900000000", "13500000000"}
        << "保留首数为135;139完成!";
    QTest::newRow("remove trailing 4") << false << true << "4"
                                       << QStringList{"13900000000", "13812345678", "13500000000"}
                                       << "滤除末数为4完成!";
    // "9;" splits into "9" and an empty pattern, and the empty pattern matches every number. So
    // keeping by it retains all four, and removing by it (next row) empties the list.
    QTest::newRow("keep trailing with trailing ;")
        << true << true << "9;" << QStringList{"13512345674", "13900000000", "13812345678", "13500000000"}
        << "保留末数为9;完成!";
    QTest::newRow("remove leading with trailing ;") << false << false << "9;" << QStringList{} << "滤除首数为9;完成!";
}

void TestWorkspaceToolsWindows::remainKeepAndRemove() {
    QFETCH(bool, keep);
    QFETCH(bool, trailing);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, done);

    ScriptedPrompter prompter;
    Workspace ws;
    ws.Fill({"13512345674", "13900000000", "13812345678", "13500000000"});
    // The page is moved to 3 so the check below shows that a result resets it to 1, or to 0 when
    // the list comes out empty.
    ws.page->CurrentPage = 3;
    TFrmRemain remain(*ws.page);
    remain.show();
    (keep ? remain.CheckBox1 : remain.CheckBox3)->setChecked(true);
    (trailing ? remain.LastRadio : remain.FirstRadio)->click();
    remain.Edit1->setText(text);
    remain.LabRemainClick();

    QCOMPARE(ws.Entries(), expected);
    QCOMPARE(ws.page->CurrentPage, expected.isEmpty() ? 0 : 1);
    QCOMPARE(ws.Status(), done);
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{done});
    // A successful operation hides the dialog.
    QVERIFY(!remain.isVisible());
}

void TestWorkspaceToolsWindows::remainMessagesLeaveListAndDialog_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("message");
    // Both empty-text rows expect the same message text, whichever box is ticked.
    QTest::newRow("keep with empty text") << true << false << "请输入要保留的字符!";
    QTest::newRow("remove with empty text") << false << true << "请输入要保留的字符!";
    QTest::newRow("nothing chosen") << false << false << "请先选择要进行的操作!";
}

void TestWorkspaceToolsWindows::remainMessagesLeaveListAndDialog() {
    QFETCH(bool, keep);
    QFETCH(bool, remove);
    QFETCH(QString, message);

    ScriptedPrompter prompter;
    Workspace ws;
    ws.Fill({"13500000000"});
    TFrmRemain remain(*ws.page);
    remain.show();
    // setChecked is used instead of a mouse click, so the coupling does not interfere and both
    // boxes can be left clear.
    remain.CheckBox1->setChecked(keep);
    remain.CheckBox3->setChecked(remove);
    remain.LabRemainClick();
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{message});
    QCOMPARE(ws.Entries(), QStringList{"13500000000"});
    QVERIFY(remain.isVisible());
}

// The split leaves the list alone and reports groups per seven-digit segment, sorted by segment.
// 1380000 has two numbers and 1390000 has one, and slot 1 holds the two. The filter dialog stays
// open afterwards.
void TestWorkspaceToolsWindows::remainSegmentSplitKeepsDialogOpen() {
    ScriptedPrompter prompter;
    Workspace ws;
    TFrmNumber number(ws.page->SegmentGroups);
    ws.page->FrmNumber = &number;
    ws.Fill({"13900001111", "13800001111", "13900002222"});
    TFrmRemain remain(*ws.page);
    remain.show();
    remain.SplitRadio->click();
    QVERIFY(!remain.Edit1->isEnabled());

    QStringList shownGroups;
    prompter.dialogs.enqueue([&](QDialog *) {
        shownGroups = ws.page->SegmentGroups.nameIndex();
        return int(QDialog::Rejected);
    });
    remain.LabRemainClick();
    QCOMPARE(shownGroups, (QStringList{"1380000=2", "1390000=1"}));
    QCOMPARE(ws.page->SegmentGroups.slot(1).size(), qint64(2));
    QCOMPARE(ws.Status(), QStringLiteral("号码分割完成!"));
    QCOMPARE(ws.Entries().size(), 3);
    QVERIFY(remain.isVisible());
}

// Choosing batch export (RadioButton1) disables the pattern field and enables the per-file count
// and 部分导出. The file-count field Edit3 appears only while 部分导出 is ticked as well.
void TestWorkspaceToolsWindows::remainBatchControls() {
    ScriptedPrompter prompter;
    Workspace ws;
    TFrmRemain remain(*ws.page);
    remain.show();
    QVERIFY(remain.Edit1->isEnabled());
    QVERIFY(!remain.Edit2->isEnabled());
    QVERIFY(!remain.CheckBox2->isEnabled());
    QVERIFY(remain.Edit3->isHidden());

    remain.RadioButton1->click();
    QVERIFY(!remain.Edit1->isEnabled());
    QVERIFY(remain.Edit2->isEnabled() && remain.Label4->isEnabled() && remain.CheckBox2->isEnabled());
    QVERIFY(remain.Edit3->isHidden());
    remain.CheckBox2->click();
    QVERIFY(!remain.Edit3->isHidden() && !remain.Label6->isHidden());

    // Leaving the batch export hides the file count; coming back shows it again.
    remain.LastRadio->click();
    QVERIFY(remain.Edit1->isEnabled());
    QVERIFY(!remain.Edit2->isEnabled() && !remain.CheckBox2->isEnabled());
    QVERIFY(remain.Edit3->isHidden() && remain.Label6->isHidden());
    remain.RadioButton1->click();
    QVERIFY(!remain.Edit3->isHidden());
    remain.CheckBox2->click();
    QVERIFY(remain.Edit3->isHidden());
}

// 2500 numbers at 1000 per file give files of 1000, 1000 and 500, named user_index.txt. A limit of
// 2 keeps the first two files. A limit of 0 or below writes none, though the folder is still
// created. An empty user name leaves only "_index.txt".
void TestWorkspaceToolsWindows::remainBatchExport_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("limit"); // Edit3 with 部分导出 ticked; empty: not ticked
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("sizes");

    QTest::newRow("all files") << "demo" << QString() << QStringList{"demo_1.txt", "demo_2.txt", "demo_3.txt"}
                               << QList<int>{1000, 1000, 500};
    QTest::newRow("部分导出 2 files") << "demo"
                                      << "2" << QStringList{"demo_1.txt", "demo_2.txt"} << QList<int>{1000, 1000};
    QTest::newRow("部分导出 0 files") << "demo"
                                      << "0" << QStringList{} << QList<int>{};
    QTest::newRow("部分导出 negative files") << "demo"
                                             << "-3" << QStringList{} << QList<int>{};
    QTest::newRow("before login") << "" << QString() << QStringList{"_1.txt", "_2.txt", "_3.txt"}
                                  << QList<int>{1000, 1000, 500};
}

void TestWorkspaceToolsWindows::remainBatchExport() {
    QFETCH(QString, user);
    QFETCH(QString, limit);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, sizes);

    ScriptedPrompter prompter;
    Workspace ws;
    ws.ctx.session.UserName = user;
    ws.FillCount(2500);
    TFrmRemain remain(*ws.page);
    remain.show();
    remain.RadioButton1->click();
    remain.Edit2->setText(QStringLiteral("1000"));
    if (!limit.isEmpty()) {
        remain.CheckBox2->click();
        remain.Edit3->setText(limit);
    }
    remain.LabRemainClick();

    const QString folder = m_desktop + QStringLiteral("/数量分拣");
    QVERIFY(QDir(folder).exists());
    QCOMPARE(FilesIn(folder), files);
    for (int k = 0; k < files.size(); ++k) {
        NumberList back;
        QString error;
        QVERIFY(ReadNumberFile(folder + QLatin1Char('/') + files[k], back, &error));
        QCOMPARE(back.size(), qint64(sizes[k]));
        // Each file begins at list index k*1000, for example index 2000 for the third file, so
        // files hold consecutive chunks in list order.
        QCOMPARE(back.at(0), ws.page->Numbers.at(k * 1000));
    }
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{QStringLiteral("数量分拣完成!")});
    // Exporting leaves the list itself at all 2500 entries.
    QCOMPARE(ws.page->Numbers.size(), qint64(2500));
    QVERIFY(!remain.isVisible());
}

void TestWorkspaceToolsWindows::remainBatchCountsBelowOneRefused_data() {
    QTest::addColumn<QString>("perFile");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("message");

    const QString perFileMessage = QStringLiteral("每个文件的号码数必须是大于0的整数!");
    const QString filesMessage = QStringLiteral("导出的文件数必须是整数!");
    // A per-file count that is zero, negative or not a number is refused before the file count is
    // looked at, whether or not 部分导出 is ticked. Only the last row reaches the file-count check.
    QTest::newRow("0 per file") << "0" << false << "1" << perFileMessage;
    QTest::newRow("0 per file, 部分导出") << "0" << true << "1" << perFileMessage;
    QTest::newRow("negative per file") << "-10" << false << "1" << perFileMessage;
    QTest::newRow("not a number") << "一千" << false << "1" << perFileMessage;
    QTest::newRow("files not a number") << "1000" << true << "两" << filesMessage;
}

void TestWorkspaceToolsWindows::remainBatchCountsBelowOneRefused() {
    QFETCH(QString, perFile);
    QFETCH(bool, partial);
    QFETCH(QString, files);
    QFETCH(QString, message);

    ScriptedPrompter prompter;
    Workspace ws;
    ws.FillCount(10);
    TFrmRemain remain(*ws.page);
    remain.show();
    remain.RadioButton1->click();
    remain.Edit2->setText(perFile);
    if (partial) {
        remain.CheckBox2->click();
    }
    // Edit3 is filled in every row, so its text only decides the message once the per-file count
    // is valid.
    remain.Edit3->setText(files);
    remain.LabRemainClick();
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{message});
    // A refused export creates no result folder and leaves the dialog open.
    QVERIFY(!QDir(m_desktop + QStringLiteral("/数量分拣")).exists());
    QVERIFY(remain.isVisible());
}

// CheckBox1 adds, CheckBox3 deletes and CheckBox2 keeps the first digits. At start the fields are
// hidden and the combo box offers 11 items, with "1" selected.
void TestWorkspaceToolsWindows::additionCheckBoxCoupling() {
    ScriptedPrompter prompter;
    Workspace ws;
    TFrmAddition addition(*ws.page);
    addition.show();
    QVERIFY(addition.Edit1->isHidden() && addition.FirstRadio->isHidden() && addition.ComboBox1->isHidden());
    QCOMPARE(addition.ComboBox1->count(), 11);
    QCOMPARE(addition.ComboBox1->currentText(), QStringLiteral("1"));

    QTest::mouseClick(addition.CheckBox1, Qt::LeftButton);
    QVERIFY(addition.CheckBox1->isChecked() && !addition.CheckBox3->isChecked());
    QVERIFY(!addition.Edit1->isHidden() && !addition.FirstRadio->isHidden() && !addition.LastRadio->isHidden());
    QTest::mouseClick(addition.CheckBox1, Qt::LeftButton);
    QVERIFY(!addition.CheckBox1->isChecked() && addition.CheckBox3->isChecked());

    QTest::mouseClick(addition.CheckBox2, Qt::LeftButton);
    QVERIFY(addition.CheckBox2->isChecked() && !addition.CheckBox1->isChecked() && !addition.CheckBox3->isChecked());
    QVERIFY(addition.Edit1->isHidden() && addition.FirstRadio->isHidden() && !addition.ComboBox1->isHidden());
    // The number box is there only while its box is ticked.
    QTest::mouseClick(addition.CheckBox2, Qt::LeftButton);
    QVERIFY(!addition.CheckBox2->isChecked() && addition.ComboBox1->isHidden() && addition.Edit1->isHidden());
    QTest::mouseClick(addition.CheckBox2, Qt::LeftButton);
    QVERIFY(addition.CheckBox2->isChecked() && !addition.ComboBox1->isHidden());

    QTest::mouseClick(addition.CheckBox3, Qt::LeftButton);
    QVERIFY(addition.CheckBox3->isChecked() && !addition.CheckBox1->isChecked() && !addition.CheckBox2->isChecked());
    QVERIFY(!addition.Edit1->isHidden() && addition.ComboBox1->isHidden());

    // The keyboard leaves the other boxes alone.
    addition.CheckBox3->setFocus();
    QTest::keyClick(addition.CheckBox3, Qt::Key_Space);
    QVERIFY(!addition.CheckBox3->isChecked() && !addition.CheckBox1->isChecked());
    addition.CheckBox2->setFocus();
    QTest::keyClick(addition.CheckBox2, Qt::Key_Space);
    // Ticked from the keyboard, CheckBox2 does not show its number box; only a mouse click brings
    // it up.
    QVERIFY(addition.CheckBox2->isChecked() && !addition.ComboBox1->isVisible());
    addition.CheckBox1->setFocus();
    QTest::keyClick(addition.CheckBox1, Qt::Key_Space);
    // Keyboard toggles skip the coupling, so add and keep can both end up ticked.
    QVERIFY(addition.CheckBox1->isChecked() && addition.CheckBox2->isChecked() && !addition.CheckBox3->isChecked());
    // Cleared from the keyboard, "保留前几位" takes its number box away as well.
    QTest::mouseClick(addition.CheckBox2, Qt::LeftButton);
    QTest::mouseClick(addition.CheckBox2, Qt::LeftButton);
    QVERIFY(addition.CheckBox2->isChecked() && !addition.ComboBox1->isHidden());
    addition.CheckBox2->setFocus();
    QTest::keyClick(addition.CheckBox2, Qt::Key_Space);
    QVERIFY(!addition.CheckBox2->isChecked() && addition.ComboBox1->isHidden());
}

void TestWorkspaceToolsWindows::additionEdits_data() {
    QTest::addColumn<QString>("box");   // CheckBox1 add, CheckBox3 delete, CheckBox2 keep
    QTest::addColumn<QString>("radio"); // FirstRadio, LastRadio or none
    QTest::addColumn<QString>("text");  // Edit1, or the ComboBox1 item
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closes");

    // The rows trace these three entries. Adding 86 in front turns "86" into "8686". Deleting the
    // prefix turns it into "". Deleting suffix 8 strips only one 8, giving "1381234567". Keeping
    // the first 7 digits leaves "86" whole because it is shorter.
    const QStringList before{"13812345678", "8613900000000", "86"};
    QTest::newRow("add prefix 86") << "CheckBox1"
                                   << "FirstRadio"
                                   << "86" << QStringList{"8613812345678", "868613900000000", "8686"} << qint64(1)
                                   << "添加前缀为86完成!" << true;
    QTest::newRow("delete prefix 86") << "CheckBox3"
                                      << "FirstRadio"
                                      << "86" << QStringList{"13812345678", "13900000000", ""} << qint64(1)
                                      << "删除前缀为86完成!" << true;
    QTest::newRow("delete suffix 8 once")
        << "CheckBox3"
        << "LastRadio"
        << "8" << QStringList{"1381234567", "8613900000000", "86"} << qint64(1) << "删除后缀为8完成!" << true;
    // With add ticked but no position chosen, the list and prompts stay untouched, yet the page
    // returns to 1 and the dialog closes.
    QTest::newRow("add without a radio changes nothing") << "CheckBox1"
                                                         << "none"
                                                         << "86" << before << qint64(1) << "" << true;
    // Keeping leading digits leaves the view on page 2, unlike adding or deleting.
    QTest::newRow("keep first 7, page kept")
        << "CheckBox2"
        << "none"
        << "7" << QStringList{"1381234", "8613900", "86"} << qint64(2) << "保留前7位完成!" << true;
    QTest::newRow("add with empty text") << "CheckBox1"
                                         << "FirstRadio"
                                         << "" << before << qint64(2) << "请输入要添加的前/后缀!" << false;
    QTest::newRow("delete with empty text") << "CheckBox3"
                                            << "LastRadio"
                                            << "" << before << qint64(2) << "请输入要删除的前/后缀!" << false;
    QTest::newRow("no box ticked") << ""
                                   << "FirstRadio"
                                   << "86" << before << qint64(2) << "" << false;
}

void TestWorkspaceToolsWindows::additionEdits() {
    QFETCH(QString, box);
    QFETCH(QString, radio);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(qint64, page);
    QFETCH(QString, message);
    QFETCH(bool, closes);

    ScriptedPrompter prompter;
    Workspace ws;
    // Page 2 of a long list, to see whether the edit returns the view to page 1.
    QStringList before{"13812345678", "8613900000000", "86"};
    for (int i = 0; i < 300; ++i) {
        before << QStringLiteral("13812345678");
    }
    ws.Fill(before);
    ws.page->CurrentPage = 2;
    ws.page->ShowListPage();
    TFrmAddition addition(*ws.page);
    addition.show();
    if (!box.isEmpty()) {
        // The box is clicked with the mouse so the coupling and field visibility apply as for a
        // user, while the radio is set directly.
        QTest::mouseClick(addition.findChild<QCheckBox *>(box), Qt::LeftButton);
    }
    if (radio != QLatin1String("none")) {
        addition.findChild<QRadioButton *>(radio)->setChecked(true);
    }
    // Both fields receive the same text, so whichever one the ticked box reads gets it.
    addition.Edit1->setText(text);
    addition.ComboBox1->setCurrentText(text);
    addition.LabAdditionClick();

    QCOMPARE(ws.Entries().mid(0, 3), expected);
    QCOMPARE(ws.page->Numbers.size(), qint64(303));
    QCOMPARE(ws.page->CurrentPage, page);
    QCOMPARE(prompter.texts(QStringLiteral("information")), message.isEmpty() ? QStringList{} : QStringList{message});
    // The status is compared only when the dialog closed after showing a message; otherwise the
    // label text is not checked.
    if (closes && !message.isEmpty()) {
        QCOMPARE(ws.Status(), message);
    }
    QCOMPARE(!addition.isVisible(), closes);
}

// ShowSegmentPicker is replaced by a lambda that counts its calls and appends 1380000 only if
// HasSegment does not already find it, so picking twice lists the segment once.
void TestWorkspaceToolsWindows::generateDialog() {
    ScriptedPrompter prompter;
    Workspace ws;
    ws.Fill({"old"});
    TFrmGenerate generate(*ws.page);
    int pickerShown = 0;
    generate.ShowSegmentPicker = [&] {
        ++pickerShown;
        if (!generate.HasSegment(QStringLiteral("1380000"))) {
            generate.MemNumber->appendPlainText(QStringLiteral("1380000"));
        }
    };
    generate.MemNumber->setPlainText(QStringLiteral("1390000"));
    generate.show();
    // Segment text set before show() is cleared when the dialog appears.
    QVERIFY(generate.MemNumber->toPlainText().isEmpty()); // emptied on every showing

    generate.LabGenerateClick();
    QCOMPARE(prompter.texts(QStringLiteral("information")), QStringList{QStringLiteral("请输入号段!")});
    QCOMPARE(ws.Entries(), QStringList{"old"});
    QVERIFY(generate.isVisible());

    generate.LabChooseClick();
    generate.LabChooseClick(); // the second pick finds the segment listed already
    QCOMPARE(pickerShown, 2);
    QCOMPARE(generate.MemNumber->toPlainText(), QStringLiteral("1380000"));
    generate.EdtCnt->setText(QStringLiteral("5"));
    generate.ChkRandom->setChecked(true);
    // Five random numbers replace the old entry. Each is the seven-digit segment followed by four
    // digits, making 11 digits in all.
    generate.LabGenerateClick();
    QCOMPARE(ws.Entries().size(), 5);
    for (const QString &e : ws.Entries()) {
        QVERIFY(e.startsWith(QLatin1String("1380000")) && e.size() == 11);
    }
    QVERIFY(!generate.isVisible());

    generate.show();
    QVERIFY(generate.MemNumber->toPlainText().isEmpty());
    QCOMPARE(generate.EdtCnt->text(), QStringLiteral("5")); // the other fields keep their values
    QVERIFY(generate.ChkRandom->isChecked());
}

// Quantity must be an integer with no extra characters or blanks. An empty quantity means 10000,
// and zero or a negative quantity empties the list.
void TestWorkspaceToolsWindows::generateRefusesBadQuantity_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("count"); // -1: refused, the list untouched
    QTest::newRow("not an integer") << "5个" << -1;
    QTest::newRow("blank inside") << " 5" << -1;
    QTest::newRow("empty means 10000") << "" << 10000;
    QTest::newRow("0 empties the list") << "0" << 0;
    QTest::newRow("negative empties the list") << "-3" << 0;
}

void TestWorkspaceToolsWindows::generateRefusesBadQuantity() {
    QFETCH(QString, quantity);
    QFETCH(int, count);

    ScriptedPrompter prompter;
    Workspace ws;
    ws.Fill({"old"});
    TFrmGenerate generate(*ws.page);
    generate.show();
    generate.MemNumber->setPlainText(QStringLiteral("1380000"));
    generate.EdtCnt->setText(quantity);
    generate.LabGenerateClick();
    if (count < 0) {
        QCOMPARE(ws.Entries(), QStringList{"old"});
        // A refused quantity is reported as an error whose text contains the bad input, and the
        // dialog stays open.
        QCOMPARE(prompter.shown.last().kind, QStringLiteral("error"));
        QVERIFY(prompter.last().contains(quantity));
        QVERIFY(generate.isVisible());
    } else {
        QCOMPARE(ws.page->Numbers.size(), qint64(count));
        QVERIFY(!generate.isVisible());
    }
}

void TestWorkspaceToolsWindows::dialogsStepAsideWhileWorking_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("cancel");
    // Three tools, each once left to finish and once cancelled, make six rows.
    for (const char *tool : {"segment split", "batch export", "range add"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, done").arg(QLatin1String(tool)))) << tool << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, 取消").arg(QLatin1String(tool)))) << tool << true;
    }
}

// The dialogs shown as users meet them (a modal loop of their own): while their work runs
// they step aside, so no modal window keeps the main window's "取消" out of reach, and
// "取消" stops the work. The segment split and the range add stay open for more and show
// again afterwards (the split after its result dialog); the batch export's dialog closes.
void TestWorkspaceToolsWindows::dialogsStepAsideWhileWorking() {
    QFETCH(QString, tool);
    QFETCH(bool, cancel);
    ScriptedPrompter prompter;
    Workspace ws;
    // 300000 numbers make each operation run long enough to report progress between start and end.
    ws.FillCount(300000);
    TFrmRemain remain(*ws.page);
    TFrmMagicAdd add(*ws.page);
    TFrmNumber number(ws.page->SegmentGroups);
    ws.page->FrmRemain = &remain;
    ws.page->FrmMagicAdd = &add;
    ws.page->FrmNumber = &number;

    const bool split = tool == QLatin1String("segment split");
    const bool batches = tool == QLatin1String("batch export");
    // The filter dialog serves both the split and the batch export; the range add has its own
    // dialog. start is the skinned button clicked inside the dialog's modal loop.
    QDialog *dialog = batches || split ? static_cast<QDialog *>(&remain) : &add;
    SkinButton *start = dialog == &add ? add.ButtonAdd : remain.ButtonRemain;
    if (split) {
        remain.SplitRadio->click();
    } else if (batches) {
        remain.RadioButton1->click();
        // 10000 per file over 300000 numbers makes 30 files when the export runs to the end.
        remain.Edit2->setText(QStringLiteral("10000"));
    } else {
        add.RadRange->click();
        add.Edit1->setText(QStringLiteral("13800000000")); // 100 segments times 10,000 endings
        add.Edit2->setText(QStringLiteral("13800999999"));
    }

    bool midway = false;
    QWidget *modalDuringWork = nullptr;
    bool dialogShownDuringWork = true;
    // Acts only on the first report strictly between 0 and total. BlockingQueuedConnection makes
    // the reporting code wait while the lambda runs in the cancel button's thread. The lambda
    // records the active modal widget and the dialog's visibility, and clicks 取消 in the cancel
    // rows.
    ws.page->ProgressObserver = [&](qint64 done, qint64 total) {
        if (midway || done == 0 || done >= total) {
            return;
        }
        midway = true;
        QMetaObject::invokeMethod(
            ws.page->CancelButton,
            [&] {
                modalDuringWork = QApplication::activeModalWidget();
                dialogShownDuringWork = dialog->isVisible();
                if (cancel) {
                    QTest::mouseClick(ws.page->CancelButton->hit(), Qt::LeftButton);
                }
            },
            Qt::BlockingQueuedConnection);
    };
    // The dialog runs its own modal loop; its start button is clicked inside it, and the
    // operation has ended when the click returns.
    bool shownAfter = false;
    // Answers the tool dialog's showing by running its real exec loop. A zero timer inside that
    // loop clicks start, records whether the dialog is visible once the click returns, and then
    // rejects it.
    prompter.dialogs.enqueue([start, &shownAfter](QDialog *d) {
        QTimer::singleShot(0, d, [start, d, &shownAfter] {
            QTest::mouseClick(start->hit(), Qt::LeftButton);
            shownAfter = d->isVisible();
            d->reject();
        });
        return d->exec();
    });
    bool remainHiddenUnderResult = false;
    // Answers the second showing, which only the split produces. It records whether that showing
    // is the segment form and whether the filter dialog was hidden under it.
    prompter.dialogs.enqueue([&](QDialog *d) { // the segment groups, when the split completes
        remainHiddenUnderResult = d == &number && !remain.isVisible();
        return int(QDialog::Rejected);
    });
    // The range-add dialog is opened through N1Click, the filter dialog through LabMagicLTClick.
    if (dialog == &add) {
        ws.page->N1Click();
    } else {
        ws.page->LabMagicLTClick();
    }

    QVERIFY2(midway, "the work should report progress midway");
    QCOMPARE(modalDuringWork, nullptr);
    QVERIFY(!dialogShownDuringWork);
    // Busy must be false once the click has returned, whether the work finished or was cancelled.
    QVERIFY(!ws.page->Busy());
    const QString name = split ? QStringLiteral("号码分割") : batches ? QStringLiteral("数量分拣") : QStringLiteral("增加号码");
    if (cancel) {
        QCOMPARE(ws.Status(), QStringLiteral("已取消: ") + name);
        // A cancelled run leaves the list at its 300000 entries, even for the range add.
        QCOMPARE(ws.page->Numbers.size(), qint64(300000));
    } else if (split) {
        QVERIFY(remainHiddenUnderResult);
        QCOMPARE(ws.Status(), QStringLiteral("号码分割完成!"));
    } else if (batches) {
        QCOMPARE(FilesIn(m_desktop + QStringLiteral("/数量分拣")).size(), 30);
    } else {
        // 300000 existing numbers plus 100 segments of 10000 endings each give 1300000.
        QCOMPARE(ws.page->Numbers.size(), qint64(1300000));
    }
    // Open for more; the export's dialog closes, done or stopped, as the list tools' do.
    QCOMPARE(shownAfter, !batches);
    // A cancelled export stops before writing all 30 files.
    QVERIFY(!batches || !cancel || FilesIn(m_desktop + QStringLiteral("/数量分拣")).size() < 30);
}

// QTEST_MAIN supplies main, creates the application object and runs every slot declared in the
// class, including the one defined below it.
QTEST_MAIN(TestWorkspaceToolsWindows)
// The skinned buttons of the tool dialogs stand clear of the dialog's border, as far as
// those of the keep/drop dialog do: none touches the frame of the background picture.
void TestWorkspaceToolsWindows::toolButtonsKeepOffTheBorder() {
    ScriptedPrompter prompter;
    Workspace ws;
    TFrmAddition addition(*ws.page);
    TFrmRemain remain(*ws.page);
    TFrmGenerate generate(*ws.page);
    // Each dialog's rectangle shrinks by 10 pixels on every side. A 300x200 dialog, for example,
    // leaves the area from (10,10) to (290,190). Every skinned button's image must fit inside it,
    // and a failure names the dialog and the image.
    const int margin = 10;
    for (QDialog *dialog : std::initializer_list<QDialog *>{&addition, &remain, &generate}) {
        const QRect inner = dialog->rect().adjusted(margin, margin, -margin, -margin);
        const QList<SkinButton *> buttons = dialog->findChildren<SkinButton *>();
        QVERIFY(!buttons.isEmpty());
        for (const SkinButton *button : buttons) {
            QVERIFY2(inner.contains(button->image()->geometry()),
                     qPrintable(dialog->objectName() + u'/' + button->image()->objectName()));
        }
    }
}

#include "test_workspace_tools_windows.moc"
