#pragma once

#include <QQueue>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <optional>

class DetailPage;
class MainContext;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class ServiceLink;
class SkinButton;
class StringGridFeed;
class TFrmSetParam;

// The account page, built into the main window's account panel: sub-accounts (list,
// top-up, creation), the main account's password, the way to the details and to the
// contact-details dialog. The external link group of the promotion strip shares the
// page; ExternalLinkArea() is the room left for it.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    AccountPage(MainContext &ctx, ServiceLink &link, DetailPage *details, QWidget *panel);

    void SetContactDialog(TFrmSetParam *dialog) { m_setParam = dialog; }
    // Where the "第三方链接设置" group goes, in page coordinates.
    static QRect ExternalLinkArea() { return QRect(400, 250, 373, 172); }

    void QuerySubAccounts(const QString &filter);
    void LabQueryAccountClick();
    void Edit16Change();
    void StringGrid2Click();
    void LabCreateAccountClick();
    void LabChargeAccountClick();
    void LabChangePasswordClick();
    void LabMainDetailClick();
    void LabSetParamClick();

    void QueryAccountReply(const QStringList &fields);
    void CreateAccountReply(const QStringList &fields);
    void ChargeAccountReply(const QStringList &fields);
    void ChangePasswordReply(const QStringList &fields);

    QGroupBox *GroupSubAccounts, *GroupAccount, *GroupCreate;
    QLabel *Label39, *Label31, *Label32, *Label33, *Label36;
    QLineEdit *Edit16, *Edit13, *Edit14, *Edit15;
    QTableWidget *StringGrid2;
    SkinButton *QueryAccountButton, *ChargeAccountButton;
    QLabel *Label46, *Label48, *Label51, *Label52;
    QLineEdit *Edit17, *Edit18, *Edit19;
    SkinButton *MainDetailButton, *ChangePasswordButton, *SetParamButton;
    QLabel *Label57, *Label19, *Label22, *Label8;
    QLineEdit *Edit22, *Edit25, *Edit26;
    QComboBox *CboEmail;
    SkinButton *CreateAccountButton;

private:
    void BuildSubAccounts();
    void BuildAccount();
    void BuildCreate();
    // A "," typed into the filter was refused: told once per editing of the box.
    void CommaRefused();

    MainContext &m_ctx;
    ServiceLink &m_link;
    DetailPage *m_details;
    TFrmSetParam *m_setParam = nullptr;
    // Fills the sub-account grid; one "queryaccount" reply replaces the whole list.
    StringGridFeed *m_subAccounts = nullptr;
    // The new passwords of the "changepassword," requests not yet answered, oldest first:
    // an answer confirms the password that was sent, whatever the box holds by then. An
    // answer beyond them repeats the one to the latest request.
    QQueue<QString> m_sentPasswords;
    std::optional<QString> m_latestPassword;
    bool m_commaTold = false;
};
