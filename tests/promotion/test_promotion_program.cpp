#include "app/program_body.h"
#include "local_ftp_server.h"
#include "promotion/frm_advert_main.h"
#include "promotion/frm_help.h"
#include "promotion/frm_qq.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "widgets/skin.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

// The promotion windows as the program body wires them into the main window.
class TestPromotionProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void customerServiceLinkWithoutNumber();
    void adminKeyOpensFreshAdministration();
};

void TestPromotionProgram::customerServiceLinkWithoutNumber() {
    ScriptedPrompter prompter;
    ProgramBody body;
    QVERIFY(body.FrmHelp && !body.FrmHelp->isVisible());
    QVERIFY(body.FrmQQ);
    body.FrmQQ->SupportMessengerId.clear();
    QTest::mouseClick(body.FrmMain->LabQQ, Qt::LeftButton);
    QVERIFY(prompter.saw(QStringLiteral("请电话联系客服!")));
    if (qEnvironmentVariableIsSet("ND_SCREENSHOTS")) {
        MainContext &ctx = body.FrmMain->context();
        ctx.session.LoggedIn = true;
        ctx.session.NotifyLogin();
        body.FrmMain->LabButton3Click();
        body.FrmMain->grab().save(qEnvironmentVariable("ND_SCREENSHOTS") + QStringLiteral("/account_page.png"));
    }
}

void TestPromotionProgram::adminKeyOpensFreshAdministration() {
    LocalFtpServer server;
    QVERIFY(server.ready());
    server.makeFile(QStringLiteral("pic/region/r1.jpg"));
    ScriptedPrompter prompter;
    ProgramBody body;
    MainContext &ctx = body.FrmMain->context();
    ctx.FtpPort = server.port();
    ctx.session.AdminFlag = QStringLiteral("1");

    QStringList listed;
    QPointer<QDialog> first;
    for (int opening = 0; opening < 2; ++opening) {
        prompter.answers.enqueue(true);
        prompter.dialogs.enqueue([&](QDialog *dialog) {
            auto *admin = qobject_cast<TFrmAdvertMain *>(dialog);
            if (!admin) {
                return int(QDialog::Rejected);
            }
            first = dialog;
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000); }();
            listed << QString::number(admin->ListBox1->count());
            return int(QDialog::Rejected);
        });
        QTest::keyClick(body.FrmMain, Qt::Key_A);
        QVERIFY(first.isNull()); // released after it closed
    }
    QCOMPARE(listed, QStringList({"1", "1"}));
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList({"FrmAdvertMain", "FrmAdvertMain"}));
    QVERIFY(body.FrmMain->PanMain->isEnabled());
}

QTEST_MAIN(TestPromotionProgram)
#include "test_promotion_program.moc"
