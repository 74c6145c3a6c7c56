/*
 * Qt Test cases for the login, sign-up, forgotten-password and contact-detail dialogs, most of
 * them run against a LoginRig that holds the dialogs, the main frame, a session context, settings,
 * a prompter that records messages and dialogs, and a service end that records what is sent. A
 * typical test connects the rig, acts through widgets or click handlers, then checks the
 * comma-separated request in rig.service.text(). It then feeds a semicolon-separated server reply
 * through rig.reply() and checks the session, the labels and the prompter. Requests end with a
 * trailing comma.
 */
#include "test_login_rig.h"

#include "service/email_domains.h"
#include "service/form_parts.h"
#include "service/verification_code.h"

#include <QComboBox>
#include <QLabel>
#include <QRandomGenerator>

// QtTest runs each private slot as a test, and a slot named X_data supplies the rows that X reads
// with QFETCH.
class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verificationPicture();
    void newCodeOnClick();
    void loginOk_data();
    void loginOk();
    void wrongCodeSendsNothing();
    void failedLoginDrawsNewCode();
    void malformedLoginStopsAtBalance();
    void forgottenPassword_data();
    void forgottenPassword();
    void helpReadsSettingsAtEveryClick();
    void signUp();
    void signUpReplies_data();
    void signUpReplies();
    void contactDetails();
    void titleLabels();
};

// The generator is seeded with 7, so the 50 draws are the same on every run and any failure can be
// repeated.
void TestLogin::verificationPicture() {
    QRandomGenerator random(7);
    const QStringList &table = VerificationTable();
    // Every drawn character must be one of these 36 table entries.
    QCOMPARE(table.size(), 36);
    QSet<QString> codes;
    for (int i = 0; i < 50; ++i) {
        const VerificationPicture drawn = DrawVerificationPicture(random, VerificationFontFamily());
        QCOMPARE(drawn.code.size(), 4);
        for (const QChar c : drawn.code) {
            QVERIFY2(table.contains(QString(c)), qPrintable(drawn.code));
        }
        QCOMPARE(drawn.picture.size(), QSize(93, 30));
        // White ground, the left margin untouched, and ink for the characters.
        QCOMPARE(drawn.picture.pixelColor(0, 0), QColor(Qt::white));
        // Pixel (5, 15) lies in the left margin, which the drawing is expected to leave white.
        QCOMPARE(drawn.picture.pixelColor(5, 15), QColor(Qt::white));
        bool ink = false;
        // Scans columns 10 to 92 and stops at the first pixel that is not white, so one mark of
        // ink is enough.
        for (int x = 10; x < 93 && !ink; ++x) {
            for (int y = 0; y < 30 && !ink; ++y) {
                ink = drawn.picture.pixelColor(x, y) != QColor(Qt::white);
            }
        }
        QVERIFY(ink);
        codes.insert(drawn.code);
    }
    // At least 41 distinct codes out of 50 draws shows the code changes from draw to draw rather
    // than repeating.
    QVERIFY(codes.size() > 40);
}

// Clicking Label7 draws a new verification picture into Image2 at the same 93×30 size.
void TestLogin::newCodeOnClick() {
    LoginRig rig;
    const QImage before = rig.login->Image2->pixmap().toImage();
    const QString code = rig.login->VerificationCode;
    QTest::mouseClick(rig.login->Label7, Qt::LeftButton);
    // A fresh draw may repeat the old code, so the test accepts a change in either the code or the
    // picture.
    QVERIFY(rig.login->VerificationCode != code || rig.login->Image2->pixmap().toImage() != before);
    QCOMPARE(rig.login->Image2->pixmap().size(), QSize(93, 30));
}

void TestLogin::loginOk_data() {
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("domain"); // what the contact dialog's list shows afterwards

    // The contact dialog's list starts with "163.com" chosen.
    QTest::newRow("address") << "0"
                             << "bob@qq.com"
                             << "bob"
                             << "qq.com";
    QTest::newRow("pending result") << "1"
                                    << "bob@sina.com"
                                    << "bob"
                                    << "sina.com";
    QTest::newRow("no address") << "0"
                                << ""
                                << "old"
                                << "163.com";
    QTest::newRow("unknown domain") << "0"
                                    << "bob@example.org"
                                    << "bob"
                                    << "163.com";
    QTest::newRow("no at sign") << "0"
                                << "bobmail"
                                << "bobmail"
                                << "163.com";
}

