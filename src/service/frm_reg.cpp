/*
 * Runs the sign-up dialog: it checks the typed details and sends a registry command with the
 * account, mobile number, e-mail address and the parent account from the settings, then closes
 * without waiting. The link later calls RegistryReply, which reports the result and, on ok, writes
 * the account name from the reply into the login dialog's account box.
 */
#include "service/frm_reg.h"

#include "service/form_parts.h"
#include "service/frm_login.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_context.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TFrmReg::TFrmReg(MainContext &ctx, ServiceLink &link, TFrmLogin *login, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_ctx(ctx), m_link(link), m_login(login) {
    setObjectName(QStringLiteral("TFrmReg"));
    setWindowTitle(QStringLiteral("免费注册"));
    setFixedSize(282, 245);
    // Without settings the parent account stays empty and is sent that way.
    if (ctx.Settings) {
        m_parentAccount = ctx.Settings->ReadString(SettingsKey::System, SettingsKey::ParentAccount);
    }

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 245), QStringLiteral("bg_login.jpg"));
    Label2 = FormParts::Text(this, QStringLiteral("Label2"), QStringLiteral("免费注册"), QRect(8, 2, 120, 18),
                             QColor(255, 255, 0));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    Label1 = FormParts::Text(this, QStringLiteral("Label1"), QStringLiteral("用户名："), QRect(22, 48, 70, 20));
    EdtUsername = FormParts::Edit(this, QStringLiteral("EdtUsername"), QRect(92, 48, 160, 20));
    Label3 = FormParts::Text(this, QStringLiteral("Label3"), QStringLiteral("手机号码："), QRect(22, 78, 70, 20));
    EdtMobile = FormParts::Edit(this, QStringLiteral("EdtMobile"), QRect(92, 78, 160, 20));
    Label4 = FormParts::Text(this, QStringLiteral("Label4"), QStringLiteral("电子邮箱："), QRect(22, 108, 70, 20));
    EdtEmail = FormParts::Edit(this, QStringLiteral("EdtEmail"), QRect(92, 108, 70, 20));
    Label7 = FormParts::Text(this, QStringLiteral("Label7"), QStringLiteral("@"), QRect(165, 108, 14, 20));
    CboEmail = FormParts::EmailBox(this, QStringLiteral("CboEmail"), QRect(180, 107, 90, 22));
    Label5 = FormParts::Text(this, QStringLiteral("Label5"), QStringLiteral("请填写真实资料,方便将来找回密码!"),
                             QRect(22, 140, 250, 18), QColor(255, 0, 0));
    Label6 = FormParts::Text(this, QStringLiteral("Label6"), QStringLiteral("注册即免费赠送100测试!"),
                             QRect(22, 162, 250, 18), QColor(255, 0, 0));

    RegButton = SkinButton::create(this, QStringLiteral("Reg"), QStringLiteral("注   册"), QRect(50, 196, 82, 24));
    connect(RegButton, &SkinButton::clicked, this, &TFrmReg::LabRegClick);
    CloseButton = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(150, 196, 82, 24));
    connect(CloseButton, &SkinButton::clicked, this, &TFrmReg::LabCloseClick);

    link.On(QStringLiteral("registry"), [this](const QStringList &fields) { RegistryReply(fields); });
    CenterOnScreen(this);
}

void TFrmReg::LabRegClick() {
    // Only the e-mail's local part must be filled; the account and mobile number may be sent
    // empty.
    if (EdtEmail->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请填写邮箱以获取初始密码!"));
        return;
    }
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("用户名"), EdtUsername->text()},
                                        {QStringLiteral("手机号码"), EdtMobile->text()},
                                        {QStringLiteral("电子邮箱"), EdtEmail->text()}})) {
        return;
    }
    // The address is the local part, "@" and the chosen domain; with no domain chosen the list's
    // text is empty and the address ends in "@".
    m_link.Send(Cmd::Registry(EdtUsername->text(), EdtMobile->text(),
                              EdtEmail->text() + QLatin1Char('@') + CboEmail->currentText(), m_parentAccount));
    // Closes right after sending; the reply still reaches RegistryReply, whose message boxes are
    // parented to this now hidden dialog.
    accept();
}

void TFrmReg::LabCloseClick() {
    reject();
}

void TFrmReg::RegistryReply(const QStringList &fields) {
    const QString result = Cmd::Field(fields, 1);
    if (result == QLatin1String("ok")) {
        Popup::Info(this, QStringLiteral("注册成功,请登陆邮箱获取密码!"));
        // The login dialog may be absent, and then only the message is shown.
        if (m_login) {
            // Field 2 of an ok reply is taken as the account name; focus moves to the password box
            // only if the login dialog is showing.
            m_login->Edit2->setText(Cmd::Field(fields, 2));
            if (m_login->isVisible()) {
                m_login->Edit3->setFocus();
            }
        }
    } else if (result == QLatin1String("fail")) {
        // A fail reply shows the service's message; other results are ignored.
        Popup::Info(this, Cmd::Field(fields, 2));
    }
}
