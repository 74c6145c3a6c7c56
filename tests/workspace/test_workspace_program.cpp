#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "widgets/skin.h"
#include "workspace/workspace_page.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

// The workspace as the program body installs it: page in Panel2, dialogs wired.
class TestWorkspaceProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void pageAndDialogsAreWired();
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
    body.FrmMain->LabButton2Click();
    QVERIFY(page->ListView1->isVisible());

    page->N1Click();
    page->Numbers.append("13800000000");
    page->LabMagicAddClick();
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), (QStringList{"FrmMagicAdd", "FrmCompany"}));
}

QTEST_MAIN(TestWorkspaceProgram)
#include "test_workspace_program.moc"
