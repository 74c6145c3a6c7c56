/*
 * Runs the contact-details dialog: after each login change it shows the mobile number and e-mail
 * address held by the session, and its set button sends them back as a setparam command together
 * with the session's account and password. The e-mail is shown split into a local part and a
 * domain, the domain chosen from the fixed list only on an exact match. The link calls
 * SetParamReply with the answer.
 */
#include "service/frm_set_param.h"

#include "service/email_domains.h"
#include "service/form_parts.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_context.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TFrmSetParam::TFrmSetParam(MainContext &ctx, ServiceLink &link, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_ctx(ctx), m_link(link) {
    setObjectName(QStringLiteral("TFrmSetParam"));
    setWindowTitle(QStringLiteral("配置信息"));
    setFixedSize(282, 245);

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 245), QStringLiteral("bg_login.jpg"));
    Label3 = FormParts::Text(this, QStringLiteral("Label3"), QStringLiteral("配置信息"), QRect(8, 2, 120, 18),
                             QColor(255, 255, 0));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);

    Label1 = FormParts::Text(this, QStringLiteral("Label1"), QStringLiteral("手机号码："), QRect(22, 56, 70, 20));
    Edit1 = FormParts::Edit(this, QStringLiteral("Edit1"), QRect(92, 56, 160, 20));
    Label2 = FormParts::Text(this, QStringLiteral("Label2"), QStringLiteral("电子邮箱："), QRect(22, 88, 70, 20));
    Edit2 = FormParts::Edit(this, QStringLiteral("Edit2"), QRect(92, 88, 70, 20));
    Label7 = FormParts::Text(this, QStringLiteral("Label7"), QStringLiteral("@"), QRect(165, 88, 14, 20));
    CboEmail = FormParts::EmailBox(this, QStringLiteral("CboEmail"), QRect(180, 87, 90, 22));
    Label4 = FormParts::Text(this, QStringLiteral("Label4"), QStringLiteral("请正确填写资料，以备将来取回密码"),
                             QRect(22, 124, 250, 18), QColor(255, 0, 0));
    Label5 = FormParts::Text(this, QStringLiteral("Label5"), QStringLiteral("注:（本公司将不接受人工查询密码）"),
                             QRect(22, 146, 250, 18), QColor(255, 0, 0));

    // The set button shows its hover picture again right after a release.
    SkinPictures okPictures = SkinPictures::standard();
    okPictures.release = QStringLiteral("button_over.jpg");
    OkButton =
        SkinButton::create(this, QStringLiteral("Ok"), QStringLiteral("设   置"), QRect(50, 196, 82, 24), okPictures);
    connect(OkButton, &SkinButton::clicked, this, &TFrmSetParam::LabOkClick);
    CloseButton = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(150, 196, 82, 24));
    connect(CloseButton, &SkinButton::clicked, this, &TFrmSetParam::LabCloseClick);
    // Fires on every login change; ShowAccountContact ignores the ones that leave the session
    // logged out.
    connect(&ctx.session, &Session::loginChanged, this, &TFrmSetParam::ShowAccountContact);

    link.On(QStringLiteral("setparam"), [this](const QStringList &fields) { SetParamReply(fields); });
    CenterOnScreen(this);
}

void TFrmSetParam::LabOkClick() {
    // Only the e-mail's local part is required; the mobile number may be empty.
    if (Edit2->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请填写邮箱以找回忘记的密码!"));
        return;
    }
    if (!FormParts::RefuseCommas(
            this, {{QStringLiteral("手机号码"), Edit1->text()}, {QStringLiteral("电子邮箱"), Edit2->text()}})) {
        return;
    }
    // The account and password are the session's, not typed in this dialog.
    m_link.Send(Cmd::SetParam(m_ctx.session.UserName, m_ctx.session.UserPassword, Edit1->text(),
                              Edit2->text() + QLatin1Char('@') + CboEmail->currentText()));
}

void TFrmSetParam::ShowAccountContact() {
    const Session &session = m_ctx.session;
    // While logged out, the boxes keep whatever they showed.
    if (!session.LoggedIn) {
        return;
    }
    // The mobile number is always overwritten, even with an empty one, while an empty e-mail
    // leaves both e-mail boxes as they were.
    Edit1->setText(session.Mobile);
    if (!session.Email.isEmpty()) {
        // Without "@" the address is all local part and the domain list keeps its choice.
        const Cmd::EmailParts parts = Cmd::SplitEmail(session.Email);
        Edit2->setText(parts.local);
        if (session.Email.contains(QLatin1Char('@'))) {
            // A domain not in the list chooses nothing, and the list keeps its earlier choice
            // beside the new local part.
            SelectEmailDomain(CboEmail, parts.domain);
        }
    }
}

void TFrmSetParam::LabCloseClick() {
    reject();
}

void TFrmSetParam::SetParamReply(const QStringList &fields) {
    // Only ok is acknowledged; a failure or any other result shows nothing.
    if (Cmd::Field(fields, 1) == QLatin1String("ok")) {
        Popup::Info(this, QStringLiteral("设置用户信息成功!"));
    }
}