void TestLogin::loginOk() {
    QFETCH(QString, pending);
    QFETCH(QString, email);
    QFETCH(QString, local);
    QFETCH(QString, domain);
    LoginRig rig;
    QVERIFY(rig.connected());
    // Seeds the contact dialog so the "no address" row can show that an empty address leaves both
    // fields untouched.
    rig.setParam->Edit2->setText(QStringLiteral("old"));
    QVERIFY(SelectEmailDomain(rig.setParam->CboEmail, QStringLiteral("163.com")));
    rig.login->show();

    QTest::keyClicks(rig.login->Edit2, QStringLiteral("Bob"));
    QTest::keyClicks(rig.login->Edit3, QStringLiteral("pw1"));
    // The code is typed in lower case, so the match must not depend on letter case.
    QTest::keyClicks(rig.login->Edit1, rig.login->VerificationCode.toLower());
    QTest::mouseClick(rig.login->LoginButton->hit(), Qt::LeftButton);
    QVERIFY(rig.login->Label5->isVisible());
    QCOMPARE(rig.login->Label5->text(), QStringLiteral("正在登陆服务器......"));
    // The send is asynchronous, so QTRY_COMPARE polls. The name goes out as typed ("Bob"), and the
    // request also carries 2.02.
    QTRY_COMPARE(rig.service.text(), QStringLiteral("login,Bob,pw1,2.02,"));
    // The balance channel must not be open before the server accepts the login.
    QVERIFY(!rig.balance.socket);
    // Clearing the record means later checks see only what the reply itself causes.
    rig.service.received.clear();

    // Field order as checked below: status, user, password, balance 1500, an unchecked field,
    // contribution 88, admin flag 1, phone, email, pending flag.
    QVERIFY(rig.reply(QStringLiteral("login;ok;bob;secret;1500;x;88;1;13800000000;%1;%2").arg(email, pending)));
    MainContext &ctx = *rig.ctx;
    QVERIFY(ctx.session.LoggedIn);
    QCOMPARE(ctx.session.UserName, QStringLiteral("bob"));
    QCOMPARE(ctx.session.UserPassword, QStringLiteral("secret"));
    QCOMPARE(ctx.session.Balance(), 1500);
    QCOMPARE(ctx.session.AdminFlag, QStringLiteral("1"));
    QCOMPARE(rig.frame->Label29->text(), QStringLiteral("当前用户：bob"));
    QCOMPARE(rig.frame->Label30->text(), QStringLiteral("余额：1500"));
    QCOMPARE(rig.frame->Label24->text(), QStringLiteral("已登陆服务器!"));
    QCOMPARE(rig.account->Label46->text(), QStringLiteral("贡献值：88"));
    QCOMPARE(rig.setParam->Edit1->text(), QStringLiteral("13800000000"));
    QCOMPARE(rig.setParam->Edit2->text(), local);
    QCOMPARE(rig.setParam->CboEmail->currentText(), domain);
    QVERIFY(!rig.frame->LabReg->isVisible());
    QVERIFY(!rig.frame->LabLogin->isVisible());
    QVERIFY(!rig.frame->Label7->isVisible());
    QVERIFY(!rig.frame->LabBackground->isVisible());
    // isEnabledTo ignores PanMain's own state, so these checks hold in the pending row too, where
    // PanMain itself is disabled.
    QVERIFY(rig.frame->Panel1->isEnabledTo(rig.frame->PanMain));
    QVERIFY(rig.frame->Panel5->isEnabledTo(rig.frame->PanMain));
    QVERIFY(!rig.login->isVisible());
    QCOMPARE(rig.login->result(), int(QDialog::Accepted));
    QTRY_VERIFY(rig.balance.socket); // the balance channel is open

    // With pending "1" the main panel stays disabled and a lastquery request goes out with the
    // stored name and password. Otherwise the panel is enabled and nothing is sent.
    if (pending == QLatin1String("1")) {
        QVERIFY(!rig.frame->PanMain->isEnabled());
        QTRY_COMPARE(rig.service.text(), QStringLiteral("lastquery,bob,secret,"));
    } else {
        QVERIFY(rig.frame->PanMain->isEnabled());
        // The wait gives any queued send time to arrive before the test asserts that none did.
        QTest::qWait(50);
        QCOMPARE(rig.service.text(), QString());
    }
    // Logged in, the login hook shows nothing any more.
    ctx.ShowLogin();
    QVERIFY(!rig.prompter.texts(QStringLiteral("dialog")).contains(QStringLiteral("TFrmLogin")));
}

// Only the first three of the four code characters are entered, so the check must fail before any
// request is built.
void TestLogin::wrongCodeSendsNothing() {
    LoginRig rig;
    QVERIFY(rig.connected());
    const QString code = rig.login->VerificationCode;
    rig.login->Edit1->setText(code.left(3));
    rig.login->LabLoginClick();
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{QStringLiteral("验证码不正确!")});
    QVERIFY(!rig.login->Label5->isVisible());
    QTest::qWait(50);
    QCOMPARE(rig.service.text(), QString());
}

