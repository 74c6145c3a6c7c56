/*
 * Drives the workspace page of a real main window: paging, goto-page, import, drag and drop, save
 * with overwrite question, add dialog and its key filter, the cleaning tools, sorting, shuffling,
 * phone-book filtering, carrier analysis, the numbering-plan switch, normalising and the busy
 * guard. init makes a ScriptedPrompter, a TFrmMain and the installed page for every test. Each
 * test queues file names, file lists, yes/no answers or dialog callbacks on the prompter, calls
 * the page's click handlers directly, and then checks the list, the pager labels and the texts the
 * prompter recorded. Prompts with nothing queued count as cancelled or answered No.
 */
#include "common/gbk.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "storage/program_folder.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/skin.h"
#include "workspace/frm_company.h"
#include "workspace/frm_magic_add.h"
#include "workspace/install_workspace.h"
#include "workspace/workspace_page.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Copies the page's entries out in index order for plain comparisons.
QList<QByteArray> EntriesOf(const NumberList &list) {
    QList<QByteArray> out;
    for (qint64 i = 0; i < list.size(); ++i) {
        out.append(list.at(i).toByteArray());
    }
    return out;
}

// Clears first, so the page's list holds exactly these entries, whatever an earlier step left in
// it.
void Fill(NumberList &list, const QList<QByteArray> &entries) {
    list.clear();
    for (const QByteArray &e : entries) {
        list.append(e);
    }
}

// The QFile closes when it goes out of scope, so the bytes are on disk before the caller uses the
// path.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A missing file gives the marker text, never an empty array that could match an expected empty
// file.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The paging labels are QLabels named "Lab" + stem under the list view's parent. isVisibleTo that
// panel judges them apart from whether the window itself is on screen.
bool Visible(WorkspacePage &page, const char *stem) {
    return page.ListView1->parentWidget()->findChild<QLabel *>(QStringLiteral("Lab") + QLatin1String(stem))
        ->isVisibleTo(page.ListView1->parentWidget());
}

} // namespace

class TestWorkspacePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The skin folder comes from ND_SKIN_DIR and is set once, before any window is built.
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void init();
    void cleanup();

    void pager_data();
    void pager();
    void pagerKeepsItsPlaces_data();
    void pagerKeepsItsPlaces();
    void goToPage_data();
    void goToPage();
    void importAppendsFilesAndKeepsPage();
    void dropTakesOneReadableFile();
    void saveNamesFileWithCount();
    void fileDialogsTitlesAndFolder();
    void clearEmptiesList();
    void deleteRemovesEarliestCopy();
    void addSingleAndRange();
    void addKeyFilterDropsLetters();
    void cleaningToolsOfferRemoved();
    void sortShuffleAndFilter();
    void carrierAnalysisShowsDialog();
    void numberingPlanSwitch();
    void normalizeFromContextMenu();
    void busyRefusesSecondOperation();

private:
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TFrmMain> m_main;
    WorkspacePage *m_page = nullptr;
};

// A fresh prompter, window and page for each test, so queued prompts and list contents never carry
// over.
void TestWorkspacePage::init() {
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_main = std::make_unique<TFrmMain>();
    m_page = InstallWorkspace(*m_main);
    m_main->show();
}

// Teardown runs in the reverse of creation: the window goes first, then the prompter.
void TestWorkspacePage::cleanup() {
    m_main.reset();
    m_prompter.reset();
}

// A page holds 138 entries, and the label reads "current/pages 页(count条)". 600 entries make 5
// pages (4 × 138 = 552, 48 left over). 1000000 / 138 ≈ 7246.4 gives 7247 pages. With 139 entries,
// three next clicks stop on page 2.
void TestWorkspacePage::pager_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("nexts");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("pre");
    QTest::addColumn<bool>("next");
    QTest::newRow("empty") << 0 << 0 << "0/0 页(0条)" << 0 << false << false;
    QTest::newRow("one full page") << 138 << 0 << "1/1 页(138条)" << 138 << false << false;
    QTest::newRow("one more") << 139 << 0 << "1/2 页(139条)" << 138 << false << true;
    QTest::newRow("second of two") << 139 << 1 << "2/2 页(139条)" << 1 << true << false;
    QTest::newRow("next stops at the last") << 139 << 3 << "2/2 页(139条)" << 1 << true << false;
    QTest::newRow("middle page") << 600 << 1 << "2/5 页(600条)" << 138 << true << true;
    QTest::newRow("a million") << 1000000 << 0 << "1/7247 页(1000000条)" << 138 << false << true;
}

