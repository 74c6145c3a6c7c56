/*
 * Builds the account page's three groups (sub-account list and top-up, main-account password,
 * sub-account creation) and ties each one to a ServiceLink command and to a reply handler
 * registered by name in the constructor. Clicks check the edits, refuse commas and send a command
 * that carries the session's user name and password. Replies refill the sub-account grid, re-query
 * the list after a creation or top-up, or adopt a new password. The session is shared state: a
 * confirmed password change writes into it, and a top-up reply charges it. Unanswered password
 * changes sit in a FIFO that is matched to answers in order and emptied when the connection drops
 * or the login changes.
 */
#include "service/account_page.h"

#include "common/text_utils.h"
#include "service/detail_page.h"
#include "service/form_parts.h"
#include "service/frm_set_param.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_context.h"
#include "widgets/digits_only.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "widgets/string_grid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QValidator>

#include <functional>
#include <limits>

namespace {

// Takes no ",": the character would split a command field in two on the service's side.
// A refused edit is reported through `refused`, which may run more than once per keystroke.
class NoCommaValidator : public QValidator {
public:
    NoCommaValidator(QObject *parent, std::function<void()> refused)
        : QValidator(parent), m_refused(std::move(refused)) {}
    // Returning Invalid makes the line edit drop the whole edit, so pasting "ab,c" leaves the text
    // unchanged. Anything without a comma, the empty string included, is Acceptable.
    State validate(QString &input, int &) const override {
        if (!input.contains(QLatin1Char(','))) {
            return Acceptable;
        }
        m_refused();
        return Invalid;
    }

private:
    std::function<void()> m_refused;
};

// Names and places a titled group box on the page; each Build method fills one of them.
QGroupBox *group(QWidget *parent, const QString &name, const QString &title, const QRect &geometry) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

} // namespace

// The groups are built before the signal connections, so Label46 and the grid already exist when
// the first loginChanged or reply arrives.
AccountPage::AccountPage(MainContext &ctx, ServiceLink &link, DetailPage *details, QWidget *panel)
    : QWidget(panel), m_ctx(ctx), m_link(link), m_details(details) {
    setObjectName(QStringLiteral("AccountPage"));
    setGeometry(0, 0, 781, 430);
    BuildSubAccounts();
    BuildAccount();
    BuildCreate();

    // A request on a connection that is gone or of another login gets no answer.
    connect(&ctx.session, &Session::connectionStateChanged, this, [this](Session::Link state) {
        // Only Connected and LoggedIn keep the queue. After clearing, a late "ok" finds no
        // password to confirm and ChangePasswordReply ignores it.
        if (state != Session::Link::Connected && state != Session::Link::LoggedIn) {
            m_sentPasswords.clear();
            m_latestPassword.reset();
        }
    });
    connect(&ctx.session, &Session::loginChanged, this, [this] {
        m_sentPasswords.clear();
        m_latestPassword.reset();
        // The contribution label is refreshed only while logged in; after a logout it keeps its
        // last text.
        if (m_ctx.session.LoggedIn) {
            Label46->setText(QStringLiteral("贡献值：") + m_ctx.session.Contribution);
        }
    });
    // Each handler reads its reply by field index through Cmd::Field; field 1 carries the result
    // or payload.
    link.On(QStringLiteral("queryaccount"), [this](const QStringList &f) { QueryAccountReply(f); });
    link.On(QStringLiteral("createaccount"), [this](const QStringList &f) { CreateAccountReply(f); });
    link.On(QStringLiteral("chargeaccount"), [this](const QStringList &f) { ChargeAccountReply(f); });
    link.On(QStringLiteral("changepassword"), [this](const QStringList &f) { ChangePasswordReply(f); });
}

