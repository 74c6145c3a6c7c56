#pragma once

#include <QObject>

class MainContext;
class QLabel;
class TFrmLogin;
class TFrmReg;

// The sign-up and login labels of the main window's title strip: red with the hand
// cursor while the mouse is over them, white after. "|" beside "免费注册" acts as part of
// it. Clicks on the labels reach the dialogs through the context's hooks.
class TitleLabels : public QObject {
    Q_OBJECT
public:
    explicit TitleLabels(MainContext &ctx);

    QLabel *LabReg = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *LabLogin = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainContext &m_ctx;
};

// Sets ctx.ShowLogin (the login dialog, modal, only while nobody is logged in) and
// ctx.ShowRegister (the sign-up dialog, modal), and installs the title labels' behaviour.
void InstallLoginHooks(MainContext &ctx, TFrmLogin *login, TFrmReg *reg);