void TestWorkspacePage::pager() {
    QFETCH(int, count);
    QFETCH(int, nexts);
    for (int i = 0; i < count; ++i) {
        // Entries are 13800000000 + i, so the first row's text shows which page is displayed.
        m_page->Numbers.append(QByteArray::number(13800000000LL + i));
    }
    m_page->ShowListPage();
    for (int i = 0; i < nexts; ++i) {
        m_page->LabMagicNextClick();
    }
    QTEST(m_page->LabMagicPage->text(), "label");
    QTEST(static_cast<int>(m_page->ListView1->count()), "shown");
    QTEST(Visible(*m_page, "MagicPre"), "pre");
    QTEST(Visible(*m_page, "MagicNext"), "next");
    // The goto button and the page box appear only when there is at least one entry.
    QCOMPARE(Visible(*m_page, "MagicGo"), count > 0);
    QCOMPARE(m_page->Edit11->isVisibleTo(m_page->ListView1->parentWidget()), count > 0);
    // The counter shows whole, and "第 [page] 页" follows it without covering it.
    QVERIFY(m_page->LabMagicPage->width() >= m_page->LabMagicPage->sizeHint().width());
    QVERIFY(m_page->Label17->x() > m_page->LabMagicPage->geometry().right());
    QVERIFY(m_page->Edit11->x() > m_page->Label17->geometry().right());
    if (count > 0) {
        // CurrentPage counts from 1, so page 2 starts at index 138.
        const qint64 first = (m_page->CurrentPage - 1) * 138;
        QCOMPARE(m_page->ListView1->item(0)->text(), QString::number(13800000000LL + first));
    }
}

void TestWorkspacePage::pagerKeepsItsPlaces_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");
    QTest::newRow("short counter") << 139 << "打开文件完成!";
    QTest::newRow("wide counter") << 1000000 << "打开文件完成!";
    QTest::newRow("long status") << 139 << "规范号码完成! 改写1000000个";
    QTest::newRow("both long") << 1000000 << "规范号码完成! 改写1000000个";
}

// However wide the counter and the status line get, "第 [page] 页" and the paging buttons
// stay where they are; the counter shows whole and the status line stays readable.
void TestWorkspacePage::pagerKeepsItsPlaces() {
    QFETCH(int, count);
    QFETCH(QString, status);
    QWidget *panel = m_page->ListView1->parentWidget();
    // Collects 15 rectangles: the page label, the page box, the label after it, and the Img, Lab
    // and Cap parts of the four paging buttons.
    const auto places = [&] {
        QList<QRect> out{m_page->Label17->geometry(), m_page->Edit11->geometry(), m_page->Label18->geometry()};
        for (const char *stem : {"MagicGo", "MagicPre", "MagicNext", "MagicLast"}) {
            for (const char *part : {"Img", "Lab", "Cap"}) {
                out << panel->findChild<QWidget *>(QLatin1String(part) + QLatin1String(stem))->geometry();
            }
        }
        return out;
    };
    // Taken before any entries or status exist, so the later comparison shows that neither a wide
    // counter nor a long status moves these widgets.
    const QList<QRect> before = places();
    for (int i = 0; i < count; ++i) {
        m_page->Numbers.append(QByteArray::number(13800000000LL + i));
    }
    m_page->ShowListPage();
    m_page->SetStatus(status);
    QCOMPARE(places(), before);
    const QLabel *counter = m_page->LabMagicPage;
    const QLabel *line = m_page->LabListViewReadCnt;
    QVERIFY(counter->width() >= counter->sizeHint().width());
    QVERIFY(counter->geometry().right() < m_page->Label17->x());
    QVERIFY(line->geometry().right() < counter->x());
    // The status line may carry the status in its tooltip. When it does, the tooltip must hold the
    // whole text; otherwise the label text must.
    QCOMPARE(line->toolTip().isEmpty() ? line->text() : line->toolTip(), status);
}