void AccountPage::BuildSubAccounts() {
    QWidget *g = GroupSubAccounts =
        group(this, QStringLiteral("GroupSubAccounts"), QStringLiteral("子帐户管理"), QRect(8, 6, 384, 244));
    Label39 = FormParts::Text(g, QStringLiteral("Label39"), QStringLiteral("子帐户名称："), QRect(12, 24, 80, 20));
    Edit16 = FormParts::Edit(g, QStringLiteral("Edit16"), QRect(92, 24, 130, 20));
    QueryAccountButton =
        SkinButton::create(g, QStringLiteral("QueryAccount"), QStringLiteral("查询子帐户"), QRect(232, 22, 85, 24));
    Label31 = FormParts::Text(g, QStringLiteral("Label31"), QStringLiteral("子帐户列表"), QRect(12, 50, 100, 18));
    StringGrid2 = new QTableWidget(g);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setGeometry(12, 70, 232, 164);
    StringGrid::Setup(StringGrid2, {QString(), QStringLiteral("用户名"), QStringLiteral("余额")}, {30, 90, 90});
    // The feed writes the parsed sub-accounts into StringGrid2 below its caption row.
    m_subAccounts = new StringGridFeed(StringGrid2);
    // The message box opens after the key press is done with, never inside the validation.
    Edit16->setValidator(new NoCommaValidator(
        Edit16, [this] { QMetaObject::invokeMethod(this, &AccountPage::CommaRefused, Qt::QueuedConnection); }));
    // Resetting the flag at the end of an editing session lets the next comma in a new session
    // show the message again.
    connect(Edit16, &QLineEdit::editingFinished, this, [this] { m_commaTold = false; });

    Label32 = FormParts::Text(g, QStringLiteral("Label32"), QStringLiteral("子帐户名称"), QRect(256, 64, 116, 20));
    Edit13 = FormParts::Edit(g, QStringLiteral("Edit13"), QRect(256, 84, 116, 20));
    Label33 = FormParts::Text(g, QStringLiteral("Label33"), QStringLiteral("子帐户余额"), QRect(256, 108, 116, 20));
    Edit14 = FormParts::Edit(g, QStringLiteral("Edit14"), QRect(256, 128, 116, 20));
    // The balance box is display-only; StringGrid2Click fills it from the chosen row.
    Edit14->setEnabled(false);
    Label36 = FormParts::Text(g, QStringLiteral("Label36"), QStringLiteral("充值金额"), QRect(256, 152, 116, 20));
    Edit15 = FormParts::Edit(g, QStringLiteral("Edit15"), QRect(256, 172, 116, 20));
    // Starts at "0" and takes digits only, but LabChargeAccountClick still parses it strictly,
    // since the box can be empty.
    Edit15->setText(QStringLiteral("0"));
    DigitsOnly::Install(Edit15);
    ChargeAccountButton =
        SkinButton::create(g, QStringLiteral("ChargeAccount"), QStringLiteral("充   值"), QRect(256, 204, 85, 24));

    connect(QueryAccountButton, &SkinButton::clicked, this, &AccountPage::LabQueryAccountClick);
    // Every change of the filter text sends a new queryaccount, so typing "abc" sends three
    // queries.
    connect(Edit16, &QLineEdit::textChanged, this, &AccountPage::Edit16Change);
    connect(StringGrid2, &QTableWidget::clicked, this, &AccountPage::StringGrid2Click);
    connect(ChargeAccountButton, &SkinButton::clicked, this, &AccountPage::LabChargeAccountClick);
}

void AccountPage::BuildAccount() {
    QWidget *g = GroupAccount =
        group(this, QStringLiteral("GroupAccount"), QStringLiteral("帐户管理"), QRect(8, 256, 384, 166));
    Label46 = FormParts::Text(g, QStringLiteral("Label46"), QStringLiteral("贡献值："), QRect(12, 22, 300, 20));
    Label48 = FormParts::Text(g, QStringLiteral("Label48"), QStringLiteral("主帐户旧密码："), QRect(12, 50, 120, 20));
    Edit17 = FormParts::Edit(g, QStringLiteral("Edit17"), QRect(132, 50, 130, 20), true);
    Label51 = FormParts::Text(g, QStringLiteral("Label51"), QStringLiteral("主帐户新密码："), QRect(12, 80, 120, 20));
    Edit18 = FormParts::Edit(g, QStringLiteral("Edit18"), QRect(132, 80, 130, 20), true);
    Label52 =
        FormParts::Text(g, QStringLiteral("Label52"), QStringLiteral("确认主帐户新密码："), QRect(12, 110, 120, 20));
    Edit19 = FormParts::Edit(g, QStringLiteral("Edit19"), QRect(132, 110, 130, 20), true);
    MainDetailButton =
        SkinButton::create(g, QStringLiteral("MainDetail"), QStringLiteral("主帐户明细"), QRect(284, 46, 85, 24));
    ChangePasswordButton =
        SkinButton::create(g, QStringLiteral("ChangePassword"), QStringLiteral("修改密码"), QRect(284, 78, 85, 24));
    SetParamButton =
        SkinButton::create(g, QStringLiteral("SetParam"), QStringLiteral("配置信息"), QRect(284, 110, 85, 24));

    connect(MainDetailButton, &SkinButton::clicked, this, &AccountPage::LabMainDetailClick);
    connect(ChangePasswordButton, &SkinButton::clicked, this, &AccountPage::LabChangePasswordClick);
    connect(SetParamButton, &SkinButton::clicked, this, &AccountPage::LabSetParamClick);
}

