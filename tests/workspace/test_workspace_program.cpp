/*
 * Checks that a ProgramBody places its workspace page inside the main window with the page's
 * dialogs wired, and that file arguments on the command line are picked out and opened into the
 * page's list. Each test builds a ScriptedPrompter before the ProgramBody, then reads back the
 * texts it recorded under the kinds "dialog" and "error". FilesFromArguments is checked alone
 * against a table of argument lists. OpenFiles is then driven with its output and judged by the
 * page's Numbers, its list view and its status label.
 */
#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "widgets/skin.h"
#include "workspace/workspace_page.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The workspace as the program body installs it: page in Panel2, dialogs wired.
class TestWorkspaceProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any ProgramBody is built, and points skins at the folder from the
    // ND_SKIN_DIR compile-time define.
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void pageAndDialogsAreWired();
    void filesOnTheCommandLine_data();
    void filesOnTheCommandLine();
    void commandLineFilesAreImported();
};

void TestWorkspaceProgram::pageAndDialogsAreWired() {
    ScriptedPrompter prompter;
    ProgramBody body;
    WorkspacePage *page = body.Workspace;
    QVERIFY(page);
    QCOMPARE(page->ListView1->window(), body.FrmMain);
    QCOMPARE(page->LabMagicPage->text(), QStringLiteral("0/0 页(0条)"));
    body.FrmMain->show();
    QVERIFY(!page->ListView1->isVisible()); // the web memo panel covers it at start
    // The list view must be visible after this click, so LabButton2Click is what brings the
    // workspace panel in front.
    body.FrmMain->LabButton2Click();
    QVERIFY(page->ListView1->isVisible());

    page->N1Click();
    page->Numbers.append("13800000000");
    // With one number in the list, LabMagicAddClick is expected to record FrmMagicAdd and then
    // FrmCompany, in that order.
    page->LabMagicAddClick();
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), (QStringList{"FrmMagicAdd", "FrmCompany"}));
}

void TestWorkspaceProgram::filesOnTheCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("none") << QStringList{"numberdesk"} << QStringList{};
    QTest::newRow("paths") << QStringList{"numberdesk", "/home/u/号码 1.txt", "b.txt"}
                           << QStringList{"/home/u/号码 1.txt", "b.txt"};
    // Arguments that start with '-' before any "--" are dropped as options, and the program name
    // is never a file.
    QTest::newRow("options skipped") << QStringList{"numberdesk", "--no-sandbox", "-x", "/a.txt"}
                                     << QStringList{"/a.txt"};
    // After the first "--" every argument is a file, even one that starts with '-' or is "--"
    // again.
    QTest::newRow("after --") << QStringList{"numberdesk", "--", "-a.txt", "--"} << QStringList{"-a.txt", "--"};
    // A file: URL is percent-decoded into a local path, while a plain name keeps its '%' as it is.
    QTest::newRow("file url") << QStringList{"numberdesk", "file:///tmp/%E5%8F%B7%20x.txt", "100%.txt"}
                              << QStringList{"/tmp/号 x.txt", "100%.txt"};
}

void TestWorkspaceProgram::filesOnTheCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QCOMPARE(ProgramBody::FilesFromArguments(arguments), files);
}

// "numberdesk FILE..." (the desktop entry's "open with"): the files land in the list as
// an import of them would, and the workspace page is the one in view.
void TestWorkspaceProgram::commandLineFilesAreImported() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("客户 名单.txt"));
    const QString second = dir.filePath(QStringLiteral("b.txt"));
    // Two files, one with CRLF and one with LF line ends; the first name holds a space and
    // non-ASCII text.
    for (const auto &[name, bytes] : {std::pair{first, QByteArray("13800000000\r\n13900000000\r\n")},
                                      std::pair{second, QByteArray("15000000000\n")}}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ScriptedPrompter prompter;
    ProgramBody body;
    WorkspacePage *page = body.Workspace;
    body.FrmMain->show();
    const qsizetype errorsBefore = prompter.texts(QStringLiteral("error")).size();
    // The first file goes in as a fully encoded file: URL, so the decoding in FilesFromArguments
    // runs on the way to OpenFiles.
    body.OpenFiles(ProgramBody::FilesFromArguments(
        {"numberdesk", QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded), second}));
    QVERIFY(page->ListView1->isVisible());
    // Three numbers in argument order: two from the CRLF file and one from the LF file, with line
    // ends stripped.
    QCOMPARE(page->Numbers.size(), 3);
    QCOMPARE(page->Numbers.at(0), "13800000000");
    QCOMPARE(page->Numbers.at(2), "15000000000");
    QCOMPARE(page->ListView1->count(), 3);
    QCOMPARE(page->LabListViewReadCnt->text(), QStringLiteral("打开文件完成!"));
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), errorsBefore);

    // A file that is not there is reported as an import reports it; the list stays.
    body.OpenFiles({dir.filePath(QStringLiteral("gone.txt"))});
    QCOMPARE(prompter.texts(QStringLiteral("error")).size(), errorsBefore + 1);
    QCOMPARE(page->Numbers.size(), 3);
}

QTEST_MAIN(TestWorkspaceProgram)
#include "test_workspace_program.moc"
