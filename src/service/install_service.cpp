#include "service/install_service.h"

#include "service/account_page.h"
#include "service/detail_page.h"
#include "service/frm_login.h"
#include "service/frm_reg.h"
#include "service/frm_set_param.h"
#include "service/service_link.h"
#include "service/title_labels.h"
#include "shell/main_window.h"

ServiceSubsystem InstallService(TFrmMain &frame) {
    MainContext &ctx = frame.context();
    ServiceSubsystem s;
    s.link = new ServiceLink(ctx, &frame);
    s.link->UseTimers(frame.Timer2, frame.Timer3);
    ServiceLink *link = s.link;
    ctx.ConnectService = [link] { link->Start(); };
    ctx.PollBalance = [link] { link->PollBalance(); };
    ctx.CloseConnections = [link] { link->CloseConnections(); };
    link->CloseSplash = [&frame] { frame.CloseSplash(); };
    QObject::connect(link, &ServiceLink::upToDate, &frame, &TFrmMain::ShowUpToDate);
    QObject::connect(link, &ServiceLink::closeRequested, &frame, [&frame] {
        frame.hide();
        frame.close();
    });

    s.details = new DetailPage(ctx, *link, frame.Panel6);
    s.account = new AccountPage(ctx, *link, s.details, frame.Panel5);
    s.login = new TFrmLogin(ctx, *link, &frame);
    s.reg = new TFrmReg(ctx, *link, s.login, &frame);
    s.contact = new TFrmSetParam(ctx, *link, &frame);
    s.account->SetContactDialog(s.contact);
    InstallLoginHooks(ctx, s.login, s.reg);
    return s;
}