void AccountPage::BuildCreate() {
    QWidget *g = GroupCreate =
        group(this, QStringLiteral("GroupCreate"), QStringLiteral("子帐户申请"), QRect(400, 6, 373, 236));
    Label57 = FormParts::Text(g, QStringLiteral("Label57"), QStringLiteral("子帐户名称："), QRect(16, 30, 84, 20));
    Edit22 = FormParts::Edit(g, QStringLiteral("Edit22"), QRect(100, 30, 200, 20));
    Label19 = FormParts::Text(g, QStringLiteral("Label19"), QStringLiteral("手机号码："), QRect(16, 66, 84, 20));
    Edit25 = FormParts::Edit(g, QStringLiteral("Edit25"), QRect(100, 66, 200, 20));
    Label22 = FormParts::Text(g, QStringLiteral("Label22"), QStringLiteral("电子邮箱："), QRect(16, 102, 84, 20));
    Edit26 = FormParts::Edit(g, QStringLiteral("Edit26"), QRect(100, 102, 100, 20));
    Label8 = FormParts::Text(g, QStringLiteral("Label8"), QStringLiteral("@"), QRect(204, 102, 14, 20));
    CboEmail = FormParts::EmailBox(g, QStringLiteral("CboEmail"), QRect(218, 101, 120, 22));
    CreateAccountButton =
        SkinButton::create(g, QStringLiteral("CreateAccount"), QStringLiteral("创建子帐户"), QRect(100, 150, 85, 24));
    connect(CreateAccountButton, &SkinButton::clicked, this, &AccountPage::LabCreateAccountClick);
}

void AccountPage::QuerySubAccounts(const QString &filter) {
    // A false result from RefuseCommas stops the send.
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("子帐户名称"), filter}})) {
        return;
    }
    // The grid keeps its list until the answer brings the new one: answers to queries
    // typed in quick succession then each replace the list, never add to it.
    m_link.Send(Cmd::QueryAccount(m_ctx.session.UserName, m_ctx.session.UserPassword, filter));
}

void AccountPage::LabQueryAccountClick() {
    QuerySubAccounts(Edit16->text());
}

void AccountPage::Edit16Change() {
    QuerySubAccounts(Edit16->text());
}

void AccountPage::CommaRefused() {
    if (m_commaTold) {
        return;
    }
    m_commaTold = true;
    Popup::Info(this, QStringLiteral("子帐户名称不能含有逗号\",\"!"));
}

void AccountPage::StringGrid2Click() {
    // Row 0 is the fixed caption row; only the sub-account rows below it can be chosen.
    const int row = StringGrid2->currentRow();
    if (row < 1) {
        return;
    }
    // Copies the name and balance from columns 1 and 2 into the top-up fields.
    Edit13->setText(StringGrid::Cell(StringGrid2, row, 1));
    Edit14->setText(StringGrid::Cell(StringGrid2, row, 2));
}

void AccountPage::LabCreateAccountClick() {
    // The phone number is not required; only the name and the mailbox name are checked for
    // emptiness.
    if (Edit22->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("用户名不能为空!"));
        return;
    }
    if (Edit26->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请填写邮箱以获取初始密码!"));
        return;
    }
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("子帐户名称"), Edit22->text()},
                                        {QStringLiteral("手机号码"), Edit25->text()},
                                        {QStringLiteral("电子邮箱"), Edit26->text()}})) {
        return;
    }
    m_link.Send(Cmd::CreateAccount(m_ctx.session.UserName, m_ctx.session.UserPassword, Edit22->text(), Edit25->text(),
                                   Edit26->text() + QLatin1Char('@') + CboEmail->currentText()));
    // The inputs are cleared as soon as the request is sent, before any answer; index -1 leaves
    // the mail domain unselected.
    Edit22->clear();
    Edit25->clear();
    Edit26->clear();
    CboEmail->setCurrentIndex(-1);
}

