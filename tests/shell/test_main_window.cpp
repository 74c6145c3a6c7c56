/*
 * Drives the main frame window through its widget tree with synthesized Qt mouse, key, enter and
 * leave events, then checks page visibility, login gating, skin pictures, timer ticks and layout.
 * init gives every test a fresh ScriptedPrompter and TFrmMain, and cleanup destroys them. The
 * prompter answers questions from a queue and records the texts it was shown, grouped by kind such
 * as "question" or "error". Hooks in the frame's context (ShowLogin, OpenAdvertAdmin and others)
 * are replaced with counting lambdas, so tests see which action ran without opening real dialogs.
 * Tests that point the skin folder elsewhere set it back to ND_SKIN_DIR before returning.
 */
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "shell/splash.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Compares pictures by the name stored in the "skinPicture" property, not by pixel data; a label
// whose property was never set yields an empty string.
QString pictureOf(const QLabel *image) { return image->property("skinPicture").toString(); }

// Sends the move straight to the widget with no button held, so hover handling runs without a real
// cursor; the default point (5, 5) falls inside even small labels.
void moveOver(QWidget *w, QPoint at = QPoint(5, 5)) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Delivers a Leave event directly, because sending move events never makes Qt generate one.
void leave(QWidget *w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Reads the label's WindowText palette colour, which is the colour its text is drawn in.
QColor fontColour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once for the whole run, so every frame built in init loads the skin drawn at build time.
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    // The prompter is made before the frame, so errors the frame reports while it is being built
    // are recorded; everySkinPictureLoads depends on this.
    void init() {
        m_prompter = new ScriptedPrompter;
        m_main = new TFrmMain;
        m_logins = 0;
        // Counts login requests instead of showing a login dialog; the count is reset to zero for
        // each test.
        m_main->context().ShowLogin = [this] { ++m_logins; };
    }
    // The frame is deleted before the prompter it may still use.
    void cleanup() {
        delete m_main;
        delete m_prompter;
    }

    void initialView();
    void pageSwitchAndGating_data();
    void pageSwitchAndGating();
    void loginLiftsGating();
    void hoverKeepsSelectedButtonPressed();
    void exitQuestion_data();
    void exitQuestion();
    void ctrlMTogglesTraceMemo();
    void adminKey_data();
    void adminKey();
    void clockFormat();
    void customerServiceBlink();
    void standardButtonPictureSequence();
    void titleDrag();
    void everySkinPictureLoads();
    void ownPicturesAreOptional();
    void backgroundTakesLeftClickOnly();
    void linkLabelsActOncePerClick_data();
    void linkLabelsActOncePerClick();
    void titleStripPlaces();

private:
    // Owned by the test between init and cleanup; it collects answers queued by tests and every
    // text that is shown.
    ScriptedPrompter *m_prompter = nullptr;
    TFrmMain *m_main = nullptr;
    // Number of ShowLogin calls since init or since a test reset it.
    int m_logins = 0;
};

// The workspace page (Panel2) is the start page, so its button image starts pressed while the
// other buttons show their normal pictures.
void TestMainWindow::initialView() {
    m_main->show();
    QVERIFY(m_main->Panel2->isVisible());
    for (QWidget *page : {m_main->Panel1, m_main->Panel4, m_main->Panel5, m_main->Panel6}) {
        QVERIFY(!page->isVisible());
    }
    QVERIFY(m_main->PanMemo->isVisible());
    QCOMPARE(pictureOf(m_main->ImgBtn_2), QStringLiteral("btn_4_press.bmp"));
    QCOMPARE(pictureOf(m_main->ImgBtn_1), QStringLiteral("btn_1_normal.bmp"));
    QCOMPARE(m_main->Label42->text(), QStringLiteral("当前版本:1.9"));
    // The splash is gone once the main window has been shown.
    QVERIFY(!m_main->Splash->isVisible());
}

