/*
 * Creates the service link, the detail and account pages and the login, sign-up and contact
 * dialogs on the main window, then wires them to the shared MainContext. The context's hooks for
 * connecting, balance polling, closing, login and sign-up become lambdas that call into the link
 * or open a dialog. The link's signals drive the frame's up-to-date notice and its closing. The
 * link is built first because every page and dialog takes it by reference, and the detail page
 * comes before the account page, which receives it.
 */
#include "service/install_service.h"

#include "service/account_page.h"
#include "service/detail_page.h"
#include "service/frm_login.h"
#include "service/frm_reg.h"
#include "service/frm_set_param.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_window.h"
#include "widgets/prompter.h"

#include <QLabel>

ServiceSubsystem InstallService(TFrmMain &frame) {
    MainContext &ctx = frame.context();
    ServiceSubsystem s;
    s.link = new ServiceLink(ctx, &frame);
    s.link->UseTimers(frame.Timer2, frame.Timer3);
    ServiceLink *link = s.link;
    // These lambdas hold raw pointers, so they stay valid only while the frame that owns these
    // children exists.
    ctx.ConnectService = [link] { link->Start(); };
    ctx.PollBalance = [link] { link->PollBalance(); };
    ctx.CloseConnections = [link] { link->CloseConnections(); };
    link->CloseSplash = [&frame] { frame.CloseSplash(); };
    QObject::connect(link, &ServiceLink::upToDate, &frame, &TFrmMain::ShowUpToDate);
    QObject::connect(link, &ServiceLink::closeRequested, &frame, [&frame] {
        frame.hide();
        frame.close();
    });

    s.details = new DetailPage(ctx, *link, frame.Panel6, frame.Panel4);
    // The extraction page's login prompt stays on top of the "数据清零" button until the login.
    for (QWidget *w : {static_cast<QWidget *>(s.details->ZeroButton->image()),
                       static_cast<QWidget *>(s.details->ZeroButton->caption()),
                       static_cast<QWidget *>(s.details->ZeroButton->hit())}) {
        w->stackUnder(frame.LabBackground);
    }
    s.account = new AccountPage(ctx, *link, s.details, frame.Panel5);
    s.login = new TFrmLogin(ctx, *link, &frame);
    s.reg = new TFrmReg(ctx, *link, s.login, &frame);
    s.contact = new TFrmSetParam(ctx, *link, &frame);
    s.account->SetContactDialog(s.contact);
    TFrmLogin *login = s.login;
    TFrmReg *reg = s.reg;
    // Once the session is logged in, the login dialog no longer opens; sign-up has no such check.
    ctx.ShowLogin = [&ctx, login] {
        if (!ctx.session.LoggedIn) {
            Popup::Exec(login);
        }
    };
    ctx.ShowRegister = [reg] { Popup::Exec(reg); };
    // The service confirms a published advert on the service connection.
    link->On(QStringLiteral("publish"), [&frame](const QStringList &f) {
        // Field throws MalformedReply when a "publish" reply has no field 1, so nothing is shown
        // for it.
        if (Cmd::Field(f, 1) == QLatin1String("ok")) {
            Popup::Info(&frame, QStringLiteral("发布广告成功!"));
        }
    });
    return s;
}
