#include "app/program_body.h"
#include "scripted_prompter.h"
#include "service/account_page.h"
#include "service/detail_page.h"
#include "service/frm_login.h"
#include "service/frm_reg.h"
#include "service/frm_set_param.h"
#include "shell/main_window.h"
#include "widgets/skin.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The login, sign-up and contact dialogs as the program body wires them to the frame.
class TestLoginProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void dialogsReachedFromTheFrame();
};

void TestLoginProgram::dialogsReachedFromTheFrame() {
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain &frame = *body.FrmMain;
    MainContext &ctx = frame.context();
    QVERIFY(body.FrmLogin && body.FrmReg && body.FrmSetParam && body.Account && body.Details);
    QCOMPARE(body.Account->parentWidget(), frame.Panel5);
    QCOMPARE(body.Details->parentWidget(), frame.Panel6);

    // Inside the login dialog, "免费注册" opens the sign-up dialog on top of it.
    prompter.dialogs.enqueue([&](QDialog *dialog) {
        auto *login = qobject_cast<TFrmLogin *>(dialog);
        if (login) {
            login->LabRegClick();
        }
        return int(QDialog::Rejected);
    });
    frame.LabButton3Click(); // the account page needs a login
    QTest::mouseClick(frame.Label7, Qt::LeftButton);
    QTest::mouseClick(frame.LabLogin, Qt::LeftButton);
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), (QStringList{"TFrmLogin", "TFrmReg", "TFrmReg", "TFrmLogin"}));

    // A sign-up answer fills the login dialog that the program created.
    body.FrmReg->RegistryReply({QStringLiteral("registry"), QStringLiteral("ok"), QStringLiteral("fresh")});
    QCOMPARE(body.FrmLogin->Edit2->text(), QStringLiteral("fresh"));

    // Logged in, the frame's gates are open and "配置信息" shows the contact dialog.
    body.FrmLogin->LoginReply({"login", "ok", "bob", "pw", "10", "", "3", "0", "139", "bob@qq.com", "0"});
    QVERIFY(ctx.session.LoggedIn);
    QCOMPARE(body.FrmSetParam->Edit2->text(), QStringLiteral("bob"));
    QTest::mouseClick(body.Account->SetParamButton->hit(), Qt::LeftButton);
    QCOMPARE(prompter.texts(QStringLiteral("dialog")).last(), QStringLiteral("TFrmSetParam"));
    frame.LabButton1Click();
    QCOMPARE(prompter.texts(QStringLiteral("dialog")).count(QStringLiteral("TFrmLogin")), 2);
}

QTEST_MAIN(TestLoginProgram)
#include "test_login_program.moc"