void TestLogin::failedLoginDrawsNewCode() {
    LoginRig rig;
    QVERIFY(rig.connected());
    rig.login->show();
    const QString oldCode = rig.login->VerificationCode;
    rig.login->Edit2->setText(QStringLiteral("bob"));
    rig.login->Edit1->setText(oldCode);
    rig.login->LabLoginClick();
    // The password box is left empty, so the password field in the request is empty ("bob,,").
    QTRY_VERIFY(rig.service.got(QStringLiteral("login,bob,,2.02,")));

    // The third field of a fail reply becomes the status text, shown in red, and the dialog stays
    // open.
    QVERIFY(rig.reply(QStringLiteral("login;fail;密码错误")));
    QCOMPARE(rig.login->Label5->text(), QStringLiteral("密码错误"));
    QCOMPARE(FormParts::FontColour(rig.login->Label5), QColor(255, 0, 0));
    QVERIFY(rig.login->Label5->isVisible());
    QVERIFY(rig.login->isVisible());
    QVERIFY(!rig.ctx->session.LoggedIn);

    // The old code no longer opens the door (unless the new draw happened to repeat it).
    if (rig.login->VerificationCode != oldCode) {
        rig.service.received.clear();
        rig.login->LabLoginClick();
        QCOMPARE(rig.prompter.last(), QStringLiteral("验证码不正确!"));
        QTest::qWait(50);
        QCOMPARE(rig.service.text(), QString());
    }
    // A reply that is neither "ok" nor "fail" changes nothing.
    QVERIFY(rig.reply(QStringLiteral("login;maybe;x")));
    // The label still holds the text of the previous fail reply.
    QCOMPARE(rig.login->Label5->text(), QStringLiteral("密码错误"));
}

// The balance field "12x" is not a number, and the fields after it are empty.
void TestLogin::malformedLoginStopsAtBalance() {
    LoginRig rig;
    QVERIFY(rig.connected());
    const QString userShown = rig.frame->Label29->text();
    QVERIFY(rig.reply(QStringLiteral("login;ok;bob;secret;12x;;5;0;;;0")));
    // The reply is read whole before it takes effect: nothing changes, an error report.
    QCOMPARE(rig.frame->Label29->text(), userShown);
    QVERIFY(!rig.ctx->session.LoggedIn);
    QVERIFY(rig.ctx->session.UserName.isEmpty());
    // Exactly one error report is recorded for the rejected reply.
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")).size(), 1);
}

// An empty sent column marks the row in which nothing may go out. In the fail row, the third reply
// field becomes the message.
void TestLogin::forgottenPassword_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");

    QTest::newRow("no name") << ""
                             << ""
                             << ""
                             << "请填写要取回密码的用户名!";
    QTest::newRow("ok") << "bob"
                        << "forget,bob,"
                        << "forget;ok"
                        << "取得密码成功,请登陆邮箱获取密码!";
    QTest::newRow("fail") << "bob"
                          << "forget,bob,"
                          << "forget;fail;用户不存在"
                          << "用户不存在";
}

void TestLogin::forgottenPassword() {
    QFETCH(QString, name);
    QFETCH(QString, sent);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    LoginRig rig;
    QVERIFY(rig.connected());
    rig.login->show();
    rig.login->Edit2->setText(name);
    QTest::mouseClick(rig.login->ForgetButton->hit(), Qt::LeftButton);
    if (sent.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(rig.service.text(), QString());
    } else {
        QTRY_COMPARE(rig.service.text(), sent);
        QVERIFY(rig.reply(reply));
    }
    // In each row, exactly one information message is shown.
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{message});
}

// The first click shows the help value from the rig's starting settings. After the setting is
// rewritten, the second click shows the new value, so the value is read at each click and not
// kept.
void TestLogin::helpReadsSettingsAtEveryClick() {
    LoginRig rig;
    rig.login->LabHelpClick();
    rig.settings->WriteString(QStringLiteral("system"), QStringLiteral("帮助"), QStringLiteral("电话 123"));
    QTest::mouseClick(rig.login->LabHelp, Qt::LeftButton);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")),
             (QStringList{QStringLiteral("请联系 QQ 800!"), QStringLiteral("请联系 电话 123!")}));
}

