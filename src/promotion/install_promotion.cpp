/*
 * Wires promotion into the main window. It creates the panel, the help window and the
 * customer-service window as children of the frame, passes them the start-up values, and installs
 * three callbacks on the shared context. The callbacks hold the frame and raw pointers, so they
 * work only while the frame and its children exist.
 */
#include "promotion/install_promotion.h"

#include "promotion/external_link_group.h"
#include "promotion/frm_advert_main.h"
#include "promotion/frm_help.h"
#include "promotion/frm_qq.h"
#include "promotion/promotion_panel.h"
#include "shell/main_window.h"
#include "storage/settings.h"
#include "widgets/prompter.h"

#include <memory>

PromotionSubsystem InstallPromotion(TFrmMain &frame, const StartupSettings &startup) {
    MainContext &ctx = frame.context();
    PromotionSubsystem p;
    p.panel = new PromotionPanel(ctx, frame);
    p.panel->LinkGroup->ApplyStartupSettings(startup.linkKind, startup.linkPath);
    p.help = new TFrmHelp(&frame);
    p.qq = new TFrmQQ(&frame);
    p.qq->SupportMessengerId = startup.supportMessengerId;
    p.panel->FrmQQ = p.qq;

    PromotionPanel *panel = p.panel;
    TFrmQQ *qq = p.qq;
    ctx.ShowWebPanels = [panel] { panel->ShowWebPanels(); };
    // Each call builds a fresh administration window and destroys it when Popup::Exec returns, so
    // nothing of it outlives one opening.
    ctx.OpenAdvertAdmin = [&frame] {
        const auto admin = std::make_unique<TFrmAdvertMain>(frame.context(), &frame);
        Popup::Exec(admin.get());
    };
    // The number and opener are read at call time, so later changes to the window's fields take
    // effect.
    ctx.OpenCustomerService = [&frame, qq] { OpenCustomerChat(&frame, qq->SupportMessengerId, qq->OpenUrl); };
    return p;
}
