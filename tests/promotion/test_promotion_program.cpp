/*
 * Drives ProgramBody, which builds the main window and its promotion forms, together with a
 * ScriptedPrompter that records prompt texts and takes its answers and dialog results from queues
 * the test fills. One test clicks the support link while no support id is set and expects the
 * message to call by phone. One opens the advert administration twice by hot key against a
 * LocalFtpServer and checks that each opening builds a new dialog that is freed after it closes.
 * One checks that hot keys act only when the frame itself holds focus, not while a focused control
 * receives them.
 */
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The promotion windows as the program body wires them into the main window.
class TestPromotionProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void customerServiceLinkWithoutNumber();
    void adminKeyOpensFreshAdministration();
    void hotKeysIgnoreKeysOfFocusedControls();
};

void TestPromotionProgram::customerServiceLinkWithoutNumber() {
    ScriptedPrompter prompter;
    ProgramBody body;
    QVERIFY(body.FrmHelp && !body.FrmHelp->isVisible());
    QVERIFY(body.FrmQQ);
    // Clearing the id forces the branch where no support id is known.
    body.FrmQQ->SupportMessengerId.clear();
    QTest::mouseClick(body.FrmMain->LabQQ, Qt::LeftButton);
    QVERIFY(prompter.saw(QStringLiteral("请电话联系客服!")));
    // Runs only when ND_SCREENSHOTS names a folder: it logs in, switches to the account page and
    // saves a picture of the main window there, checking nothing.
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
    // The administration talks to the local server's port, and the A hot key is tried with
    // AdminFlag set to "1".
    ctx.FtpPort = server.port();
    ctx.session.AdminFlag = QStringLiteral("1");

    QStringList listed;
    QPointer<QDialog> first;
    for (int opening = 0; opening < 2; ++opening) {
        // Each pass queues a yes for the confirmation question and a handler for the next dialog
        // the program shows.
        prompter.answers.enqueue(true);
        prompter.dialogs.enqueue([&](QDialog *dialog) {
            auto *admin = qobject_cast<TFrmAdvertMain *>(dialog);
            // Any other dialog is rejected at once, so only the administration is inspected.
            if (!admin) {
                return int(QDialog::Rejected);
            }
            first = dialog;
            // QTRY_VERIFY returns from its enclosing function on failure, so it sits in a lambda
            // returning void inside this handler that returns int.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000); }();
            // Once its work is done, the list box must hold the single file r1.jpg made on the
            // server.
            listed << QString::number(admin->ListBox1->count());
            return int(QDialog::Rejected);
        });
        QTest::keyClick(body.FrmMain, Qt::Key_A);
        // The QPointer turns null once the dialog is deleted, so each opening must create and free
        // its own dialog.
        QVERIFY(first.isNull()); // released after it closed
    }
    QCOMPARE(listed, QStringList({"1", "1"}));
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList({"FrmAdvertMain", "FrmAdvertMain"}));
    // The main panel must be enabled once both dialogs have closed.
    QVERIFY(body.FrmMain->PanMain->isEnabled());
}

// A key a focused control leaves unused is no hot key; the frame acts on the keys it
// receives itself.
void TestPromotionProgram::hotKeysIgnoreKeysOfFocusedControls() {
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain *main = body.FrmMain;
    MainContext &ctx = main->context();
    ctx.session.AdminFlag = QStringLiteral("1");
    ctx.session.LoggedIn = true;
    ctx.session.NotifyLogin();
    int opened = 0;
    // Replaces the real opener, so the test only counts openings.
    ctx.OpenAdvertAdmin = [&opened] { ++opened; };
    main->show();
    main->LabButton3Click(); // the account page, with the link settings
    // Choosing the application option shows the browse button, which is checked as visible below.
    auto *radio = main->findChild<QRadioButton *>(QStringLiteral("RadApplication"));
    QVERIFY(radio);
    radio->click();
    auto *browse = main->findChild<QPushButton *>(QStringLiteral("XP_Button1"));
    QVERIFY(browse && browse->isVisible());
    auto press = [main](int key, Qt::KeyboardModifiers modifiers) {
        // Keys are sent to the window handle, so Qt delivers them to whichever widget holds focus.
        QTest::keyClick(main->windowHandle(), Qt::Key(key), modifiers);
    };
    // With either control focused, neither A nor Ctrl+M may ask a question or show Memo1.
    for (QWidget *focused : {static_cast<QWidget *>(radio), static_cast<QWidget *>(browse)}) {
        focused->setFocus();
        QCOMPARE(main->focusWidget(), focused);
        press(Qt::Key_A, Qt::NoModifier);
        press(Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(prompter.texts(QStringLiteral("question")), QStringList());
        QVERIFY(main->Memo1->isHidden());
        focused->clearFocus();
    }
    QCOMPARE(main->focusWidget(), nullptr);
    // A click on a place of the frame that takes no focus itself hands the keys to the frame.
    radio->setFocus();
    // Clicking the title label, which takes no focus itself, moves focus to the frame.
    QTest::mouseClick(main->LabTitle, Qt::LeftButton);
    QCOMPARE(main->focusWidget(), main);
    prompter.answers.enqueue(true);
    // Now A asks the confirmation question, the queued yes is taken, and the counting opener runs
    // once.
    press(Qt::Key_A, Qt::NoModifier);
    QCOMPARE(prompter.texts(QStringLiteral("question")), QStringList{"是否启动广告管理程序？"});
    QCOMPARE(opened, 1);
    press(Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!main->Memo1->isHidden());
}

QTEST_MAIN(TestPromotionProgram)
#include "test_promotion_program.moc"