// Each row starts on page 2 of 600 entries (5 pages). "0" goes to page 1. "9" shows 9/5 with no
// rows. "-1" keeps the label but empties the view and shows an information message. "x1" raises
// one error. An empty box changes nothing.
void TestWorkspacePage::goToPage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero shows the first") << "0"
                                          << "1/5 页(600条)" << 138 << "";
    QTest::newRow("last page") << "5"
                               << "5/5 页(600条)" << 48 << "";
    QTest::newRow("past the end") << "9"
                                  << "9/5 页(600条)" << 0 << "";
    QTest::newRow("negative") << "-1"
                              << "2/5 页(600条)" << 0 << "错误找到了!";
    QTest::newRow("not a number") << "x1"
                                  << "2/5 页(600条)" << 138 << "error";
    QTest::newRow("empty box does nothing") << ""
                                            << "2/5 页(600条)" << 138 << "";
}

void TestWorkspacePage::goToPage() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The entries are "0" to "599".
    for (int i = 0; i < 600; ++i) {
        m_page->Numbers.append(QByteArray::number(i));
    }
    m_page->CurrentPage = 2;
    m_page->ShowListPage();
    m_page->Edit11->setText(text);
    m_page->LabMagicGoClick();
    QTEST(m_page->LabMagicPage->text(), "label");
    QTEST(static_cast<int>(m_page->ListView1->count()), "shown");
    if (message == QLatin1String("error")) {
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    } else if (!message.isEmpty()) {
        QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{message});
    }
    // Past the end, "previous" stays available and "next" is hidden.
    if (text == QLatin1String("9")) {
        QVERIFY(Visible(*m_page, "MagicPre"));
        QVERIFY(!Visible(*m_page, "MagicNext"));
    }
}

// 300 entries make 3 pages. After moving to page 2, importing b and then a appends 3 + 300 = 603
// entries and stays on page 2 of 5. b gives "x", "" and "y", so index 303 is the first entry of
// a's second copy, "0".
void TestWorkspacePage::importAppendsFilesAndKeepsPage() {
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; i < 300; ++i) {
        big += QByteArray::number(i) + "\r\n";
    }
    const QString a = WriteFile(dir, QStringLiteral("a.txt"), big);
    const QString b = WriteFile(dir, QStringLiteral("b.txt"), "x\n\ny");
    m_prompter->fileLists.enqueue({a});
    m_page->LabMagicOpenClick();
    // Importing shows the list view and hides the main window's memo panel.
    QVERIFY(m_page->ListView1->isVisible());
    QVERIFY(!m_main->PanMemo->isVisible());
    QCOMPARE(m_page->LabMagicPage->text(), QStringLiteral("1/3 页(300条)"));
    m_page->LabMagicNextClick();
    m_prompter->fileLists.enqueue({b, a});
    m_page->LabMagicOpenClick();
    QCOMPARE(m_page->LabMagicPage->text(), QStringLiteral("2/5 页(603条)"));
    QCOMPARE(m_page->Numbers.at(300), "x");
    QCOMPARE(m_page->Numbers.at(301), "");
    QCOMPARE(m_page->Numbers.at(303), "0");
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("打开文件完成!"));
    QVERIFY(m_prompter->texts(QStringLiteral("information")).isEmpty());

    // A file that cannot be read stops the import; what was read before it stays.
    m_prompter->fileLists.enqueue({b, dir.filePath(QStringLiteral("gone.txt")), b});
    m_page->LabMagicOpenClick();
    QCOMPARE(m_page->Numbers.size(), 606);
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("正在打开文件......"));

    // Cancelled: nothing changes.
    m_page->LabMagicOpenClick();
    QCOMPARE(m_page->Numbers.size(), 606);
}

