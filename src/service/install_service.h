#pragma once

class AccountPage;
class DetailPage;
class ServiceLink;
class TFrmLogin;
class TFrmMain;
class TFrmReg;
class TFrmSetParam;

// The service subsystem as it lives in the main window: the two connections, the account
// and detail pages and the login, sign-up and contact dialogs. Every part is a child of
// the main window and lives as long as it does.
struct ServiceSubsystem {
    ServiceLink *link = nullptr;
    DetailPage *details = nullptr; // Panel6 and the "数据清零" button of Panel4
    AccountPage *account = nullptr; // Panel5
    TFrmLogin *login = nullptr;
    TFrmReg *reg = nullptr;
    TFrmSetParam *contact = nullptr;
};

// Builds the service subsystem into `frame` and joins it to the frame: the connections run
// on the frame's reconnect and keep-alive timers and answer its hooks (start, balance poll,
// closing), the login and sign-up dialogs open from the title strip and the pages, and the
// frame closes when the service ends the program. The connection is not opened here: the
// frame's start-up steps do that.
ServiceSubsystem InstallService(TFrmMain &frame);
