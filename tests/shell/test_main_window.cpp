#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "shell/skin.h"

#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void startsOnWorkspace();
};

void TestMainWindow::startsOnWorkspace() {
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain *w = body.FrmMain;
    w->show();
    QVERIFY(w->Panel2->isVisible());
    QVERIFY(!w->Panel1->isVisible());
    QVERIFY(w->PanMemo->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