// Two URLs, even of the same file, are refused with a message. A single file is appended and the
// pager redrawn. A folder is rejected as unsupported.
void TestWorkspacePage::dropTakesOneReadableFile() {
    QTemporaryDir dir;
    const QString a = WriteFile(dir, QStringLiteral("a.txt"), "1\r\n2\r\n");
    Fill(m_page->Numbers, {"0"});
    m_page->CurrentPage = 1;
    m_page->ListView1->show();

    // Through a real drag and drop on the view.
    QWidget *viewport = m_page->ListView1->viewport();
    auto drop = [viewport](QMimeData *mime) {
        // The view must accept the drag before the drop event is sent; otherwise the drop would
        // not reach its handler.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
    };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(a)});
    drop(&mime);
    QCOMPARE(m_prompter->texts(QStringLiteral("message")), QStringList{QStringLiteral("每次请只加载一个文件!")});
    QCOMPARE(m_page->Numbers.size(), 1);

    mime.setUrls({QUrl::fromLocalFile(a)});
    drop(&mime);
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"0", "1", "2"}));
    QCOMPARE(m_page->LabMagicPage->text(), QStringLiteral("1/1 页(3条)"));

    // LoadDroppedFile is called directly with the folder's path.
    m_page->LoadDroppedFile({dir.path()});
    QCOMPARE(m_prompter->last(), QStringLiteral("不支持的文件!"));
    QCOMPARE(m_page->Numbers.size(), 3);
}

// "_count.txt" is added to whatever name is chosen, even one that already ends in .txt, so "b.txt"
// is saved as "b.txt_1500.txt". Each entry is followed by CR LF, which the expected size counts as
// 2 extra bytes per entry.
void TestWorkspacePage::saveNamesFileWithCount() {
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (int i = 0; i < 1500; ++i) {
        const QByteArray e = QByteArray::number(i * 7);
        bytes += e.size() + 2;
        m_page->Numbers.append(e);
    }
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("a")));
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("b.txt")));
    m_page->LabMagicSaveClick();
    m_page->LabMagicSaveClick();
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("a_1500.txt"))).size(), bytes);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("b.txt_1500.txt"))));
    QVERIFY(ReadAll(dir.filePath(QStringLiteral("a_1500.txt"))).startsWith("0\r\n7\r\n14\r\n"));
    QCOMPARE(m_prompter->texts(QStringLiteral("information")),
             (QStringList{QStringLiteral("保存完成!"), QStringLiteral("保存完成!")}));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("保存完成!"));

    // "a" again, over a file of its own now: the question names the file that would be
    // replaced, a_1500.txt, and 否 leaves it as it was.
    WriteFile(dir, QStringLiteral("a_1500.txt"), "kept\r\n");
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("a")));
    m_prompter->answers.enqueue(false);
    m_page->LabMagicSaveClick();
    QCOMPARE(m_prompter->last(), QStringLiteral("a_1500.txt 已存在。\n要替换它吗？"));
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("a_1500.txt"))), QByteArray("kept\r\n"));
    QCOMPARE(m_prompter->texts(QStringLiteral("information")).size(), 2);
    // 是 replaces it.
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("a")));
    m_prompter->answers.enqueue(true);
    m_page->LabMagicSaveClick();
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("a_1500.txt"))).size(), bytes);

    // A target that cannot be written: reported, status stays at the start text.
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("missing/dir/c")));
    m_page->LabMagicSaveClick();
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("正在保存......"));
}

// Every open and save dialog of the list carries its title and starts in the program
// folder as the program resolves it, not where the program file lies.
void TestWorkspacePage::fileDialogsTitlesAndFolder() {
    // A testing install folder makes ProgramFolder() differ from the application folder. The check
    // below confirms they differ, so the dialogs' start folder tells the two apart.
    QTemporaryDir installed;
    SetInstallFolderForTesting(installed.path());
    const QString folder = ProgramFolder();
    Fill(m_page->Numbers, {"1", "1"});
    m_page->LabMagicOpenClick();   // cancelled
    m_page->LabMagicSaveClick();   // cancelled
    // Answering Yes to the save question after de-duplication brings up a save dialog. With no
    // file name queued, that dialog is cancelled.
    m_prompter->answers.enqueue(true);
    m_page->LabMagicDoubleClick(); // offers the removed copy; its save is cancelled
    m_page->LabMagicFilterClick(); // cancelled
    SetInstallFolderForTesting(QString());
    QVERIFY(folder != QCoreApplication::applicationDirPath());
    QStringList dialogs;
    for (const ScriptedPrompter::Shown &s : m_prompter->shown) {
        if (s.kind == QLatin1String("open") || s.kind == QLatin1String("save")) {
            dialogs.append(s.kind + QLatin1Char('|') + s.text + QLatin1Char('|') + s.title);
        }
    }
    // Four dialogs in the order they were opened, each checked for kind, start folder and title.
    QCOMPARE(dialogs, (QStringList{"open|" + folder + "|打开号码文件", "save|" + folder + "|保存号码文件",
                                   "save|" + folder + "|保存号码文件", "open|" + folder + "|打开待检测号码文件"}));
}