void AccountPage::LabChargeAccountClick() {
    if (Edit13->text().isEmpty()) {
        Popup::Info(this, QStringLiteral("请选择要充值的子帐户!"));
        return;
    }
    if (!FormParts::RefuseCommas(this, {{QStringLiteral("子帐户名称"), Edit13->text()}})) {
        return;
    }
    // Parses into 64 bits and then bounds the value to the qint32 range. "99999999999" fails the
    // range and gets the error box, while "0" or "-5" parse and are then refused as not above
    // zero.
    qint64 amount = 0;
    if (!ParseStrictInt(Edit15->text(), &amount) || amount < std::numeric_limits<qint32>::min() ||
        amount > std::numeric_limits<qint32>::max()) {
        Popup::Error(this, QStringLiteral("'%1' is not a valid integer value").arg(Edit15->text()));
        return;
    }
    if (amount <= 0) {
        Popup::Info(this, QStringLiteral("充值金额必须>0!"));
        return;
    }
    // Checked against the session's balance: with a balance of 100, an amount of 150 is refused.
    if (amount > m_ctx.session.Balance()) {
        Popup::Info(this, QStringLiteral("余额不足!"));
        return;
    }
    // Sends the text of Edit15, which has just passed these checks, not the parsed number.
    m_link.Send(Cmd::ChargeAccount(m_ctx.session.UserName, m_ctx.session.UserPassword, Edit13->text(), Edit15->text()));
    // The balance box Edit14 is cleared only by the successful reply.
    Edit13->clear();
    Edit15->clear();
}

void AccountPage::LabChangePasswordClick() {
    // Only the two new entries are compared here; the old password goes to the service unchecked.
    if (Edit18->text() != Edit19->text()) {
        Popup::Info(this, QStringLiteral("密码两次输入不匹配!"));
        return;
    }
    if (!FormParts::RefuseCommas(
            this, {{QStringLiteral("主帐户旧密码"), Edit17->text()}, {QStringLiteral("主帐户新密码"), Edit18->text()}})) {
        return;
    }
    // The session keeps its current password until the answer arrives. The command authenticates
    // with the old password typed in Edit17, not with the session's password.
    m_sentPasswords.enqueue(Edit18->text());
    m_latestPassword = Edit18->text();
    m_link.Send(Cmd::ChangePassword(m_ctx.session.UserName, Edit17->text(), Edit18->text()));
}

void AccountPage::LabMainDetailClick() {
    // Without a DetailPage the button does nothing.
    if (m_details) {
        m_details->ShowMainDetail();
    }
}

void AccountPage::LabSetParamClick() {
    if (m_setParam) {
        Popup::Exec(m_setParam);
    }
}

void AccountPage::QueryAccountReply(const QStringList &fields) {
    // Field 1 holds the whole sub-account list; each record becomes a row of name and balance.
    const QList<Cmd::SubAccount> records = Cmd::ParseSubAccounts(Cmd::Field(fields, 1));
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Cmd::SubAccount &record : records) {
        rows.append({record.name, record.balance});
    }
    // One answer carries the whole list: it replaces what the grid showed.
    m_subAccounts->Clear();
    m_subAccounts->Append(std::move(rows));
}

void AccountPage::CreateAccountReply(const QStringList &fields) {
    const QString result = Cmd::Field(fields, 1);
    if (result == QLatin1String("ok")) {
        // An empty filter re-queries the full list, so the new sub-account shows up. Any result
        // other than ok or fail is ignored.
        QuerySubAccounts(QString());
        Popup::Info(this, QStringLiteral("创建子帐户成功!"));
    } else if (result == QLatin1String("fail")) {
        Popup::Info(this, Cmd::Field(fields, 2));
    }
}

void AccountPage::ChargeAccountReply(const QStringList &fields) {
    // A failed top-up is dropped without a message.
    if (Cmd::Field(fields, 1) != QLatin1String("ok")) {
        return;
    }
    const QString charged = Cmd::Field(fields, 2);
    // Cmd::Charge receives the amount the service reports in field 2, not the typed amount.
    Cmd::Charge(m_ctx.session, Cmd::IntField(fields, 2));
    QuerySubAccounts(QString());
    Edit13->clear();
    Edit14->clear();
    Edit15->clear();
    // The message uses the reported text: a field 2 of "50" shows "充值50成功!".
    Popup::Info(this, QStringLiteral("充值") + charged + QStringLiteral("成功!"));
}

void AccountPage::ChangePasswordReply(const QStringList &fields) {
    // Each answer belongs to the oldest request not yet answered.
    const std::optional<QString> sent =
        m_sentPasswords.isEmpty() ? m_latestPassword : std::optional<QString>(m_sentPasswords.dequeue());
    // A failed answer still uses up its queue entry, so later answers stay matched to their own
    // requests.
    if (Cmd::Field(fields, 1) != QLatin1String("ok") || !sent) {
        return;
    }
    // The new password is taken before the box: the balance poll and every command sent
    // while the box is open must already carry it.
    m_ctx.session.UserPassword = *sent;
    Popup::Info(this, QStringLiteral("主帐户密码修改成功!"));
    // The password boxes are cleared only on success, so after a failure the user can correct them
    // and send again.
    Edit17->clear();
    Edit18->clear();
    Edit19->clear();
}
