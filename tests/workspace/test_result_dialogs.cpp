#include "scripted_prompter.h"
#include "shell/platform.h"
#include "widgets/skin.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/frm_number.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void DoubleClickRow(GroupResultDialog &dialog, int row) {
    dialog.StringGrid1->setCurrentCell(row, 1);
    dialog.StringGrid1DblClick();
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

private:
    QTemporaryDir m_home;
    QString m_desktop;
};

void TestResultDialogs::initTestCase() {
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    qputenv("HOME", m_home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    m_desktop = GetDesktopPath();
    QVERIFY(m_desktop.startsWith(m_home.path()));
}

void TestResultDialogs::init() {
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
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|运营商|记录数", "1|电信|1", "2|移动|2", "||"}));

    dialog.LabSaveClick();
    const QString folder = m_desktop + QStringLiteral("/运营商分析/");
    QCOMPARE(ReadAll(folder + QStringLiteral("移动_2.txt")), QByteArray("13800000000\r\n13800000001\r\n"));
    QCOMPARE(ReadAll(folder + QStringLiteral("电信_1.txt")), QByteArray("18900000000\r\n"));
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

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
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    dialog.LabSaveClick(); // asked, answered No: the old file stays
    QCOMPARE(prompter.texts(QStringLiteral("question")), QStringList{QStringLiteral("移动已存在，是否替换？")});
    QCOMPARE(ReadAll(file), QByteArray("old"));
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

    prompter.answers.enqueue(true);
    dialog.LabSaveClick();
    QCOMPARE(ReadAll(file), QByteArray("13800000000\r\n"));

    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    dialog.XP_CheckBox1->setChecked(true);
    dialog.LabSaveClick(); // no question with the box checked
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
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|省  份|城  市|记录数", "|||"}));
    DoubleClickRow(dialog, 1);
    QVERIFY(dialog.Label6->text().isEmpty());
    dialog.LabSaveClick();
    QVERIFY(QFileInfo(m_desktop + QStringLiteral("/归属地分析")).isDir());
    QCOMPARE(prompter.last(), QStringLiteral("保存完成!"));

    table.add(QStringLiteral("北京#北京"), "13800100000");
    dialog.FormShow();
    DoubleClickRow(dialog, 2); // the blank row below the last group
    QVERIFY(dialog.Label6->text().isEmpty());
    QVERIFY(!QFileInfo::exists(m_desktop + QStringLiteral("/归属地分析/北京")));
}

void TestResultDialogs::areaNamesStayInsideResultFolder_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("label");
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
    DoubleClickRow(dialog, 1);
    QCOMPARE(ReadAll(expected), QByteArray("13800100000\r\n"));
    QCOMPARE(dialog.Label6->text(), label);
    QVERIFY(QFile::remove(expected));
    dialog.LabSaveClick();
    QCOMPARE(ReadAll(expected), QByteArray("13800100000\r\n"));
    // Nothing was written anywhere but that one file.
    QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        files.append(it.next());
    }
    QCOMPARE(files, QStringList{expected});
}

void TestResultDialogs::areaQuery() {
    ScriptedPrompter prompter;
    GroupTable table;
    TFrmArea dialog(table);
    QStringList asked;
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
    dialog.Edit1->setText(QStringLiteral("13800100000"));
    dialog.LabQueryClick();
    QCOMPARE(dialog.Edit2->text(), QStringLiteral("北京"));
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("北京"));
    QVERIFY(dialog.Label5->isHidden());
    dialog.Edit1->clear();
    dialog.LabQueryClick();
    QVERIFY(!dialog.Label5->isHidden());
    QCOMPARE(dialog.Label5->text(), QStringLiteral("无此号码归属地信息!"));
    QVERIFY(dialog.Edit2->text().isEmpty());
    dialog.Edit1->setText(QStringLiteral("'"));
    dialog.LabQueryClick();
    QCOMPARE(prompter.texts(QStringLiteral("error")), QStringList{QStringLiteral("syntax error")});
    QCOMPARE(asked, (QStringList{"1380010", "", "'"}));
}

void TestResultDialogs::companyQuery_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<bool>("notFound");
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
    dialog.Edit2->setText(QStringLiteral("old"));
    dialog.Edit1->setText(number);
    dialog.LabQueryClick();
    QTEST(dialog.Edit2->text(), "carrier");
    QTEST(!dialog.Label5->isHidden(), "notFound");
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
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FrmNumber"));
    QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
    prompter.dialogs.enqueue([](QDialog *d) {
        static_cast<GroupResultDialog *>(d)->LabSaveClick();
        return int(QDialog::Rejected);
    });
    dialog.ShowModal();
    QCOMPARE(GridRows(dialog.StringGrid1), (QStringList{"|号段|记录数", "1|1380002|2", "2|1390001|1", "||"}));
    QCOMPARE(ReadAll(m_desktop + QStringLiteral("/号段分拣/1380002_2.txt")),
             QByteArray("13800020000\r\n13800020001\r\n"));
    QCOMPARE(table.groupCount(), 2);
}

void TestResultDialogs::unwritableResultFolderStopsSave() {
    ScriptedPrompter prompter;
    QDir().mkpath(m_desktop);
    QFile blocker(m_desktop + QStringLiteral("/运营商分析"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GroupTable table;
    table.add(QStringLiteral("移动"), "13800000000");
    TFrmCompany dialog(table);
    dialog.FormShow();
    dialog.LabSaveClick();
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(!prompter.saw(QStringLiteral("保存完成!")));
    DoubleClickRow(dialog, 1);
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), 2);
    QVERIFY(dialog.Label6->text().isEmpty());
}

QTEST_MAIN(TestResultDialogs)
#include "test_result_dialogs.moc"