// LabMagicLastClick clears the list, redraws an empty pager and reports completion both in the
// status line and in a message.
void TestWorkspacePage::clearEmptiesList() {
    Fill(m_page->Numbers, {"1", "2"});
    m_page->CurrentPage = 1;
    m_page->LabMagicLastClick();
    QVERIFY(m_page->Numbers.isEmpty());
    QCOMPARE(m_page->LabMagicPage->text(), QStringLiteral("0/0 页(0条)"));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("清空数据完成!"));
    QCOMPARE(m_prompter->last(), QStringLiteral("清空数据完成!"));
}

// With no current row nothing is deleted. Deleting row 3, "b2", removes the earliest entry that
// matches without case, "B2" at row 1, and the view is redrawn with 4 rows.
void TestWorkspacePage::deleteRemovesEarliestCopy() {
    Fill(m_page->Numbers, {"a1", "B2", "c3", "b2", "e5"});
    m_page->ShowListPage();
    m_page->N2Click(); // no selected row: nothing happens
    QCOMPARE(m_page->Numbers.size(), 5);
    m_page->ListView1->setCurrentRow(3); // the later copy "b2"
    m_page->N2Click();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"a1", "c3", "b2", "e5"}));
    QCOMPARE(m_page->ListView1->count(), 4);
}

// A single add accepts only eleven digits, even if the number is already in the list. A ten-digit
// entry gives the length message.
void TestWorkspacePage::addSingleAndRange() {
    TFrmMagicAdd *add = m_page->FrmMagicAdd;
    Fill(m_page->Numbers, {"13800000000"});
    add->Edit1->setText(QStringLiteral("13800000000"));
    add->LabAddClick();
    add->Edit1->setText(QStringLiteral("1380000000"));
    add->LabAddClick();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"13800000000", "13800000000"}));
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{QStringLiteral("号码必须为11位数!")});

    // Choosing the range option enables the second box and its label.
    add->RadRange->click();
    QVERIFY(add->Edit2->isEnabled());
    QVERIFY(add->Label1->isEnabled());
    m_page->Numbers.clear();
    struct Case {
        const char *from;
        const char *to;
        QList<QByteArray> added;
    };
    // The first seven digits run from the first number's to the second's, and for each of them the
    // last four digits run the same way: 1390000 to 1390002 times 0008 to 0009 gives 3 × 2 = 6
    // entries. The full span from 10000000000 to 19999999999 is 1000000 × 10000 numbers, over the
    // 10000000 limit.
    const Case cases[] = {
        {"13900000008",
         "13900020009",
         {"13900000008", "13900000009", "13900010008", "13900010009", "13900020008", "13900020009"}},
        {"01234560001", "01234570001", {"1234560001", "1234570001"}}, // the leading zero is lost
        {"13900020000", "13900010000", {}},                           // b < a
        {"13900000005", "13900000004", {}},                           // e < d
        {"10000000000", "19999999999", {}},                           // far too many
        {"1390000000", "13900000001", {}},                            // wrong length
    };
    for (const Case &c : cases) {
        m_page->Numbers.clear();
        add->Edit1->setText(QString::fromLatin1(c.from));
        add->Edit2->setText(QString::fromLatin1(c.to));
        add->LabAddClick();
        QCOMPARE(EntriesOf(m_page->Numbers), c.added);
    }
    QVERIFY(m_prompter->saw(QStringLiteral("区间号码过多，每次最多添加10000000个号码!")));
    // One length message comes from the single add above and one from the wrong-length range.
    QCOMPARE(m_prompter->texts(QStringLiteral("information")).count(QStringLiteral("号码必须为11位数!")), 2);

    add->RadSingle->click();
    QVERIFY(!add->Edit2->isEnabled());
    QVERIFY(!add->Label1->isEnabled());
}

