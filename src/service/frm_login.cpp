/*
 * Runs the login dialog: the user types an account, a password and a verification code drawn
 * locally from a time-seeded generator, and the dialog sends login or forgotten-password commands
 * over the service link. The link calls LoginReply and ForgetReply when the matching answers
 * arrive. A successful login updates the session, opens the balance channel, closes the dialog and
 * may ask for the last query's result. A wrong code, a failed login or a click on the picture or
 * its caption draws a new code.
 */
#include "service/frm_login.h"

#include "common/text_utils.h"
#include "common/web_panel.h"
#include "service/email_domains.h"
#include "service/form_parts.h"
#include "service/frm_set_param.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "service/verification_code.h"
#include "shell/main_context.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

using FormParts::SetFontColour;

namespace {
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
} // namespace

TFrmLogin::TFrmLogin(MainContext &ctx, ServiceLink &link, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_ctx(ctx), m_link(link),
      m_random(quint32(QDateTime::currentMSecsSinceEpoch())) {
    setObjectName(QStringLiteral("TFrmLogin"));
    setWindowTitle(QStringLiteral("登陆窗体"));
    setFixedSize(282, 245);

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 245), QStringLiteral("bg_login.jpg"));
    Drag = new TitleDrag(this);
    Drag->addControl(Image1);

    Label4 = FormParts::Text(this, QStringLiteral("Label4"), QStringLiteral("登陆窗体"), QRect(8, 2, 80, 18), kYellow);
    LabHelp =
        FormParts::Text(this, QStringLiteral("LabHelp"), QStringLiteral("帮助咨询"), QRect(150, 2, 56, 18), kWhite);
    LabHelp->setCursor(Qt::PointingHandCursor);
    // The dialog's eventFilter gives this label its hover colours and its click, since a QLabel
    // has no clicked signal.
    LabHelp->installEventFilter(this);
    Label8 = FormParts::Text(this, QStringLiteral("Label8"), QStringLiteral("版本:") + ctx.DisplayVersion,
                             QRect(214, 2, 64, 18), kYellow);

    LoginWeb = new WebPanel(this);
    LoginWeb->setObjectName(QStringLiteral("LoginWeb"));
    LoginWeb->setGeometry(1, 22, 279, 57);
    LoginWeb->hide();
    connect(LoginWeb, &WebPanel::flattened, this, &TFrmLogin::LoginWebDocumentComplete);

    Label2 = FormParts::Text(this, QStringLiteral("Label2"), QStringLiteral("用     户："), QRect(22, 88, 70, 20));
    Edit2 = FormParts::Edit(this, QStringLiteral("Edit2"), QRect(92, 88, 110, 20));
    ForgetButton =
        SkinButton::create(this, QStringLiteral("Forget"), QStringLiteral("忘记密码"), QRect(208, 86, 62, 24));
    connect(ForgetButton, &SkinButton::clicked, this, &TFrmLogin::LabForgetClick);
    Label3 = FormParts::Text(this, QStringLiteral("Label3"), QStringLiteral("密     码："), QRect(22, 114, 70, 20));
    Edit3 = FormParts::Edit(this, QStringLiteral("Edit3"), QRect(92, 114, 110, 20), true);
    Label6 = FormParts::Text(this, QStringLiteral("Label6"), QStringLiteral("验     证："), QRect(22, 140, 70, 20));
    Edit1 = FormParts::Edit(this, QStringLiteral("Edit1"), QRect(92, 140, 60, 20));
    Image2 = MakeImage(this, QStringLiteral("Image2"), QRect(158, 134, 93, 30));
    Image2->setScaledContents(false);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);
    Label7 = FormParts::Text(this, QStringLiteral("Label7"), QStringLiteral("看不清，换一张"), QRect(158, 166, 100, 16),
                             kBlue);
    Label7->setCursor(Qt::PointingHandCursor);
    Label7->installEventFilter(this);
    Label5 = FormParts::Text(this, QStringLiteral("Label5"), QStringLiteral("正在登陆服务器......"),
                             QRect(22, 184, 250, 18), kBlue);
    Label5->hide();

    LoginButton = SkinButton::create(this, QStringLiteral("Login"), QStringLiteral("登   陆"), QRect(12, 208, 82, 24));
    connect(LoginButton, &SkinButton::clicked, this, &TFrmLogin::LabLoginClick);
    RegButton = SkinButton::create(this, QStringLiteral("Reg"), QStringLiteral("免费注册"), QRect(100, 208, 82, 24));
    connect(RegButton, &SkinButton::clicked, this, &TFrmLogin::LabRegClick);
    ExitButton = SkinButton::create(this, QStringLiteral("Exit"), QStringLiteral("退   出"), QRect(188, 208, 82, 24));
    connect(ExitButton, &SkinButton::clicked, this, &TFrmLogin::LabExitClick);

    // Tab moves from account to password to verification code, in that order.
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit1);

    // The link hands each reply with the matching command name to these handlers; field 1 is the
    // result and field 2 the message.
    link.On(QStringLiteral("login"), [this](const QStringList &fields) { LoginReply(fields); });
    link.On(QStringLiteral("forget"), [this](const QStringList &fields) { ForgetReply(fields); });

    // Draws the first code before the dialog is shown, so LabLoginClick has one to compare
    // against.
    DrawVerificationCode();
    CenterOnScreen(this);
    // The notice page address is built from the service host and HTTP port in the context; the
    // panel stays hidden until the page loads.
    LoginWeb->Load(QUrl(QStringLiteral("http://%1:%2/Zunta/login.jsp").arg(ctx.ServiceHost).arg(ctx.HttpPort)));
}

