#include "simulator_process.h"
#include "test_login_rig.h"

#include "common/web_panel.h"
#include "widgets/string_grid.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>

#include <memory>

namespace {
// The first row whose `column` reads `text`, -1 when none does.
int rowOf(const QTableWidget *grid, int column, const QString &text) {
    for (int r = 1; r < grid->rowCount(); ++r) {
        if (StringGrid::Cell(grid, r, column) == text) {
            return r;
        }
    }
    return -1;
}
} // namespace

// The login dialog and the account pages against the local service host, started as the
// demo starts it, on free loopback ports.
class TestLoginSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void loginSignUpAndForgottenPassword();
    void subAccountsPasswordAndDetails();

private:
    // Types the dialog's own code in lower case and clicks "登   陆".
    static void submit(LoginRig &rig, const QString &name, const QString &password);
    // Waits until the version check is answered. A command sent before its reply was read
    // could have its answer arrive in the same read, one message whose second reply is lost.
    static bool versionChecked(LoginRig &rig) {
        return QTest::qWaitFor([&] { return rig.frame->Label43->text() == QStringLiteral("(已是最新版本)"); });
    }

    std::unique_ptr<SimulatorProcess> m_sim;
    quint16 m_servicePort = 0;
    quint16 m_balancePort = 0;
    quint16 m_httpPort = 0;
};

void TestLoginSimulator::initTestCase() {
    m_sim = std::make_unique<SimulatorProcess>();
    QVERIFY(m_sim->ready());
    m_servicePort = quint16(m_sim->port("service-port"));
    m_balancePort = quint16(m_sim->port("balance-port"));
    m_httpPort = quint16(m_sim->port("http-port"));
    QVERIFY(m_servicePort && m_balancePort && m_httpPort);
}

void TestLoginSimulator::cleanupTestCase() { m_sim.reset(); }

void TestLoginSimulator::submit(LoginRig &rig, const QString &name, const QString &password) {
    rig.login->Edit2->setText(name);
    rig.login->Edit3->setText(password);
    rig.login->Edit1->setText(rig.login->VerificationCode.toLower());
    QTest::mouseClick(rig.login->LoginButton->hit(), Qt::LeftButton);
}

