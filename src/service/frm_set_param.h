#pragma once

#include <QDialog>
#include <QStringList>

class MainContext;
class QComboBox;
class QLabel;
class QLineEdit;
class ServiceLink;
class SkinButton;

// The contact-details dialog: the mobile number and e-mail address the service uses to
// send a forgotten password. A successful login fills it; "设   置" sends the details.
class TFrmSetParam : public QDialog {
    Q_OBJECT
public:
    TFrmSetParam(MainContext &ctx, ServiceLink &link, QWidget *parent = nullptr);

    void LabOkClick();
    void LabCloseClick();
    void SetParamReply(const QStringList &fields);
    // After a login: the account's mobile number and e-mail address as the service has them.
    void ShowAccountContact();

    QLabel *Image1, *Label3, *Label1, *Label2, *Label7, *Label4, *Label5;
    QLineEdit *Edit1, *Edit2;
    QComboBox *CboEmail;
    SkinButton *OkButton, *CloseButton;

private:
    MainContext &m_ctx;
    ServiceLink &m_link;
};
