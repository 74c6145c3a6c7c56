#include "simulator_process.h"
#include "test_login_rig.h"

#include "widgets/string_grid.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTableWidget>

#include <memory>

namespace {

// The sub-account names the grid shows (its fixed caption row and trailing empty row left out).
QStringList gridNames(const QTableWidget *grid) {
    QStringList names;
    for (int r = 1; r < grid->rowCount() - 1; ++r) {
        names << StringGrid::Cell(grid, r, 1);
    }
    return names;
}

} // namespace

// Replies that arrive while a message box is open, against the local service host. Every
// box here runs a real nested event loop for a while before it is answered, as a user's
// box does: replies must be handled inside it, each as its own message.
class TestModalReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listReplyFillsGridWhileBoxIsOpen();
    void keepAliveAnswersDuringBoxAreNotGlued();
    void closeActsWhileBoxIsOpen();
    void moneyExitActsWhileBoxIsOpen();

private:
    // A rig logged in as the demo account, its boxes open for `blockMs`.
    std::unique_ptr<LoginRig> loggedIn(int blockMs);

    std::unique_ptr<SimulatorProcess> m_sim;
};

void TestModalReplies::init() {
    m_sim = std::make_unique<SimulatorProcess>();
    QVERIFY(m_sim->ready());
}

void TestModalReplies::cleanup() { m_sim.reset(); }

std::unique_ptr<LoginRig> TestModalReplies::loggedIn(int blockMs) {
    auto rig = std::make_unique<LoginRig>(quint16(m_sim->port("service-port")), quint16(m_sim->port("balance-port")),
                                          quint16(m_sim->port("http-port")));
    rig->prompter.blockMs = blockMs;
    rig->link->EndProgram = [] {};
    // The version check is answered first: a login sent before its reply was read could
    // have its answer arrive in the same read, one message that the login never sees.
    if (!QTest::qWaitFor([&] { return rig->frame->Label43->text() == QStringLiteral("(已是最新版本)"); })) {
        return nullptr;
    }
    rig->login->Edit2->setText(QStringLiteral("demo"));
    rig->login->Edit3->setText(QStringLiteral("123456"));
    rig->login->Edit1->setText(rig->login->VerificationCode);
    rig->login->LabLoginClick();
    if (!QTest::qWaitFor([&] { return rig->ctx->session.LoggedIn; })) {
        return nullptr;
    }
    return rig;
}

void TestModalReplies::listReplyFillsGridWhileBoxIsOpen() {
    const auto rig = loggedIn(300);
    QVERIFY(rig);
    AccountPage &page = *rig->account;
    const QStringList expected{"demo01", "demo02", "kid2"};
    bool filledWhileOpen = false;
    rig->prompter.whileOpen = [&](const ScriptedPrompter::Shown &box) {
        if (box.text == QStringLiteral("创建子帐户成功!")) {
            filledWhileOpen = QTest::qWaitFor([&] { return gridNames(page.StringGrid2) == expected; }, 5000);
        }
    };
    page.Edit22->setText(QStringLiteral("kid2"));
    page.Edit26->setText(QStringLiteral("kid"));
    page.LabCreateAccountClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig->prompter.saw(QStringLiteral("创建子帐户成功!")), 10000);
    QTRY_COMPARE(rig->prompter.open, 0);
    // The list the reaction asked for arrived while the box was open and was shown then.
    QVERIFY(filledWhileOpen);
    QCOMPARE(gridNames(page.StringGrid2), expected);

    // The next query is answered on its own: no reply glued to the one before.
    page.LabQueryAccountClick();
    QTRY_COMPARE(gridNames(page.StringGrid2), expected);
    QTest::qWait(200);
    QCOMPARE(gridNames(page.StringGrid2), expected);
}

void TestModalReplies::keepAliveAnswersDuringBoxAreNotGlued() {
    const auto rig = loggedIn(800);
    QVERIFY(rig);
    rig->link->Timer3->setInterval(40); // keep-alive answers keep arriving during the box
    AccountPage &page = *rig->account;
    page.Edit17->setText(QStringLiteral("123456"));
    page.Edit18->setText(QStringLiteral("654321"));
    page.Edit19->setText(QStringLiteral("654321"));
    page.LabChangePasswordClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig->prompter.saw(QStringLiteral("主帐户密码修改成功!")), 10000);
    QTRY_COMPARE(rig->prompter.open, 0);
    QCOMPARE(rig->ctx->session.UserPassword, QStringLiteral("654321"));

    page.LabQueryAccountClick();
    QTRY_COMPARE(gridNames(page.StringGrid2), (QStringList{"demo01", "demo02"}));
    QVERIFY(!rig->frame->Memo1->toPlainText().contains(QStringLiteral("#queryaccount")));
    QVERIFY(rig->frame->Memo1->toPlainText().contains(QStringLiteral("queryaccount;demo01*")));
}

void TestModalReplies::closeActsWhileBoxIsOpen() {
    const auto rig = loggedIn(0);
    QVERIFY(rig);
    bool closedWhileOpen = false;
    rig->prompter.whileOpen = [&](const ScriptedPrompter::Shown &box) {
        if (box.text == QStringLiteral("设置用户信息成功!")) {
            m_sim->command("close");
            closedWhileOpen = QTest::qWaitFor([&] { return !rig->frame->isVisible(); }, 5000);
        }
    };
    rig->setParam->Edit2->setText(QStringLiteral("demo"));
    rig->setParam->LabOkClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig->prompter.saw(QStringLiteral("设置用户信息成功!")), 10000);
    QTRY_COMPARE(rig->prompter.open, 0);
    QVERIFY(closedWhileOpen);
}

void TestModalReplies::moneyExitActsWhileBoxIsOpen() {
    const auto rig = loggedIn(0);
    QVERIFY(rig);
    int ends = 0;
    rig->link->EndProgram = [&] { ++ends; };
    QTRY_COMPARE(rig->link->ClientSocket2->state(), QAbstractSocket::ConnectedState);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, rig->link, [&] { rig->link->PollBalance(); });
    poll.start(50);
    bool endedWhileOpen = false;
    rig->prompter.whileOpen = [&](const ScriptedPrompter::Shown &box) {
        if (box.text == QStringLiteral("设置用户信息成功!")) {
            m_sim->command("disable demo");
            endedWhileOpen = QTest::qWaitFor([&] { return ends > 0; }, 5000);
        }
    };
    rig->setParam->Edit2->setText(QStringLiteral("demo"));
    rig->setParam->LabOkClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig->prompter.saw(QStringLiteral("设置用户信息成功!")), 10000);
    QTRY_COMPARE(rig->prompter.open, 0);
    QVERIFY(endedWhileOpen);
}

QTEST_MAIN(TestModalReplies)
#include "test_modal_replies.moc"