void TestLoginSimulator::loginSignUpAndForgottenPassword() {
    LoginRig rig(m_servicePort, m_balancePort, m_httpPort);
    QVERIFY(versionChecked(rig));
    rig.login->show();
    // The service's notice page shows once it has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(rig.login->LoginWeb->isVisible(), 20000);

    // A wrong password: the service's message in red and a new code.
    submit(rig, QStringLiteral("demo"), QStringLiteral("wrong"));
    QTRY_VERIFY(rig.login->Label5->text() != QStringLiteral("正在登陆服务器......"));
    QVERIFY(!rig.login->Label5->text().isEmpty());
    QVERIFY(!rig.ctx->session.LoggedIn);
    QVERIFY(rig.login->isVisible());

    // Sign-up: the new name lands in the login dialog's account box.
    rig.reg->EdtUsername->setText(QStringLiteral("newbie"));
    rig.reg->EdtMobile->setText(QStringLiteral("13900000000"));
    rig.reg->EdtEmail->setText(QStringLiteral("nb"));
    rig.reg->CboEmail->setCurrentIndex(rig.reg->CboEmail->findText(QStringLiteral("qq.com")));
    rig.reg->LabRegClick();
    QTRY_VERIFY(rig.prompter.saw(QStringLiteral("注册成功,请登陆邮箱获取密码!")));
    QCOMPARE(rig.login->Edit2->text(), QStringLiteral("newbie"));

    // Forgotten password, for an account that exists and one that does not.
    rig.login->LabForgetClick();
    QTRY_VERIFY(rig.prompter.saw(QStringLiteral("取得密码成功,请登陆邮箱获取密码!")));
    rig.login->Edit2->setText(QStringLiteral("nobody"));
    rig.login->LabForgetClick();
    QTRY_COMPARE(rig.prompter.last(), QStringLiteral("用户名不存在!"));

    submit(rig, QStringLiteral("demo"), QStringLiteral("123456"));
    QTRY_VERIFY(rig.ctx->session.LoggedIn);
    QCOMPARE(rig.ctx->session.UserName, QStringLiteral("demo"));
    QCOMPARE(rig.ctx->session.AdminFlag, QStringLiteral("1"));
    QVERIFY(rig.ctx->session.Balance() > 0);
    QCOMPARE(rig.frame->Label30->text(), QStringLiteral("余额：%1").arg(rig.ctx->session.Balance()));
    QCOMPARE(rig.setParam->Edit2->text(), QStringLiteral("demo"));
    QCOMPARE(rig.setParam->CboEmail->currentText(), QStringLiteral("163.com"));
    QVERIFY(!rig.login->isVisible());
    QTRY_COMPARE(rig.link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
}

void TestLoginSimulator::subAccountsPasswordAndDetails() {
    LoginRig rig(m_servicePort, m_balancePort);
    QVERIFY(versionChecked(rig));
    submit(rig, QStringLiteral("demo"), QStringLiteral("123456"));
    QTRY_VERIFY(rig.ctx->session.LoggedIn);
    AccountPage &page = *rig.account;

    // Create a sub-account: the list is asked for again and shows it.
    page.Edit22->setText(QStringLiteral("kid1"));
    page.Edit25->setText(QStringLiteral("13700000000"));
    page.Edit26->setText(QStringLiteral("kid"));
    page.CboEmail->setCurrentIndex(page.CboEmail->findText(QStringLiteral("126.com")));
    page.LabCreateAccountClick();
    QTRY_VERIFY(rig.prompter.saw(QStringLiteral("创建子帐户成功!")));
    QTRY_VERIFY(rowOf(page.StringGrid2, 1, QStringLiteral("kid1")) > 0);
    const int kid = rowOf(page.StringGrid2, 1, QStringLiteral("kid1"));
    QCOMPARE(StringGrid::Cell(page.StringGrid2, kid, 2), QStringLiteral("0"));

    // A new password takes effect with the answer; later commands carry it.
    page.Edit17->setText(QStringLiteral("123456"));
    page.Edit18->setText(QStringLiteral("654321"));
    page.Edit19->setText(QStringLiteral("654321"));
    page.LabChangePasswordClick();
    QTRY_COMPARE(rig.ctx->session.UserPassword, QStringLiteral("654321"));
    QVERIFY(rig.prompter.saw(QStringLiteral("主帐户密码修改成功!")));

    // Top up the whole balance; one unit more is refused by the client.
    const QRect cell = page.StringGrid2->visualRect(page.StringGrid2->model()->index(kid, 1));
    QTest::mouseClick(page.StringGrid2->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(page.Edit13->text(), QStringLiteral("kid1"));
    const qint64 whole = rig.ctx->session.Balance();
    page.Edit15->setText(QString::number(whole + 1));
    page.LabChargeAccountClick();
    QCOMPARE(rig.prompter.last(), QStringLiteral("余额不足!"));
    page.Edit15->setText(QString::number(whole));
    page.LabChargeAccountClick();
    QTRY_VERIFY(rig.prompter.saw(QStringLiteral("充值%1成功!").arg(whole)));
    QCOMPARE(rig.ctx->session.Balance(), 0);
    QTRY_COMPARE(StringGrid::Cell(page.StringGrid2, rowOf(page.StringGrid2, 1, QStringLiteral("kid1")), 2),
                 QString::number(whole));

    // The top-up is today's consumption of the main account.
    rig.details->ShowMainDetail();
    const QTableWidget *grid = rig.details->StringGrid3;
    QTRY_VERIFY(rowOf(grid, 2, QStringLiteral("kid1")) > 0);
    QTRY_VERIFY(!rig.details->Label41->isVisible());
    const int row = rowOf(grid, 2, QStringLiteral("kid1"));
    QCOMPARE(StringGrid::Cell(grid, row, 0), QString::number(row));
    QCOMPARE(StringGrid::Cell(grid, row, 1), QStringLiteral("demo"));
    QCOMPARE(StringGrid::Cell(grid, row, 4), QString::number(whole));
    QCOMPARE(StringGrid::Cell(grid, row, 5), QStringLiteral("0"));
    QVERIFY(StringGrid::Cell(grid, row, 6).startsWith(QString::number(QDate::currentDate().year())));
    QCOMPARE(StringGrid::Cell(grid, grid->rowCount() - 1, 1), QString());

    rig.prompter.answers.enqueue(true);
    rig.details->LabZeroClick();
    QTRY_COMPARE(rig.prompter.last(), QStringLiteral("清零成功!"));
}

QTEST_MAIN(TestLoginSimulator)
#include "test_login_simulator.moc"
