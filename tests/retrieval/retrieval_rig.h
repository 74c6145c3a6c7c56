#pragma once

// The retrieval pages and dialogs in a main window, installed as the program installs them, with
// a scripted service on loopback, a small HTTP responder for result files, and a location
// database of a few segments.

#include "common/gbk.h"
#include "loopback_http.h"
#include "retrieval/extraction_page.h"
#include "retrieval/frm_manual.h"
#include "retrieval/frm_section.h"
#include "retrieval/install_retrieval.h"
#include "retrieval/result_flow.h"
#include "retrieval/segment_check_page.h"
#include "scripted_prompter.h"
#include "service/detail_page.h"
#include "service/install_service.h"
#include "service/service_link.h"
#include "shell/main_window.h"
#include "storage/location_db.h"
#include "widgets/skin.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The service side of a connection the client opens: accepts it and collects its writes.
struct ServiceEnd {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray received;

    ServiceEnd() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { received += socket->readAll(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    // Everything written so far, without the keep-alives.
    QString text() const { return Gbk::decode(received).remove(QLatin1Char('#')); }
    bool got(const QString &command) const { return text().contains(command); }
};

// A prompter that can look at the window at the moment a save dialog opens, and can
// take the proposed name as the user's choice (a click on 保存).
struct RigPrompter : ScriptedPrompter {
    std::function<void()> onSave;
    bool takeProposal = false;
    QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter, const QString &title,
                         const SaveTarget &target) override {
        if (onSave) {
            onSave();
        }
        if (takeProposal) {
            fileNames.enqueue(proposed);
        }
        return ScriptedPrompter::saveFileName(parent, proposed, filter, title, target);
    }
};

struct RetrievalRig {
    RigPrompter prompter;
    ServiceEnd service;
    ServiceEnd balance;
    LoopbackHttp http; // result files and pages
    QTemporaryDir dir;
    std::unique_ptr<LocationDatabase> db;
    std::unique_ptr<TFrmMain> frame;
    MainContext *ctx = nullptr;
    ServiceSubsystem services;
    ServiceLink *link = nullptr;
    SegmentCheckPage *check = nullptr;
    ExtractionPage *extraction = nullptr;
    ResultFlow *results = nullptr;
    TFrmSection *section = nullptr;
    TFrmManual *manual = nullptr;

    // `startLink` false leaves the service connection closed (to point it elsewhere first).
    explicit RetrievalRig(bool startLink = true) {
        SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
        const QList<LocationRow> rows{
            {QStringLiteral("1390100"), QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("北京移动")},
            {QStringLiteral("1300100"), QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("北京联通")},
            {QStringLiteral("1390200"), QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("广东移动")},
            {QStringLiteral("1390201"), QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("广东移动")},
            {QStringLiteral("1380755"), QStringLiteral("广东"), QStringLiteral("深圳"), QStringLiteral("广东移动")},
        };
        QString error;
        const QString dbPath = dir.filePath(QStringLiteral("param.dat"));
        LocationDatabase::WriteSqliteFile(dbPath, rows, &error);
        db = LocationDatabase::Open(dbPath, &error);
        frame = std::make_unique<TFrmMain>();
        ctx = &frame->context();
        ctx->Database = db.get();
        ctx->ServiceHost = QStringLiteral("127.0.0.1");
        ctx->ServicePort = service.port();
        ctx->BalancePort = balance.port();
        ctx->HttpPort = http.serverPort();
        ctx->session.LoggedIn = true;
        ctx->session.UserName = QStringLiteral("bob");
        ctx->session.UserPassword = QStringLiteral("secret");
        ctx->session.SetBalance(1000000);
        services = InstallService(*frame);
        link = services.link;
        link->EndProgram = [] {};
        const RetrievalSubsystem retrieval = InstallRetrieval(*frame, services);
        check = retrieval.check;
        extraction = retrieval.extraction;
        results = retrieval.results;
        results->SetRetryDelay(400);
        section = retrieval.section;
        manual = retrieval.manual;
        ctx->session.NotifyLogin();
        if (startLink) {
            link->Start();
        }
        frame->show();
        frame->LabButton4Click();
    }

    bool connected() {
        if (!QTest::qWaitFor([this] { return link->IsConnected() && service.got(QStringLiteral("advert,")); })) {
            return false;
        }
        service.received.clear();
        return true;
    }

    // Writes one reply as the service does; the client handles it when the loop runs.
    void reply(const QString &text) {
        service.socket->write(Gbk::encode(text));
        service.socket->flush();
    }

    // The result files fetched so far, without the web pages the windows show.
    QList<QByteArray> downloads() const {
        QList<QByteArray> files;
        for (const QByteArray &path : http.requested) {
            if (path.endsWith(".txt")) {
                files << path;
            }
        }
        return files;
    }

    QStringList segments() const { return check->List.Segments(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    static QByteArray read(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