// Typed keys are filtered one at a time: "13a8-0 0" keeps only the digits, "13800". Backspace
// still works.
void TestWorkspacePage::addKeyFilterDropsLetters() {
    TFrmMagicAdd *add = m_page->FrmMagicAdd;
    add->show();
    QTest::keyClicks(add->Edit1, QStringLiteral("13a8-0 0"));
    QCOMPARE(add->Edit1->text(), QStringLiteral("13800"));
    QTest::keyClick(add->Edit1, Qt::Key_Backspace);
    QCOMPARE(add->Edit1->text(), QStringLiteral("1380"));
    // Pasted and input-method text pass the same check.
    QGuiApplication::clipboard()->setText(QStringLiteral("01-2"));
    // A paste containing anything but digits is refused whole, so "01-2" adds nothing, not even
    // its digits.
    add->Edit1->paste();
    QCOMPARE(add->Edit1->text(), QStringLiteral("1380"));
    QInputMethodEvent commit;
    // A full-width digit committed through the input method is refused as well.
    commit.setCommitString(QStringLiteral("０"));
    QCoreApplication::sendEvent(add->Edit1, &commit);
    QCOMPARE(add->Edit1->text(), QStringLiteral("1380"));
}

// Four entries fail the non-mobile check. The survivor is kept trimmed. The removed entries are
// saved, newest first, to the chosen name with ".txt" added.
void TestWorkspacePage::cleaningToolsOfferRemoved() {
    QTemporaryDir dir;
    Fill(m_page->Numbers, {" 13800000000 ", "1380000000", "138000000000", "1380000a000", "17000000000"});
    m_prompter->answers.enqueue(true);
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("x")));
    m_page->LabNotNumberClick();
    QCOMPARE(EntriesOf(m_page->Numbers), QList<QByteArray>{"13800000000"});
    QVERIFY(m_prompter->saw(QStringLiteral("成功删除4个号码，是否保存已删除的号码？")));
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("x.txt"))),
             QByteArray("17000000000\r\n1380000a000\r\n138000000000\r\n1380000000\r\n"));
    QCOMPARE(m_prompter->last(), QStringLiteral("去非手机号完成!"));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("去非手机号完成!"));

    // Nothing to remove: no question.
    const int questions = m_prompter->texts(QStringLiteral("question")).size();
    m_page->LabNotNumberClick();
    QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), questions);

    // Sorted, this is 5 5 6 "6 " 7 7 7. The copies 5, 7, 7 are removed and saved reversed, and the
    // chosen "d.txt" becomes "d.txt.txt".
    Fill(m_page->Numbers, {"7", "5", "7", "5", "7", "6 ", "6"});
    m_prompter->answers.enqueue(true);
    m_prompter->fileNames.enqueue(dir.filePath(QStringLiteral("d.txt")));
    m_page->LabMagicDoubleClick();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"5", "6", "6 ", "7"}));
    QVERIFY(m_prompter->saw(QStringLiteral("成功删除3个号码，是否保存已删除的号码？")));
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("d.txt.txt"))), QByteArray("7\r\n7\r\n5\r\n"));
    QCOMPARE(m_prompter->last(), QStringLiteral("去重复号完成!"));

    // Answering No keeps the removal but writes nothing.
    Fill(m_page->Numbers, {"1", "1"});
    m_page->LabMagicDoubleClick();
    QCOMPARE(m_page->Numbers.size(), 1);
    // Only x.txt and d.txt.txt exist, so the declined save wrote nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestWorkspacePage::sortShuffleAndFilter() {
    Fill(m_page->Numbers, {"9", "139", "10", "1389"});
    m_page->CurrentPage = 1;
    // Sorting uses the same text order as the core: by character, not by numeric value.
    m_page->LabMagicSortClick();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"10", "1389", "139", "9"}));
    QCOMPARE(m_prompter->last(), QStringLiteral("排序完成!"));

    // Fixing the shuffle state to the seed used in the core test must reproduce the same
    // permutation here.
    m_page->ShuffleState = [] { return 45296789u; };
    Fill(m_page->Numbers, {"a", "b", "c", "d", "e", "f"});
    m_page->LabMagicLuanClick();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"d", "a", "f", "e", "c", "b"}));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("打乱顺序完成!"));
    QCOMPARE(m_page->ListView1->item(0)->text(), QStringLiteral("d"));

    QTemporaryDir dir;
    const QString book = WriteFile(dir, QStringLiteral("book.txt"), "138\r\n138\r\nAbc");
    for (int i = 0; i < 200; ++i) {
        m_page->Numbers.append("z");
    }
    m_page->CurrentPage = 2;
    m_page->ShowListPage();
    // No file list is queued, so the filter is cancelled, and both the page and the 206 entries
    // stay as they were.
    m_page->LabMagicFilterClick(); // cancelled: list and page unchanged
    QCOMPARE(m_page->CurrentPage, 2);
    QCOMPARE(m_page->Numbers.size(), 206);

    // The book's "138", "138" and "Abc" remove both copies of "138" and also "abc". "ABC " stays
    // because of its trailing space.
    Fill(m_page->Numbers, {"138", "abc", "139", "138", "ABC "});
    m_prompter->fileLists.enqueue({book});
    m_page->LabMagicFilterClick();
    QCOMPARE(EntriesOf(m_page->Numbers), (QList<QByteArray>{"139", "ABC "}));
    QVERIFY(m_prompter->saw(QStringLiteral("成功删除3个号码，是否保存已删除的号码？")));
    QCOMPARE(m_prompter->last(), QStringLiteral("号码本过滤完成!"));
}

