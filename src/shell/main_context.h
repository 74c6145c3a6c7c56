#pragma once

#include "session/session.h"

#include <QObject>
#include <QString>

#include <functional>

class IniFile;
class LocationDatabase;

// What the main window shares with the pages and dialogs of every subsystem: the
// fixed defaults of its creation, the session (account and connection state), the
// settings and the location database, the busy state, and the hooks through which the
// frame reaches windows that other subsystems build (their install functions set them).
// It holds no widget: each window owns and paints its own.
class MainContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Fixed at creation.
    QString ProtocolVersion = QStringLiteral("2.02");
    QString DisplayVersion = QStringLiteral("1.9");
    QString ServiceHost = QStringLiteral("127.0.0.1");
    QString FtpUser = QStringLiteral("admin");
    QString FtpPassword = QStringLiteral("kelmo4071");
    int FtpPort = 21;
    int ServicePort = 2009;
    int BalancePort = 2010;
    int HttpPort = 8080;

    // Account and connection state, with the signals every window listens to.
    Session session;

    // Services of the shell (set up by SetupMainWindow).
    IniFile *Settings = nullptr;
    LocationDatabase *Database = nullptr;
    QString DatabaseError; // why the location database is not open, when it is not

    // Asks of the frame answered by another subsystem; each install function sets its own.
    std::function<void()> ShowLogin;        // the login dialog, modal
    std::function<void()> ShowRegister;     // the sign-up dialog, modal
    std::function<void()> OpenAdvertAdmin;  // a new advert administration window, modal
    std::function<void()> ConnectService;   // first connection attempt and reconnect timer
    std::function<void()> PollBalance;      // the clock tick's "money," poll
    std::function<void()> CloseConnections; // first close step
    std::function<void()> OpenCustomerService; // the "在线客服" click
    std::function<void()> ShowWebPanels;    // first showing of the main window
    std::function<void()> EndRun;           // the main window has closed: the program ends

    // Busy state: the page area takes no input while a request is outstanding.
    void SetBusy(bool busy) { Q_EMIT busyChanged(busy); }

Q_SIGNALS:
    void busyChanged(bool busy);
};
