#pragma once

#include <QDialog>
#include <QStringList>

class MainContext;
class QComboBox;
class QLabel;
class QLineEdit;
class ServiceLink;
class SkinButton;
class TFrmLogin;

// The free sign-up dialog: sends the request and closes at once; the service mails the
// initial password, and its answer puts the new account name into the login dialog.
class TFrmReg : public QDialog {
    Q_OBJECT
public:
    TFrmReg(MainContext &ctx, ServiceLink &link, TFrmLogin *login, QWidget *parent = nullptr);

    void LabRegClick();
    void LabCloseClick();
    void RegistryReply(const QStringList &fields);

    QLabel *Image1, *Label2, *Label1, *Label3, *Label4, *Label7, *Label5, *Label6;
    QLineEdit *EdtUsername, *EdtMobile, *EdtEmail;
    QComboBox *CboEmail;
    SkinButton *RegButton, *CloseButton;

private:
    MainContext &m_ctx;
    ServiceLink &m_link;
    TFrmLogin *m_login;
    QString m_parentAccount; // settings key "主帐户", read when the dialog is created
};