void TestWorkspacePage::carrierAnalysisShowsDialog() {
    Fill(m_page->Numbers, {"18900000000", "13800000000", "18900000001", "x"});
    QStringList rows;
    // The callback reads the StringGrid1 table and returns Rejected to close the dialog. The grid
    // has a header row, one row per group in name order (number, name, count) and a blank last
    // row.
    m_prompter->dialogs.enqueue([&rows](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c) {
                cells.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
            }
            rows.append(cells.join(QLatin1Char('|')));
        }
        return int(QDialog::Rejected);
    });
    m_page->LabMagicAddClick();
    QCOMPARE(rows, (QStringList{"|运营商|记录数", "1|电信|2", "2|未知|1", "3|移动|1", "||"}));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("运营商分析完成!"));
    QCOMPARE(m_page->Numbers.size(), 4);
    // Closing the dialog releases the carrier groups, and the list itself is left untouched.
    QVERIFY(m_page->CarrierGroups.isEmpty()); // released when the dialog closed
}

// Without a [number] section the box starts unchecked and the Classic plan applies, so only the
// 138 number survives the non-mobile check.
void TestWorkspacePage::numberingPlanSwitch() {
    // A config.ini of the older program: no [number] section.
    QTemporaryDir dir;
    const QString path =
        WriteFile(dir, QStringLiteral("config.ini"), Gbk::encode(QStringLiteral("[system]\r\n上边框=标题\r\n")));
    IniFile ini(path);
    // The page reads and writes its choice through this settings object. It is reset to null at
    // the end because `ini` is destroyed when the test returns.
    m_main->context().Settings = &ini;
    const QList<QByteArray> today{"19212345678", "17051234567", "13800000000", "16612345678"};

    QCheckBox *box = m_page->ChkPlan;
    QCOMPARE(box->text(), QStringLiteral("使用最新号段表"));
    QVERIFY(box->isVisibleTo(m_main.get()));
    QVERIFY(!box->isChecked());
    Fill(m_page->Numbers, today);
    // No answer is queued, so the save question counts as No.
    m_page->LabNotNumberClick(); // the save question is answered No
    QCOMPARE(EntriesOf(m_page->Numbers), QList<QByteArray>{"13800000000"});

    // Checking the box appends the section to the file. Under the Current plan all four numbers
    // have a carrier, so nothing is removed and no question is asked.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(ReadAll(path), Gbk::encode(QStringLiteral("[system]\r\n上边框=标题\r\n[number]\r\n号段表=最新\r\n")));
    Fill(m_page->Numbers, today);
    const int questions = m_prompter->texts(QStringLiteral("question")).size();
    m_page->LabNotNumberClick();
    QCOMPARE(EntriesOf(m_page->Numbers), today);
    QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), questions);

    // The carrier analysis has its 广电 group, and the dialog's query answers by the same table.
    QStringList rows;
    QStringList answers;
    m_prompter->dialogs.enqueue([&](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
        for (int r = 1; r < grid->rowCount() - 1; ++r) {
            rows.append(grid->item(r, 1)->text() + QLatin1Char('|') + grid->item(r, 2)->text());
        }
        auto *edit1 = d->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *edit2 = d->findChild<QLineEdit *>(QStringLiteral("Edit2"));
        // The 174 number has no carrier under the Current plan, so the query box stays empty.
        for (const char *number : {"19212345678", "17041234567", "17401234567"}) {
            edit1->setText(QLatin1String(number));
            m_page->FrmCompany->LabQueryClick();
            answers.append(edit2->text());
        }
        return int(QDialog::Rejected);
    });
    m_page->LabMagicAddClick();
    QCOMPARE(rows, (QStringList{"广电|1", "联通|1", "移动|2"}));
    QCOMPARE(answers, (QStringList{"广电", "联通", ""}));

    // A new window reads the choice back.
    {
        // The second window is destroyed at the end of this block, before `ini`.
        TFrmMain second;
        second.context().Settings = &ini;
        WorkspacePage *page = InstallWorkspace(second);
        QVERIFY(page->ChkPlan->isChecked());
        QCOMPARE(page->Plan(), NumberingPlan::Current);
    }

    // A file that refuses the write keeps its value, and the box goes back.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const int errors = m_prompter->texts(QStringLiteral("error")).size();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), errors + 1);
    QVERIFY(m_prompter->last().contains(QStringLiteral("config.ini")));
    QVERIFY(ReadUseCurrentPlan(ini));
    // Once the file is writable again, unchecking writes "经典" to the same key.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(ini.ReadString(QStringLiteral("number"), QStringLiteral("号段表")), QStringLiteral("经典"));
    m_main->context().Settings = nullptr;
}

