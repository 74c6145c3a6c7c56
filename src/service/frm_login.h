#pragma once

#include <QDialog>
#include <QRandomGenerator>
#include <QStringList>

class MainContext;
class QLabel;
class QLineEdit;
class ServiceLink;
class SkinButton;
class TFrmSetParam;
class TitleDrag;
class WebPanel;

// The login dialog: account, password and a locally drawn verification code; the
// forgotten-password request, the help message, the sign-up button and the service's
// notice page. Its reactions to "login" and "forget" carry out everything a login
// changes in the main window.
class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    TFrmLogin(MainContext &ctx, ServiceLink &link, QWidget *parent = nullptr);

    // The contact-details dialog that a successful login fills.

    // Draws a new code into Image2 and keeps it in VerificationCode.
    void DrawVerificationCode();
    QString VerificationCode;

    void LabLoginClick();
    void LabForgetClick();
    void LabHelpClick();
    void LabExitClick();
    void LabRegClick();
    void LoginReply(const QStringList &fields);
    void ForgetReply(const QStringList &fields);

    QLabel *Image1, *Label4, *LabHelp, *Label8, *Label2, *Label3, *Label6, *Image2, *Label7, *Label5;
    WebPanel *LoginWeb;
    QLineEdit *Edit2, *Edit3, *Edit1;
    SkinButton *ForgetButton, *LoginButton, *RegButton, *ExitButton;
    TitleDrag *Drag;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoginWebDocumentComplete(bool ok);

    MainContext &m_ctx;
    ServiceLink &m_link;
    QRandomGenerator m_random;
};
