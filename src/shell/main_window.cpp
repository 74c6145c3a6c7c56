/*
 * Builds the frameless main window: the title strip, the toolbar with four page buttons, and the
 * main area with five stacked pages, status labels, the trace memo and the clock. The window
 * repaints itself from the session's signals (login, balance, connection, trace) and the context's
 * busy signal. Anything another subsystem provides is reached only through the context's hooks,
 * and each hook is called only when it is set. Page switches keep the toolbar pictures, the
 * visible panel and m_visiblePage in step. Closing runs FormClose once, guarded by m_closed. The
 * destructor then deletes the children newest first and the context last.
 */
#include "shell/main_window.h"

#include "shell/platform.h"
#include "shell/splash.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>

#include <memory>

namespace {

// image and hit are the object names of a picture label and a hit label placed at the same
// geometry. x and width position both within the 67-pixel-high toolbar.
struct PageButton {
    const char *image;
    const char *hit;
    const char *stem; // picture stem: btn_1, btn_2, btn_4, btn_5
    int x;
    int width;
};

// Left to right: extraction, segment check, workspace, account.
const PageButton kPageButtons[4] = {
    {"ImgBtn_1", "LabButton1", "btn_1", 0, 92},
    {"ImgBtn_4", "LabButton4", "btn_2", 92, 76},
    {"ImgBtn_2", "LabButton2", "btn_4", 168, 77},
    {"ImgBtn_3", "LabButton3", "btn_5", 245, 76},
};

// The page index follows kPageButtons order, not the stem's digit. For example, picture(1,
// "press") gives "btn_2_press.bmp" and picture(2, "over") gives "btn_4_over.jpg". Only "over"
// pictures are .jpg.
QString picture(int page, const char *state) {
    const QString suffix = QLatin1String(state) == QLatin1String("over") ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    return QLatin1String(kPageButtons[page].stem) + QLatin1Char('_') + QLatin1String(state) + suffix;
}

// Changes the colour through the palette rather than a style sheet, because Timer1Timer reads
// LabQQ's colour back from the palette to decide the next blink colour.
void setFontColour(QLabel *label, const QColor &colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TFrmMain"));
    setFixedSize(800, 628);
    // The context is a child of this window, but the destructor detaches it so that it outlives
    // every other child.
    m_ctx = new MainContext(this);
    setWindowTitle(QStringLiteral("号码管家"));
    // A click on a place that takes no focus itself (the skin, a label, a skinned button)
    // gives the keyboard to the frame, where the hot keys are read.
    setFocusPolicy(Qt::ClickFocus);

    // The builders run before anything below uses Label42, Memo1, PanMain or Label30, since all of
    // those are created here.
    BuildTitleStrip();
    BuildToolbar();
    BuildMainArea();

    // The 500 ms tick drives the clock text, the balance poll and the LabQQ blink.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10000);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(10000);
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(50);

    // Creation steps: defaults are the context's initial values; the version label;
    // the splash; the skin. SetupMainWindow and InitWorkspaceState follow from the
    // program body once every page is in place.
    Label42->setText(QStringLiteral("当前版本:") + m_ctx->DisplayVersion);
    // The splash has no parent; CloseSplash only hides it, and the destructor deletes it.
    Splash = new TFrmLoading();
    Splash->show();
    ApplyMainSkin();

    Timer1->start();
    Timer4->start();
    // The frame paints the account and connection state it shows, whoever changed it.
    const Session &session = m_ctx->session;
    connect(&session, &Session::loginChanged, this, &TFrmMain::ApplyLoginState);
    connect(&session, &Session::balanceChanged, this,
            [this](const QString &shown) { Label30->setText(QStringLiteral("余额：") + shown); });
    connect(&session, &Session::connectionStateChanged, this, &TFrmMain::ShowConnectionState);
    connect(&session, &Session::traced, Memo1, &QPlainTextEdit::appendPlainText);
    // PanMain is the receiver, so the connection ends when PanMain is deleted.
    connect(m_ctx, &MainContext::busyChanged, PanMain, [this](bool busy) { PanMain->setEnabled(!busy); });
    // Paints the state before any login. LoggedIn starts false, so LabBackground covers the
    // extraction page and Panel1 and Panel5 are disabled.
    ApplyLoginState();
    CenterOnScreen(this);
}

TFrmMain::~TFrmMain() {
    // Closes the connections even when no closeEvent ran; FormClose does nothing a second time.
    FormClose();
    delete Splash;
    // The pages, links and dialogs the subsystems hang below this window use the context
    // until their last event, so they go first (newest first) and the context last; left to
    // QWidget, the context, made first, would be deleted before all of them.
    m_ctx->setParent(nullptr);
    const std::unique_ptr<MainContext> context(m_ctx);
    // Deleting a child removes it from children(), so the loop ends. Always taking the last child
    // deletes the newest first.
    while (!children().isEmpty()) {
        delete children().constLast();
    }
}

void TFrmMain::BuildTitleStrip() {
    PanTitle = new QWidget(this);
    PanTitle->setObjectName(QStringLiteral("PanTitle"));
    PanTitle->setGeometry(0, 0, 800, 25);
    ImgTitle = MakeImage(PanTitle, QStringLiteral("ImgTitle"), QRect(0, 0, 800, 25));
    ImgLogo = MakeImage(PanTitle, QStringLiteral("ImgLogo"), QRect(6, 4, 17, 17));
    LabTitle = MakeLabel(PanTitle, QStringLiteral("LabTitle"), QStringLiteral("号码管家"), QRect(28, 0, 380, 25));
    LabTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    Image1 = MakeImage(PanTitle, QStringLiteral("Image1"), QRect(549, 3, 16, 16));
    LabQQ = MakeLabel(PanTitle, QStringLiteral("LabQQ"), QStringLiteral("在线客服"), QRect(570, 7, 52, 16));
    LabQQ->setCursor(Qt::PointingHandCursor);
    setFontColour(LabQQ, QColor(255, 0, 0));
    LabQQ->installEventFilter(this);
    LabReg = MakeLabel(PanTitle, QStringLiteral("LabReg"), QStringLiteral("免费注册"), QRect(628, 0, 56, 25));
    Label7 = MakeLabel(PanTitle, QStringLiteral("Label7"), QStringLiteral("|"), QRect(686, 0, 8, 25));
    LabLogin = MakeLabel(PanTitle, QStringLiteral("LabLogin"), QStringLiteral("登录"), QRect(696, 0, 30, 25));
    for (QLabel *l : {LabReg, Label7, LabLogin}) {
        l->setStyleSheet(QStringLiteral("color: white;"));
    }
    // "免费注册" and "登录" turn red under the mouse; "|" beside the first acts as part of it.
    for (QLabel *l : {LabReg, Label7, LabLogin}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    SkinPictures mini;
    mini.normal = QStringLiteral("mini_normal.jpg");
    mini.over = QStringLiteral("mini_over.jpg");
    mini.press = QStringLiteral("mini_press.jpg");
    mini.release = QStringLiteral("mini_normal.jpg");
    // Release shows the normal picture again, so the button does not keep its pressed look after a
    // click.
    MiniButton = SkinButton::create(PanTitle, QStringLiteral("Mini"), QString(), QRect(744, 0, 28, 20), mini);
    ImgMini = MiniButton->image();
    connect(MiniButton, &SkinButton::clicked, this, [] { MinimizeApplication(); });

    SkinPictures close;
    close.normal = QStringLiteral("close_normal.jpg");
    close.over = QStringLiteral("close_over.jpg");
    close.press = QStringLiteral("close_press.jpg");
    close.release = QStringLiteral("close_normal.jpg");
    CloseButton = SkinButton::create(PanTitle, QStringLiteral("Close"), QString(), QRect(772, 0, 28, 20), close);
    ImgClose = CloseButton->image();
    // Acts on release instead of clicked; LabCloseMouseUp restores the normal picture before the
    // question box opens.
    connect(CloseButton, &SkinButton::released, this, &TFrmMain::LabCloseMouseUp);

    // Only the title picture and title text drag the frameless window; the links and buttons on
    // the strip do not.
    Drag = new TitleDrag(this);
    Drag->addControl(ImgTitle);
    Drag->addControl(LabTitle);

}

void TFrmMain::BuildToolbar() {
    PanToolbar = new QWidget(this);
    PanToolbar->setObjectName(QStringLiteral("PanToolbar"));
    PanToolbar->setGeometry(0, 25, 800, 67);
    ImgToolbar = MakeImage(PanToolbar, QStringLiteral("ImgToolbar"), QRect(0, 0, 800, 67));
    // Both arrays follow kPageButtons order, so page 1 (segment check) uses ImgBtn_4 and
    // LabButton4, and page 2 (workspace) uses ImgBtn_2.
    QLabel **images[4] = {&ImgBtn_1, &ImgBtn_4, &ImgBtn_2, &ImgBtn_3};
    QLabel **hits[4] = {&LabButton1, &LabButton4, &LabButton2, &LabButton3};
    for (int page = 0; page < 4; ++page) {
        const PageButton &b = kPageButtons[page];
        const QRect geometry(b.x, 0, b.width, 67);
        *images[page] = MakeImage(PanToolbar, QLatin1String(b.image), geometry);
        *hits[page] = MakeLabel(PanToolbar, QLatin1String(b.hit), QString(), geometry);
        (*hits[page])->setCursor(Qt::PointingHandCursor);
        SkinPictures pics;
        pics.normal = picture(page, "normal");
        pics.over = picture(page, "over");
        auto *button = new SkinButton(*images[page], *hits[page], nullptr, pics);
        // The button of the visible page keeps its pressed picture: hovering over it does not
        // switch it to the "over" picture.
        button->setHoverFrozen([this, page] { return m_visiblePage == page; });
        connect(button, &SkinButton::clicked, this, [this, page] { SwitchPage(page); });
        m_pageButtons[page] = button;
    }
    ImgHeader = MakeImage(PanToolbar, QStringLiteral("ImgHeader"), QRect(382, 5, 415, 59));
    ImgSend = MakeImage(PanToolbar, QStringLiteral("ImgSend"), QRect(325, 11, 53, 46));
    LabSend = MakeLabel(PanToolbar, QStringLiteral("LabSend"), QString(), QRect(325, 11, 53, 46));
    LabSend->setCursor(Qt::PointingHandCursor);
}

void TFrmMain::BuildMainArea() {
    PanMain = new QWidget(this);
    PanMain->setObjectName(QStringLiteral("PanMain"));
    PanMain->setGeometry(0, 92, 800, 536);
    ImgMain = MakeImage(PanMain, QStringLiteral("ImgMain"), QRect(0, 0, 800, 536));

    auto status = [this](const QString &name, const QString &text, const QRect &geometry) {
        QLabel *l = MakeLabel(PanMain, name, text, geometry);
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    // This text is replaced in the constructor with the context's DisplayVersion.
    Label42 = status(QStringLiteral("Label42"), QStringLiteral("当前版本:1.6"), QRect(12, 2, 90, 20));
    Label43 = status(QStringLiteral("Label43"), QString(), QRect(102, 2, 110, 20));
    Label24 = status(QStringLiteral("Label24"), QString(), QRect(215, 2, 160, 20));
    Label29 = status(QStringLiteral("Label29"), QStringLiteral("用户:未登录"), QRect(380, 2, 170, 20));
    Label30 = status(QStringLiteral("Label30"), QStringLiteral("余额:0"), QRect(555, 2, 190, 20));
    Image5 = MakeImage(PanMain, QStringLiteral("Image5"), QRect(760, 3, 18, 18));
    Image5->setCursor(Qt::PointingHandCursor);
    Image5->setToolTip(QStringLiteral("刷新余额"));
    Image5->installEventFilter(this);

    // All five pages share one rect inside PanMain, and ShowPagePanels shows at most one of
    // Panel1, 2, 4 and 5. Panel6 is never shown by it.
    const QRect pageArea(9, 24, 781, 430);
    auto page = [this, &pageArea](const QString &name) {
        auto *w = new QWidget(PanMain);
        w->setObjectName(name);
        w->setGeometry(pageArea);
        w->hide();
        return w;
    };
    Panel1 = page(QStringLiteral("Panel1"));
    Panel2 = page(QStringLiteral("Panel2"));
    Panel4 = page(QStringLiteral("Panel4"));
    Panel5 = page(QStringLiteral("Panel5"));
    Panel6 = page(QStringLiteral("Panel6"));
    const QRect whole(0, 0, 781, 430);
    ImgFrame = MakeImage(Panel1, QStringLiteral("ImgFrame"), whole);
    ImgFrame_2 = MakeImage(Panel2, QStringLiteral("ImgFrame_2"), whole);
    Image4 = MakeImage(Panel4, QStringLiteral("Image4"), whole);
    Image6 = MakeImage(Panel5, QStringLiteral("Image6"), whole);
    Image7 = MakeImage(Panel6, QStringLiteral("Image7"), whole);
    // Starts on the workspace page, which matches the pressed btn_4 picture that ApplyMainSkin
    // loads for ImgBtn_2.
    Panel2->show();

    PanMemo = new QWidget(Panel2);
    PanMemo->setObjectName(QStringLiteral("PanMemo"));
    PanMemo->setGeometry(8, 8, 591, 351);
    PanMemo->setStyleSheet(QStringLiteral("#PanMemo { border: 1px solid #7f9db9; }"));

    Memo1 = new QPlainTextEdit(Panel4);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 220, 765, 200);
    Memo1->setReadOnly(true);
    // Only the newest 5000 blocks are kept; older lines are dropped from the top.
    Memo1->setMaximumBlockCount(5000); // the trace keeps its latest lines: a flood cannot grow it
    Memo1->hide();
    // Created after Memo1 on the same page, so it lies above it. A click on it asks for a login
    // while nobody is logged in.
    LabBackground = MakeLabel(Panel4, QStringLiteral("LabBackground"), QString(), whole);
    LabBackground->installEventFilter(this);

    PanAdvert = new QWidget(PanMain);
    PanAdvert->setObjectName(QStringLiteral("PanAdvert"));
    PanAdvert->setGeometry(9, 455, 781, 56);
    PanAdvert->hide();

    LabMemo = MakeLabel(PanMain, QStringLiteral("LabMemo"), QString(), QRect(12, 513, 540, 20));
    LabTime = MakeLabel(PanMain, QStringLiteral("LabTime"), QString(), QRect(560, 513, 230, 20));
    LabTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

}

void TFrmMain::ApplyMainSkin() {
    LoadSkinImage(ImgLogo, QStringLiteral("logo.bmp"));
    LoadSkinImage(ImgTitle, QStringLiteral("bgtitle.bmp"));
    LoadSkinImage(ImgMini, QStringLiteral("mini_normal.jpg"));
    LoadSkinImage(ImgClose, QStringLiteral("close_normal.jpg"));
    LoadSkinImage(ImgToolbar, QStringLiteral("bgtoolbar.bmp"));
    LoadSkinImage(ImgHeader, QStringLiteral("header.jpg"));
    LoadSkinImage(ImgSend, QStringLiteral("send.jpg"));
    LoadSkinImage(ImgBtn_1, QStringLiteral("btn_1_normal.bmp"));
    // The workspace button starts pressed, matching the initial Panel2.
    LoadSkinImage(ImgBtn_2, QStringLiteral("btn_4_press.bmp"));
    LoadSkinImage(ImgBtn_3, QStringLiteral("btn_5_normal.bmp"));
    LoadSkinImage(ImgBtn_4, QStringLiteral("btn_2_normal.bmp"));
    LoadSkinImage(ImgMain, QStringLiteral("bgmain.bmp"));
    LoadSkinImage(ImgFrame, QStringLiteral("frame.jpg"));
    for (QLabel *frame : {ImgFrame_2, Image4, Image6, Image7}) {
        LoadSkinImage(frame, QStringLiteral("frame_2.jpg"));
    }
    LoadExtraSkinImage(Image5, QStringLiteral("refresh.jpg"));
    LoadExtraSkinImage(Image1, QStringLiteral("qq.jpg"));
    // The buttons of the pages load their own pictures when their pages build them.
}

void TFrmMain::SetupMainWindow() {
    // The settings, the database and the service connection are wired by the
    // program body through the context's hooks before this runs.
    if (m_ctx->ConnectService) {
        m_ctx->ConnectService();
    }
    Timer2->start();
}

void TFrmMain::InitWorkspaceState() { OpenLogMutex(); }

void TFrmMain::SetToolbarPictures(bool extraction, bool workspace, bool segmentCheck, bool account) {
    // The parameters come in (extraction, workspace, segment check, account) but are reordered
    // into page-index order. For example, SwitchPage(1) sets segmentCheck, which lands in
    // pressed[1].
    const bool pressed[4] = {extraction, segmentCheck, workspace, account};
    for (int page = 0; page < 4; ++page) {
        LoadSkinImage(m_pageButtons[page]->image(), picture(page, pressed[page] ? "press" : "normal"));
    }
}

// Extraction maps to Panel4, workspace to Panel2, segment check to Panel1 and account to Panel5.
void TFrmMain::ShowPagePanels(bool extraction, bool workspace, bool segmentCheck, bool account) {
    Panel4->setVisible(extraction);
    Panel2->setVisible(workspace);
    Panel1->setVisible(segmentCheck);
    Panel5->setVisible(account);
}

void TFrmMain::SwitchPage(int page) {
    // Listeners hear of the switch before the panels change.
    Q_EMIT pageSwitched();
    PanMemo->setVisible(false);
    // Set before the pictures are reloaded, so the hover-freeze check already sees the new page.
    m_visiblePage = page;
    SetToolbarPictures(page == 0, page == 2, page == 1, page == 3);
    ShowPagePanels(page == 0, page == 2, page == 1, page == 3);
    // Every page except the workspace asks for a login while nobody is logged in. The switch has
    // already happened whatever the dialog's result.
    if (page != 2 && !m_ctx->session.LoggedIn && m_ctx->ShowLogin) {
        m_ctx->ShowLogin();
    }
}

void TFrmMain::LabButton1Click() { SwitchPage(0); }
void TFrmMain::LabButton4Click() { SwitchPage(1); }
void TFrmMain::LabButton2Click() { SwitchPage(2); }
void TFrmMain::LabButton3Click() { SwitchPage(3); }

void TFrmMain::ApplyLoginState() {
    const Session &session = m_ctx->session;
    // Both pages stay visible but take no input until a login.
    Panel1->setEnabled(session.LoggedIn);
    Panel5->setEnabled(session.LoggedIn);
    LabBackground->setVisible(!session.LoggedIn);
    if (!session.LoggedIn) {
        LabBackground->raise();
        return;
    }
    // Logged in: the title strip's sign-up and login links go, the user is named.
    for (QLabel *link : {LabReg, Label7, LabLogin}) {
        link->hide();
    }
    Label29->setText(QStringLiteral("当前用户：") + session.UserName);
}

void TFrmMain::ShowConnectionState(Session::Link state) {
    struct Shown {
        const char *text;
        const char *colour;
    };
    // Unknown leaves the label empty and white.
    Shown shown{"", "white"};
    switch (state) {
    case Session::Link::Unknown:
        break;
    case Session::Link::Connected:
        shown = {"已连接服务器!", "white"};
        break;
    case Session::Link::Disconnected:
        shown = {"服务器已断开!", "yellow"};
        break;
    case Session::Link::Refused:
        shown = {"连接服务器失败!", "yellow"};
        break;
    case Session::Link::LoggedIn:
        shown = {"已登陆服务器!", "white"};
        break;
    }
    // The texts are byte literals and are read as UTF-8.
    Label24->setText(QString::fromUtf8(shown.text));
    Label24->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(shown.colour)));
}