// N3 rewrites entries that reduce to an eleven-digit number, dropping "+86", dashes, brackets and
// spaces. "13900139000" is already in that form and is not counted. "abc" and "0086 1370013" stay
// unchanged, so two entries are rewritten.
void TestWorkspacePage::normalizeFromContextMenu() {
    Fill(m_page->Numbers, {"+86 138-0013-8000", "13900139000", "abc", "(139) 0013 9000", "0086 1370013"});
    QAction *n3 = m_page->PopupMenu1->findChild<QAction *>(QStringLiteral("N3"));
    QVERIFY(n3);
    QCOMPARE(n3->text(), QStringLiteral("规范号码"));
    n3->trigger();
    QCOMPARE(EntriesOf(m_page->Numbers),
             (QList<QByteArray>{"13800138000", "13900139000", "abc", "13900139000", "0086 1370013"}));
    QCOMPARE(m_page->LabListViewReadCnt->text(), QStringLiteral("规范号码完成! 改写2个"));
    QCOMPARE(m_prompter->last(), QStringLiteral("规范号码完成! 共改写2个号码。"));
    QCOMPARE(m_page->ListView1->item(0)->text(), QStringLiteral("13800138000"));
    // While another operation runs the item does nothing.
    Fill(m_page->Numbers, {"138 0013 8000"});
    {
        // While the guard is held, the menu item is disabled and calling its handler directly
        // changes nothing.
        WorkspacePage::WorkspaceBusy busy(*m_page);
        QVERIFY(!n3->isEnabled());
        m_page->N3Click();
    }
    QCOMPARE(EntriesOf(m_page->Numbers), QList<QByteArray>{"138 0013 8000"});
}

// The first guard converts to true. A nested one converts to false, and the page's handlers do
// nothing while it is held. Leaving the scope releases the guard and re-enables the labels.
void TestWorkspacePage::busyRefusesSecondOperation() {
    Fill(m_page->Numbers, {"1"});
    {
        WorkspacePage::WorkspaceBusy busy(*m_page);
        QVERIFY(busy);
        QVERIFY(!m_main->findChild<QLabel *>(QStringLiteral("LabMagicSort"))->isEnabled());
        WorkspacePage::WorkspaceBusy second(*m_page);
        QVERIFY(!second);
        m_page->LabMagicLastClick();
        QCOMPARE(m_page->Numbers.size(), 1);
    }
    QVERIFY(!m_page->Busy());
    QVERIFY(m_main->findChild<QLabel *>(QStringLiteral("LabMagicSort"))->isEnabled());
}

// Widgets need a full GUI application object, so this uses QTEST_MAIN rather than the GUI-less
// form used by the core tests.
QTEST_MAIN(TestWorkspacePage)
#include "test_workspace_page.moc"
