#pragma once

#include "sim_service.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QTcpServer>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class QTimer;

// The network side of the local service: the command port, the balance port and the
// HTTP port. Commands arrive as a byte stream and are cut by their known field counts,
// so commands that arrive together are still answered one by one; every reply is
// written on its own, with a short pause after it, so the client reads each reply as
// one message.
class SimHost : public QObject {
    Q_OBJECT
public:
    explicit SimHost(SimService &service, QObject *parent = nullptr);
    ~SimHost() override;

    // Port 0 picks a free port; the chosen ports are then read from the getters.
    bool Listen(const QHostAddress &address, quint16 port, quint16 balancePort, quint16 httpPort, QString *error);
    quint16 ServicePort() const { return m_service.serverPort(); }
    quint16 BalancePort() const { return m_balance.serverPort(); }
    quint16 HttpPort() const { return m_httpPort; }

    // Sends "close" to every client of the command port.
    void CloseClients();

    int PaceMs = 30;
    // The first this many result-file requests are answered 503 (for the client's retry).
    int FailResultRequests = 0;
    bool Verbose = true;

private:
    struct Connection;
    void Accept(QTcpServer *server, bool balance);
    void Received(Connection *c);
    void Queue(Connection *c, const QString &reply);
    void Pump(Connection *c);
    void ServeHttp(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void Trace(const QString &line) const;

    SimService &m_logic;
    QTcpServer m_service;
    QTcpServer m_balance;
    QHttpServer m_http;
    quint16 m_httpPort = 0;
    QList<Connection *> m_connections;
};