// Columns: the clicked label's object name, the page expected to show, the picture expected on
// that button's image, whether the click asks for login before login, and whether the page is
// enabled.
void TestMainWindow::pageSwitchAndGating_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("asksLogin");
    QTest::addColumn<bool>("pageEnabled");
    QTest::newRow("extraction") << "LabButton1" << "Panel4" << "btn_1_press.bmp" << true << true;
    QTest::newRow("segment check") << "LabButton4" << "Panel1" << "btn_2_press.bmp" << true << false;
    QTest::newRow("workspace") << "LabButton2" << "Panel2" << "btn_4_press.bmp" << false << true;
    QTest::newRow("account") << "LabButton3" << "Panel5" << "btn_5_press.bmp" << true << false;
}

void TestMainWindow::pageSwitchAndGating() {
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(QString, pressed);
    QFETCH(bool, asksLogin);
    QFETCH(bool, pageEnabled);
    m_main->show();
    // Looked up by object name, so a renamed widget makes QVERIFY fail instead of crashing.
    auto *hit = m_main->findChild<QLabel *>(button);
    QVERIFY(hit);
    QTest::mouseClick(hit, Qt::LeftButton);
    auto *panel = m_main->findChild<QWidget *>(page);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->isEnabled(), pageEnabled);
    int visiblePages = 0;
    // Exactly one of these four pages may show after a click; Panel6 is not counted.
    for (QWidget *p : {m_main->Panel1, m_main->Panel2, m_main->Panel4, m_main->Panel5}) {
        visiblePages += p->isVisible() ? 1 : 0;
    }
    QCOMPARE(visiblePages, 1);
    QCOMPARE(m_logins, asksLogin ? 1 : 0);
    QVERIFY(!m_main->PanMemo->isVisible());
    const QString stem = button.mid(3); // Button1..4 -> ImgBtn_1..4
    // The image is derived from the button's last character, e.g. "LabButton4" gives "ImgBtn_4",
    // whose pressed picture is btn_2_press.bmp.
    auto *image = m_main->findChild<QLabel *>(QStringLiteral("ImgBtn_") + button.right(1));
    Q_UNUSED(stem);
    QCOMPARE(pictureOf(image), pressed);
    // The extraction page is covered by the click-catcher until login.
    if (page == QLatin1String("Panel4")) {
        QVERIFY(m_main->LabBackground->isVisible());
        QTest::mouseClick(m_main->LabBackground, Qt::LeftButton);
        QCOMPARE(m_logins, 2);
    }
}

// Marking the session logged in and calling NotifyLogin enables the account page with no login
// prompt, and the extraction page opens without its click-catcher.
void TestMainWindow::loginLiftsGating() {
    m_main->show();
    MainContext &ctx = m_main->context();
    ctx.session.LoggedIn = true;
    ctx.session.NotifyLogin();
    m_main->LabButton3Click();
    QVERIFY(m_main->Panel5->isEnabled());
    QCOMPARE(m_logins, 0);
    m_main->LabButton1Click();
    QVERIFY(!m_main->LabBackground->isVisible());
}

// The pressed picture stays on the selected page's button through both hover and leave.
void TestMainWindow::hoverKeepsSelectedButtonPressed() {
    m_main->show();
    // The workspace page is visible: hovering its button changes nothing.
    moveOver(m_main->LabButton2);
    QCOMPARE(pictureOf(m_main->ImgBtn_2), QStringLiteral("btn_4_press.bmp"));
    leave(m_main->LabButton2);
    QCOMPARE(pictureOf(m_main->ImgBtn_2), QStringLiteral("btn_4_press.bmp"));
    // Another button shows its hover picture and its normal picture on leave.
    moveOver(m_main->LabButton3);
    QCOMPARE(pictureOf(m_main->ImgBtn_3), QStringLiteral("btn_5_over.jpg"));
    leave(m_main->LabButton3);
    QCOMPARE(pictureOf(m_main->ImgBtn_3), QStringLiteral("btn_5_normal.bmp"));
}

// The last row releases the button at (300, 300), far outside it, and still expects the question
// to be asked and answered yes.
void TestMainWindow::exitQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("releaseInside");
    QTest::newRow("yes") << true << true;
    QTest::newRow("no") << false << true;
    QTest::newRow("released elsewhere, yes") << true << false;
}