void TFrmMain::CloseSplash() {
    if (Splash) {
        // The splash's own timer is stopped first so that it cannot act on a hidden splash.
        Splash->Timer1->stop();
        Splash->hide();
        Splash->close();
    }
}

void TFrmMain::ShowUpToDate() { Label43->setText(QStringLiteral("(已是最新版本)")); }

QString TFrmMain::ClockText(const QDateTime &when) {
    // Gives the locale's long date, a space, then 24-hour time, for example "... 14:05:09".
    return QLocale().toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

void TFrmMain::Timer1Timer() {
    LabTime->setText(ClockText(QDateTime::currentDateTime()));
    if (m_ctx->PollBalance) {
        m_ctx->PollBalance();
    }
    // Red and yellow alternate each tick, so one full blink takes a second. While the mouse is
    // over LabQQ it is white, which neither branch matches, so blinking pauses until Leave sets it
    // red again.
    const QColor colour = LabQQ->palette().color(QPalette::WindowText);
    if (colour == QColor(255, 0, 0)) {
        setFontColour(LabQQ, QColor(255, 255, 0));
    } else if (colour == QColor(255, 255, 0)) {
        setFontColour(LabQQ, QColor(255, 0, 0));
    }
}

void TFrmMain::LabCloseMouseUp() {
    LoadSkinImage(ImgClose, QStringLiteral("close_normal.jpg"));
    if (Popup::Ask(this, QStringLiteral("确定退出系统吗？"))) {
        close();
    }
}

void TFrmMain::keyPressEvent(QKeyEvent *event) {
    // A key that a focused control left unused comes up to the frame as well; it is no
    // hot key. Only a press the frame receives itself, with no control focused, is.
    if (QWidget *focus = focusWidget(); focus && focus != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Checked before the "A" key, so Ctrl+M never reaches it.
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_M) {
        // The memo's own flag, not whether it can be seen: it lies on the extraction page,
        // and on any other page the toggle (and the unlocking of PanMain) must work too.
        Memo1->setVisible(Memo1->isHidden());
        if (!Memo1->isHidden()) {
            Memo1->raise();
            PanMain->setEnabled(true);
        }
        return;
    }
    // Any modifier is accepted with A. The key works only for the advert administrator flag "1".
    if (key == Qt::Key_A && m_ctx->session.AdminFlag == QLatin1String("1")) {
        if (Popup::Ask(this, QStringLiteral("是否启动广告管理程序？"))) {
            // The page area is locked while the modal administration window runs and is enabled
            // again afterwards, whatever its state was before.
            PanMain->setEnabled(false);
            if (m_ctx->OpenAdvertAdmin) {
                m_ctx->OpenAdvertAdmin();
            }
            PanMain->setEnabled(true);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmMain::showEvent(QShowEvent *event) {
    // Only the first showing closes the splash and calls ShowWebPanels; later showings, such as
    // after a minimize, skip both.
    QWidget::showEvent(event);
    if (m_shown) {
        return;
    }
    m_shown = true;
    CloseSplash();
    if (m_ctx->ShowWebPanels) {
        m_ctx->ShowWebPanels();
    }
}

void TFrmMain::closeEvent(QCloseEvent *event) {
    // Connections close before the base handler and before EndRun ends the program.
    FormClose();
    QWidget::closeEvent(event);
    if (m_ctx->EndRun) {
        m_ctx->EndRun();
    }
}

void TFrmMain::EndAtOnce() {
    // Shares the m_closed guard with FormClose but skips TerminateWindowOwner. Hiding instead of
    // closing produces no closeEvent, so EndRun is not called from here. A later FormClose then
    // returns at once.
    if (!m_closed) {
        m_closed = true;
        if (m_ctx->CloseConnections) {
            m_ctx->CloseConnections();
        }
        CloseLogMutex();
    }
    hide();
}

void TFrmMain::FormClose() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_ctx->CloseConnections) {
        m_ctx->CloseConnections();
    }
    CloseLogMutex();
    TerminateWindowOwner(QStringLiteral("Zunta"));
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == LabQQ) {
        if (event->type() == QEvent::Enter) {
            // Hover shows white. Leave always sets red, which starts the Timer1Timer blink again.
            setFontColour(LabQQ, Qt::white);
        } else if (event->type() == QEvent::Leave) {
            setFontColour(LabQQ, QColor(255, 0, 0));
        }
    } else if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) &&
               (watched == LabReg || watched == Label7 || watched == LabLogin)) {
        // "|" maps to LabReg, so hovering it colours "免费注册" while "|" itself stays white.
        QLabel *link = watched == LabLogin ? LabLogin : LabReg;
        link->setStyleSheet(event->type() == QEvent::Enter ? QStringLiteral("color: red;")
                                                            : QStringLiteral("color: white;"));
    }
    // The click labels of the frame act once per click of the left button, as the skinned
    // buttons do: a release inside the label after a press on it; never while disabled.
    if (m_linkClicks.take(watched, event) != ClickRule::Step::Clicked) {
        return QWidget::eventFilter(watched, event);
    }
    if (watched == LabQQ && m_ctx->OpenCustomerService) {
        m_ctx->OpenCustomerService();
    } else if (watched == LabBackground && !m_ctx->session.LoggedIn && m_ctx->ShowLogin) {
        m_ctx->ShowLogin();
    } else if (watched == LabLogin && m_ctx->ShowLogin) {
        m_ctx->ShowLogin();
    } else if ((watched == LabReg || watched == Label7) && m_ctx->ShowRegister) {
        m_ctx->ShowRegister();
    } else if (watched == Image5 && m_ctx->PollBalance) {
        m_ctx->PollBalance(); // "刷新余额": the balance poll, at once
    }
    return QWidget::eventFilter(watched, event);
}
