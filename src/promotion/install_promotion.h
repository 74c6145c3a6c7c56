#pragma once

class PromotionPanel;
class TFrmHelp;
class TFrmMain;
class TFrmQQ;
struct StartupSettings;

// Promotion and support as they live in the main window.
struct PromotionSubsystem {
    PromotionPanel *panel = nullptr; // web panels, tool-bar pictures, external link
    TFrmHelp *help = nullptr;
    TFrmQQ *qq = nullptr; // customer service
};

// Builds promotion and support into `frame` with the values config.ini gave at
// start-up, and answers the frame's asks: the web panels on first showing, the advert
// administration window, the customer-service chat. Every part is a child of the frame.
PromotionSubsystem InstallPromotion(TFrmMain &frame, const StartupSettings &startup);