void TestMainWindow::exitQuestion() {
    QFETCH(bool, yes);
    QFETCH(bool, releaseInside);
    m_main->show();
    // Queued before the press, because the question is asked during the release and takes its
    // answer from this queue.
    m_prompter->answers.enqueue(yes);
    QWidget *close = m_main->findChild<QLabel *>(QStringLiteral("LabClose"));
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(5, 5));
    // The pressed picture appears on press; the question comes only on release.
    QCOMPARE(pictureOf(m_main->ImgClose), QStringLiteral("close_press.jpg"));
    QTest::mouseRelease(close, Qt::LeftButton, {}, releaseInside ? QPoint(5, 5) : QPoint(300, 300));
    QCOMPARE(pictureOf(m_main->ImgClose), QStringLiteral("close_normal.jpg"));
    QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{QStringLiteral("确定退出系统吗？")});
    // A yes hides the window and a no leaves it shown.
    QCOMPARE(m_main->isVisible(), !yes);
}

// Ctrl+M shows or hides Memo1 and also re-enables PanMain, which the test disables first to check
// this.
void TestMainWindow::ctrlMTogglesTraceMemo() {
    m_main->show();
    m_main->LabButton1Click();
    m_main->PanMain->setEnabled(false);
    QTest::keyClick(m_main, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(m_main->Memo1->isVisible());
    QVERIFY(m_main->PanMain->isEnabled());
    QTest::keyClick(m_main, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!m_main->Memo1->isVisible());
    // A plain M does nothing.
    QTest::keyClick(m_main, Qt::Key_M);
    QVERIFY(!m_main->Memo1->isVisible());

    // On another page the memo cannot be seen, but the key still toggles it and frees the area.
    m_main->LabButton2Click();
    m_main->PanMain->setEnabled(false);
    QTest::keyClick(m_main, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(m_main->PanMain->isEnabled());
    m_main->LabButton1Click();
    QVERIFY(m_main->Memo1->isVisible());
    m_main->LabButton2Click();
    QTest::keyClick(m_main, Qt::Key_M, Qt::ControlModifier);
    m_main->LabButton1Click();
    QVERIFY(!m_main->Memo1->isVisible());
}

// Columns: the session's AdminFlag, the queued answer, how many questions are expected and how
// many times the advert admin hook should run. Only flag "1" asks.
void TestMainWindow::adminKey_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("opened");
    QTest::newRow("not an administrator") << "" << true << 0 << 0;
    QTest::newRow("flag 0") << "0" << true << 0 << 0;
    QTest::newRow("administrator, yes") << "1" << true << 1 << 1;
    QTest::newRow("administrator, no") << "1" << false << 1 << 0;
}

void TestMainWindow::adminKey() {
    QFETCH(QString, flag);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, opened);
    m_main->show();
    MainContext &ctx = m_main->context();
    ctx.session.AdminFlag = flag;
    int opens = 0;
    bool mainDisabledWhileOpen = false;
    // Records whether PanMain was disabled while the hook ran, so the test sees that the frame
    // disables it around the call.
    ctx.OpenAdvertAdmin = [&] {
        ++opens;
        mainDisabledWhileOpen = !m_main->PanMain->isEnabled();
    };
    m_prompter->answers.enqueue(answer);
    QTest::keyClick(m_main, Qt::Key_A);
    QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), questions);
    if (questions) {
        QCOMPARE(m_prompter->last(), QStringLiteral("是否启动广告管理程序？"));
    }
    QCOMPARE(opens, opened);
    QCOMPARE(mainDisabledWhileOpen, opened == 1);
    // PanMain is enabled again afterwards, whether the hook ran or not.
    QVERIFY(m_main->PanMain->isEnabled());
}

// The text is the locale's long date, a space, then zero-padded hh:mm:ss; 9:05:03 gives "
// 09:05:03" at the end.
void TestMainWindow::clockFormat() {
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 3));
    const QString text = TFrmMain::ClockText(when);
    QVERIFY2(text.endsWith(QStringLiteral(" 09:05:03")), qPrintable(text));
    QVERIFY(text.startsWith(QLocale().toString(when.date(), QLocale::LongFormat)));
    // A timer tick fills the clock label.
    m_main->Timer1Timer();
    QVERIFY(!m_main->LabTime->text().isEmpty());
}

