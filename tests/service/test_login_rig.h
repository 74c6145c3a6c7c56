#pragma once

// A main window with the service connection, the login, sign-up and contact dialogs and
// the account pages wired as the program wires them, talking to a scripted service on
// loopback ports.

#include "common/gbk.h"
#include "scripted_prompter.h"
#include "service/account_page.h"
#include "service/detail_page.h"
#include "service/frm_login.h"
#include "service/frm_reg.h"
#include "service/frm_set_param.h"
#include "service/install_service.h"
#include "service/service_link.h"
#include "shell/main_window.h"
#include "storage/ini_file.h"
#include "widgets/skin.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// One side of a connection the client opens: accepts it and collects what it writes.
struct ScriptedEnd {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;

    ScriptedEnd() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { received += socket->readAll(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    // Everything the client wrote, as text, without the keep-alives.
    QString text() const { return Gbk::decode(received).remove(QLatin1Char('#')); }
    bool got(const QString &command) const { return text().contains(command); }
};

struct LoginRig {
    ScriptedPrompter prompter;
    ScriptedEnd service;
    ScriptedEnd balance;
    QTemporaryDir dir;
    std::unique_ptr<IniFile> settings;
    std::unique_ptr<TFrmMain> frame;
    MainContext *ctx = nullptr;
    ServiceLink *link = nullptr;
    DetailPage *details = nullptr;
    AccountPage *account = nullptr;
    TFrmLogin *login = nullptr;
    TFrmReg *reg = nullptr;
    TFrmSetParam *setParam = nullptr;

    // Talks to the scripted ends unless ports of a running service are given.
    explicit LoginRig(quint16 servicePort = 0, quint16 balancePort = 0, quint16 httpPort = 9) {
        SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
        settings = std::make_unique<IniFile>(dir.filePath(QStringLiteral("config.ini")));
        settings->WriteString(QStringLiteral("system"), QStringLiteral("主帐户"), QStringLiteral("agent7"));
        settings->WriteString(QStringLiteral("system"), QStringLiteral("帮助"), QStringLiteral("QQ 800"));
        frame = std::make_unique<TFrmMain>();
        ctx = &frame->context();
        ctx->Settings = settings.get();
        ctx->ServicePort = servicePort ? servicePort : service.port();
        ctx->BalancePort = balancePort ? balancePort : balance.port();
        ctx->HttpPort = httpPort; // by default nothing answers there: the notice page stays hidden
        const ServiceSubsystem service = InstallService(*frame);
        link = service.link;
        details = service.details;
        account = service.account;
        login = service.login;
        reg = service.reg;
        setParam = service.contact;
        link->Start();
        frame->show();
    }
    LoginRig(const LoginRig &) = delete;
    LoginRig &operator=(const LoginRig &) = delete;

    // Waits for the connection and the version command, then forgets what came so far.
    bool connected() {
        if (!QTest::qWaitFor([this] { return link->IsConnected() && service.got(QStringLiteral("advert,")); })) {
            return false;
        }
        service.received.clear();
        return true;
    }

    // Writes one reply and waits until the client has dispatched it.
    bool reply(const QString &text) {
        if (!service.socket) {
            return false;
        }
        QSignalSpy handled(link, &ServiceLink::messageHandled);
        service.socket->write(Gbk::encode(text));
        service.socket->flush();
        return handled.wait(5000);
    }

    // A logged-in account "bob" / "secret" with the given balance.
    bool loggedIn(int balanceValue = 1000) {
        if (!connected()) {
            return false;
        }
        login->Edit2->setText(QStringLiteral("bob"));
        login->Edit3->setText(QStringLiteral("secret"));
        login->Edit1->setText(login->VerificationCode);
        login->LabLoginClick();
        if (!QTest::qWaitFor([this] { return service.got(QStringLiteral("login,bob,secret,2.02,")); })) {
            return false;
        }
        service.received.clear();
        return reply(QStringLiteral("login;ok;bob;secret;%1;;12;0;13800000000;bob@qq.com;0").arg(balanceValue)) &&
               ctx->session.LoggedIn;
    }
};