// With no email the dialog stays open and prompts. With a local part but no chosen domain, "nb@"
// is sent, and the dialog closes before any reply.
void TestLogin::signUp() {
    LoginRig rig;
    QVERIFY(rig.connected());
    TFrmReg &reg = *rig.reg;
    reg.show();
    reg.EdtUsername->setText(QStringLiteral("newbie"));
    reg.EdtMobile->setText(QStringLiteral("13900000000"));
    reg.LabRegClick();
    QCOMPARE(rig.prompter.last(), QStringLiteral("请填写邮箱以获取初始密码!"));
    QVERIFY(reg.isVisible());

    // An unchosen domain goes out empty; the dialog closes without waiting.
    reg.EdtEmail->setText(QStringLiteral("nb"));
    reg.LabRegClick();
    QVERIFY(!reg.isVisible());
    QTRY_COMPARE(rig.service.text(), QStringLiteral("registry,newbie,13900000000,nb@,agent7,"));

    // Reopening after clearing the record shows that choosing 126.com completes the address in the
    // next request.
    rig.service.received.clear();
    reg.show();
    reg.CboEmail->setCurrentIndex(reg.CboEmail->findText(QStringLiteral("126.com")));
    QTest::mouseClick(reg.RegButton->hit(), Qt::LeftButton);
    QTRY_COMPARE(rig.service.text(), QStringLiteral("registry,newbie,13900000000,nb@126.com,agent7,"));
}

// An ok reply puts its third field into the login dialog's account box. A fail reply shows its
// text and leaves "typed" in place.
void TestLogin::signUpReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("account");

    QTest::newRow("ok") << "registry;ok;newbie"
                        << "注册成功,请登陆邮箱获取密码!"
                        << "newbie";
    QTest::newRow("fail") << "registry;fail;用户名已存在"
                          << "用户名已存在"
                          << "typed";
}

void TestLogin::signUpReplies() {
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(QString, account);
    LoginRig rig;
    QVERIFY(rig.connected());
    rig.login->Edit2->setText(QStringLiteral("typed"));
    // The login dialog is not shown: its account box is filled all the same.
    QVERIFY(rig.reply(reply));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{message});
    QCOMPARE(rig.login->Edit2->text(), account);
    QVERIFY(!rig.login->isVisible());
}

// The rig is logged in as bob with password secret, and the setparam request carries both before
// the phone number and the address.
void TestLogin::contactDetails() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    TFrmSetParam &dialog = *rig.setParam;
    dialog.show();
    dialog.Edit2->clear();
    dialog.LabOkClick();
    // An empty email box blocks the request and shows this prompt.
    QCOMPARE(rig.prompter.last(), QStringLiteral("请填写邮箱以找回忘记的密码!"));

    dialog.Edit1->setText(QStringLiteral("13911112222"));
    dialog.Edit2->setText(QStringLiteral("bob2"));
    dialog.CboEmail->setCurrentIndex(dialog.CboEmail->findText(QStringLiteral("126.com")));
    QTest::mouseClick(dialog.OkButton->hit(), Qt::LeftButton);
    QTRY_COMPARE(rig.service.text(), QStringLiteral("setparam,bob,secret,13911112222,bob2@126.com,"));
    // Unlike the other buttons, "设   置" shows its hover picture right after the release.
    const QImage over(QStringLiteral(ND_SKIN_DIR "/button_over.jpg"));
    QVERIFY(!over.isNull());
    // The skin JPEG is converted to RGB32 so that the comparison sees the same pixel format as the
    // image read back from the button's pixmap.
    QCOMPARE(dialog.OkButton->image()->pixmap().toImage(), over.convertToFormat(QImage::Format_RGB32));
    QVERIFY(rig.reply(QStringLiteral("setparam;ok")));
    QCOMPARE(rig.prompter.last(), QStringLiteral("设置用户信息成功!"));
    // After a successful reply the dialog stays open.
    QVERIFY(dialog.isVisible());

    // The account page's button shows the dialog modally.
    rig.account->LabSetParamClick();
    QCOMPARE(rig.prompter.texts(QStringLiteral("dialog")), QStringList{QStringLiteral("TFrmSetParam")});
}

// Entering the title bar label Label7 turns LabReg's style red, and leaving turns it white. Clicks
// on Label7, LabLogin and LabReg open the sign-up, login and sign-up dialogs in that order.
void TestLogin::titleLabels() {
    LoginRig rig;
    QLabel *reg = rig.frame->LabReg;
    QLabel *bar = rig.frame->Label7;
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &enter);
    QVERIFY(reg->styleSheet().contains(QStringLiteral("red")));
    QCoreApplication::sendEvent(bar, &leave);
    QVERIFY(reg->styleSheet().contains(QStringLiteral("white")));

    QTest::mouseClick(bar, Qt::LeftButton);
    QTest::mouseClick(rig.frame->LabLogin, Qt::LeftButton);
    QTest::mouseClick(reg, Qt::LeftButton);
    QCOMPARE(rig.prompter.texts(QStringLiteral("dialog")),
             (QStringList{QStringLiteral("TFrmReg"), QStringLiteral("TFrmLogin"), QStringLiteral("TFrmReg")}));
}

// QTEST_MAIN builds the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