// Each Timer1Timer tick swaps LabQQ between red and yellow, starting red.
void TestMainWindow::customerServiceBlink() {
    const QColor red(255, 0, 0), yellow(255, 255, 0);
    QCOMPARE(fontColour(m_main->LabQQ), red);
    m_main->Timer1Timer();
    QCOMPARE(fontColour(m_main->LabQQ), yellow);
    m_main->Timer1Timer();
    QCOMPARE(fontColour(m_main->LabQQ), red);
    // White while the pointer is over it: no blinking.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(m_main->LabQQ, &enter);
    m_main->Timer1Timer();
    m_main->Timer1Timer();
    QCOMPARE(fontColour(m_main->LabQQ), QColor(Qt::white));
    leave(m_main->LabQQ);
    QCOMPARE(fontColour(m_main->LabQQ), red);
    m_main->Timer1Timer();
    QCOMPARE(fontColour(m_main->LabQQ), yellow);
}

// A standard skin button moves through normal, over and press pictures and counts one click per
// press and release inside its hit area.
void TestMainWindow::standardButtonPictureSequence() {
    QWidget window;
    SkinButton *button = SkinButton::create(&window, QStringLiteral("Test"), QStringLiteral("测   试"), QRect(0, 0, 85, 24));
    window.show();
    int clicks = 0;
    connect(button, &SkinButton::clicked, [&] { ++clicks; });
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_normal.jpg"));
    // Hovering shows the over picture, and a release inside goes back to normal, not to over.
    moveOver(button->hit());
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_over.jpg"));
    QTest::mousePress(button->hit(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_press.jpg"));
    QTest::mouseRelease(button->hit(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_normal.jpg"));
    QCOMPARE(clicks, 1);
    moveOver(button->hit());
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_over.jpg"));
    // The caption behaves as the button: moving onto it changes nothing, a click on it clicks.
    moveOver(button->caption());
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_over.jpg"));
    QTest::mouseClick(button->caption(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks, 2);
    leave(button->caption());
    QCOMPARE(pictureOf(button->image()), QStringLiteral("button_normal.jpg"));
    // A release outside the button is no click.
    QTest::mousePress(button->hit(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button->hit(), Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(clicks, 2);
    // A double click is one click: the events a double click brings, in the order a
    // window system delivers them.
    auto send = [&](QEvent::Type type) {
        const QPointF at(5, 5);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, button->hit()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(button->hit(), &event);
    };
    // These five events raise the count by exactly one, and the plain press and release that
    // follows still counts, so handling the double click leaves nothing behind that swallows the
    // next click.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        send(type);
    }
    QCOMPARE(clicks, 3);
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    QCOMPARE(clicks, 4);
}

// Each press records its x in Drag->GrabX. A press at (10, 10) and a move to (40, 25) move the
// window by (30, 15), and the release sets GrabX back to -1.
void TestMainWindow::titleDrag() {
    m_main->show();
    m_main->move(100, 100);
    for (QWidget *control : {static_cast<QWidget *>(m_main->ImgTitle), static_cast<QWidget *>(m_main->LabTitle)}) {
        const QPoint start = m_main->pos();
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m_main->Drag->GrabX, 10);
        moveOver(control, QPoint(40, 25));
        QCOMPARE(m_main->pos(), start + QPoint(30, 15));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(40, 25));
        QCOMPARE(m_main->Drag->GrabX, -1);
        moveOver(control, QPoint(60, 20)); // no drag after release
        QCOMPARE(m_main->pos(), start + QPoint(30, 15));
    }
    // A press on the first column starts no drag.
    const QPoint start = m_main->pos();
    QTest::mousePress(m_main->ImgTitle, Qt::LeftButton, {}, QPoint(0, 10));
    moveOver(m_main->ImgTitle, QPoint(30, 12));
    QCOMPARE(m_main->pos(), start);
}

// No error was reported while the frame was built in init, and the main background loads at 800 by
// 536.
void TestMainWindow::everySkinPictureLoads() {
    // The default skin drawn at build time has every picture the frame loads.
    QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
    QVERIFY(!m_main->ImgMain->pixmap().isNull());
    QCOMPARE(m_main->ImgMain->pixmap().size(), QSize(800, 536));
    // A picture replaced on disk shows at the next load; a missing one keeps the old face.
    QTemporaryDir dir;
    // The press picture is copied under the over picture's name. The load succeeds, while a
    // missing file fails, keeps the earlier picture name and reports one error.
    QVERIFY(QFile::copy(QStringLiteral(ND_SKIN_DIR "/button_press.jpg"), dir.filePath(QStringLiteral("button_over.jpg"))));
    SetSkinFolder(dir.path());
    QLabel image;
    QVERIFY(LoadSkinImage(&image, QStringLiteral("button_over.jpg")));
    QVERIFY(!LoadSkinImage(&image, QStringLiteral("nothing.jpg")));
    QCOMPARE(pictureOf(&image), QStringLiteral("button_over.jpg"));
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
}

// Image5 and Image1 get their pictures from the drawn skin, but a folder with only the listed
// pictures still builds a frame with no error and leaves those two images empty.
void TestMainWindow::ownPicturesAreOptional() {
    // The drawn skin has the balance refresh and customer-service icons.
    QCOMPARE(pictureOf(m_main->Image5), QStringLiteral("refresh.jpg"));
    QCOMPARE(pictureOf(m_main->Image1), QStringLiteral("qq.jpg"));
    // An image folder with only the documented pictures starts without a word.
    const char *documented[] = {
        "logo.bmp",         "bgtitle.bmp",      "bgtoolbar.bmp",     "header.jpg",       "send.jpg",
        "bgmain.bmp",       "frame.jpg",        "frame_2.jpg",       "bg_login.jpg",     "bgarea.jpg",
        "bgform.jpg",       "tinyt.jpg",        "bghelptitle.bmp",   "button_normal.jpg", "button_over.jpg",
        "button_press.jpg", "btn1_normal.jpg",  "btn2_normal.jpg",   "btn3_normal.jpg",  "btn1_over.jpg",
        "btn2_over.jpg",    "btn3_over.jpg",    "btn_1_normal.bmp",  "btn_2_normal.bmp", "btn_4_normal.bmp",
        "btn_5_normal.bmp", "btn_1_over.jpg",   "btn_2_over.jpg",    "btn_4_over.jpg",   "btn_5_over.jpg",
        "btn_1_press.bmp",  "btn_2_press.bmp",  "btn_4_press.bmp",   "btn_5_press.bmp",  "close_normal.jpg",
        "close_over.jpg",   "close_press.jpg",  "mini_normal.jpg",   "mini_over.jpg",    "mini_press.jpg"};
    QTemporaryDir dir;
    for (const char *name : documented) {
        QVERIFY2(QFile::copy(QStringLiteral(ND_SKIN_DIR "/") + QLatin1String(name), dir.filePath(QLatin1String(name))),
                 name);
    }
    SetSkinFolder(dir.path());
    {
        TFrmMain main;
        QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
        QVERIFY(main.Image5->pixmap().isNull());
        QVERIFY(main.Image1->pixmap().isNull());
        QVERIFY(!main.ImgMain->pixmap().isNull());
    }
    // Present but unreadable: reported as any picture is.
    QFile broken(dir.filePath(QStringLiteral("qq.jpg")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    {
        TFrmMain main;
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    }
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
}

// Right and middle clicks on the click-catcher do nothing; only a left click asks for login.
void TestMainWindow::backgroundTakesLeftClickOnly() {
    m_main->show();
    m_main->LabButton1Click();
    m_logins = 0;
    QTest::mouseClick(m_main->LabBackground, Qt::RightButton);
    QTest::mouseClick(m_main->LabBackground, Qt::MiddleButton);
    QCOMPARE(m_logins, 0);
    QTest::mouseClick(m_main->LabBackground, Qt::LeftButton);
    QCOMPARE(m_logins, 1);
}

// Columns: the label's object name, the action key its hook counts, and the widget disabled in the
// last step, either the label itself or PanMain around it.
void TestMainWindow::linkLabelsActOncePerClick_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("disabled"); // what the busy state or a caller disables
    QTest::newRow("在线客服") << "LabQQ" << "chat" << "LabQQ";
    QTest::newRow("免费注册") << "LabReg" << "register" << "LabReg";
    QTest::newRow("| beside 免费注册") << "Label7" << "register" << "Label7";
    QTest::newRow("登录") << "LabLogin" << "login" << "LabLogin";
    QTest::newRow("extraction page before login") << "LabBackground" << "login" << "PanMain";
    QTest::newRow("balance refresh") << "Image5" << "balance" << "PanMain";
}

void TestMainWindow::linkLabelsActOncePerClick() {
    QFETCH(QString, label);
    QFETCH(QString, action);
    QFETCH(QString, disabled);
    m_main->show();
    // The extraction page is opened first, so LabBackground and Image5 are visible for their rows.
    m_main->LabButton1Click(); // the extraction page, behind its click-catcher
    QMap<QString, int> acts;
    MainContext &ctx = m_main->context();
    ctx.OpenCustomerService = [&] { ++acts[QStringLiteral("chat")]; };
    ctx.ShowRegister = [&] { ++acts[QStringLiteral("register")]; };
    ctx.ShowLogin = [&] { ++acts[QStringLiteral("login")]; };
    ctx.PollBalance = [&] { ++acts[QStringLiteral("balance")]; };
    auto *link = m_main->findChild<QLabel *>(label);
    QVERIFY(link && link->isVisible());
    const QPoint inside = link->rect().center();
    const QPoint outside(link->width() + 10, link->height() + 10);
    // True only when the row's action is the one action that ran and it ran exactly `count` times.
    const auto only = [&](int count) { return acts == QMap<QString, int>{{action, count}}; };

    // Pressed on the label, released outside it: nothing.
    QTest::mousePress(link, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(link, Qt::LeftButton, {}, outside);
    QVERIFY2(acts.isEmpty(), qPrintable(acts.keys().join(u',')));
    // A release with no press on the label before it: nothing.
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    QVERIFY(acts.isEmpty());
    // A click acts once.
    QTest::mouseClick(link, Qt::LeftButton, {}, inside);
    QVERIFY(only(1));
    // A double click, as the window system brings it, acts once.
    QTest::mousePress(link, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    QTest::mousePress(link, Qt::LeftButton, {}, inside);
    QTest::mouseDClick(link, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    QVERIFY(only(2));
    // Disabled, it does nothing, and a press taken before it was disabled is forgotten.
    auto *off = m_main->findChild<QWidget *>(disabled);
    QVERIFY(off);
    QTest::mousePress(link, Qt::LeftButton, {}, inside);
    off->setEnabled(false);
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    QTest::mouseClick(link, Qt::LeftButton, {}, inside);
    off->setEnabled(true);
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    QVERIFY(only(2));
    QTest::mouseClick(link, Qt::LeftButton, {}, inside);
    QVERIFY(only(3));
}

// LabQQ and Image1 sit at fixed points in the title strip.
void TestMainWindow::titleStripPlaces() {
    QCOMPARE(m_main->LabQQ->pos(), QPoint(570, 7));
    QCOMPARE(m_main->Image1->pos(), QPoint(549, 3));
    // The link's text fits its label, and the labels of the strip do not overlap.
    QVERIFY(m_main->LabQQ->width() >= m_main->LabQQ->sizeHint().width());
    const QList<QWidget *> strip = {m_main->Image1, m_main->LabQQ, m_main->LabReg,     m_main->Label7,
                                    m_main->LabLogin, m_main->ImgMini, m_main->ImgClose};
    // Only neighbours in the listed order are checked against each other, from left to right along
    // the strip.
    for (qsizetype i = 1; i < strip.size(); ++i) {
        QVERIFY2(!strip.at(i - 1)->geometry().intersects(strip.at(i)->geometry()),
                 qPrintable(strip.at(i)->objectName()));
    }
}

// Creates the application object the widgets need and runs every slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