void TFrmLogin::DrawVerificationCode() {
    const VerificationPicture drawn = DrawVerificationPicture(m_random, VerificationFontFamily());
    VerificationCode = drawn.code;
    Image2->setPixmap(QPixmap::fromImage(drawn.picture));
}

void TFrmLogin::LabLoginClick() {
    // The comparison ignores case, so typing abcd matches a drawn ABCD; a wrong code draws a new
    // one and nothing is sent.
    if (Edit1->text().toUpper() != VerificationCode.toUpper()) {
        Popup::Info(this, QStringLiteral("验证码不正确!"));
        DrawVerificationCode();
        return;
    }
    // Account and password travel as comma-separated fields, so a comma in either stops the login
    // before the busy text appears.
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("用户名"), Edit2->text()}, {QStringLiteral("密码"), Edit3->text()}})) {
        return;
    }
    SetFontColour(Label5, kBlue);
    Label5->setText(QStringLiteral("正在登陆服务器......"));
    Label5->show();
    // Only the send happens here; the outcome comes back through LoginReply.
    m_link.Send(Cmd::Login(Edit2->text(), Edit3->text(), m_ctx.ProtocolVersion));
}

void TFrmLogin::LabForgetClick() {
    if (Edit2->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请填写要取回密码的用户名!"));
        return;
    }
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("用户名"), Edit2->text()}})) {
        return;
    }
    m_link.Send(Cmd::Forget(Edit2->text()));
}

void TFrmLogin::LabHelpClick() {
    const QString contact =
        m_ctx.Settings ? m_ctx.Settings->ReadString(SettingsKey::System, SettingsKey::Help) : QString();
    Popup::Info(this, QStringLiteral("请联系 ") + contact + QStringLiteral("!"));
}

void TFrmLogin::LabExitClick() {
    reject();
}

void TFrmLogin::LabRegClick() {
    // ShowRegister may be unset, and then the button does nothing.
    if (m_ctx.ShowRegister) {
        m_ctx.ShowRegister();
    }
}

void TFrmLogin::LoginReply(const QStringList &fields) {
    const QString result = Cmd::Field(fields, 1);
    // A failure shows the service's message from field 2 in red where the busy text was, and draws
    // a new code for the next attempt.
    if (result == QLatin1String("fail")) {
        SetFontColour(Label5, kRed);
        Label5->setText(Cmd::Field(fields, 2));
        Label5->show();
        DrawVerificationCode();
        return;
    }
    // Any result other than ok or fail is ignored, leaving the dialog as it was.
    if (result != QLatin1String("ok")) {
        return;
    }
    // The whole reply is read first: a reply that lacks a field changes nothing.
    const Cmd::LoginOk reply = Cmd::ParseLoginOk(fields);
    // Busy is cleared first and set again below only when the reply reports a pending result, so a
    // login without one leaves the window not busy.
    m_ctx.SetBusy(false);
    // The session tells the frame, the account page and the contact dialog, which show it.
    m_ctx.session.ApplyLogin(reply);
    m_link.OpenBalanceChannel();
    accept();
    if (reply.resultPending) {
        m_ctx.SetBusy(true);
        // Sent after ApplyLogin, reading the account and password from the session rather than
        // from the edit boxes.
        m_link.Send(Cmd::LastQuery(m_ctx.session.UserName, m_ctx.session.UserPassword));
    }
}

void TFrmLogin::ForgetReply(const QStringList &fields) {
    const QString result = Cmd::Field(fields, 1);
    // On ok the password goes to the account's mailbox; focus moves to the password box only while
    // the dialog is shown.
    if (result == QLatin1String("ok")) {
        Popup::Info(this, QStringLiteral("取得密码成功,请登陆邮箱获取密码!"));
        if (isVisible()) {
            Edit3->setFocus();
        }
    } else if (result == QLatin1String("fail")) {
        // Any other result changes nothing.
        Popup::Info(this, Cmd::Field(fields, 2));
    }
}

void TFrmLogin::LoginWebDocumentComplete(bool ok) {
    // A page that did not load leaves the panel hidden instead of showing an error page.
    if (ok) {
        LoginWeb->setVisible(true);
    }
}

bool TFrmLogin::eventFilter(QObject *watched, QEvent *event) {
    // Hovering turns the help caption red and leaving turns it white again; a mouse release on it
    // counts as its click.
    if (watched == LabHelp) {
        if (event->type() == QEvent::Enter) {
            SetFontColour(LabHelp, kRed);
        } else if (event->type() == QEvent::Leave) {
            SetFontColour(LabHelp, kWhite);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            LabHelpClick();
        }
    } else if ((watched == Image2 || watched == Label7) && event->type() == QEvent::MouseButtonRelease) {
        DrawVerificationCode();
    }
    // The base filter's answer is returned, so these events still reach the labels.
    return QDialog::eventFilter(watched, event);
}
