#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

// A small HTTP responder on a free loopback port: a GET of a known path answers its
// route, anything else 404. Each connection is answered once and closed. Routes can
// announce more than they send (a body cut short) or hold half the body back until
// release().
class LoopbackHttp : public QTcpServer {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        bool cutShort = false; // announce more than is sent, then close
        bool hold = false;     // send half the body, the rest on release()
        QByteArray contentType = "text/plain";
    };
    QHash<QByteArray, Route> routes;
    QList<QByteArray> requested; // raw request paths

    LoopbackHttp() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // A page of HTML at `path`.
    void page(const QByteArray &path, const QByteArray &html) {
        Route route;
        route.body = html;
        route.contentType = "text/html; charset=utf-8";
        routes.insert(path, route);
    }

    // Sends the rest of every held body.
    void release() {
        for (const auto &[socket, rest] : std::as_const(m_held)) {
            if (socket) {
                socket->write(rest);
                socket->disconnectFromHost();
            }
        }
        m_held.clear();
    }

private:
    void answer(QTcpSocket *socket) {
        QByteArray &pending = m_received[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = pending.split(' ').value(1);
        m_received.remove(socket);
        requested << path;
        Route route;
        if (routes.contains(path)) {
            route = routes.value(path);
        } else {
            route.status = 404;
            route.body = "<html><body>Not Found</body></html>";
            route.contentType = "text/html; charset=utf-8";
        }
        const qsizetype announced = route.body.size() + (route.cutShort ? 100 : 0);
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nContent-Type: " +
                                route.contentType + "\r\nConnection: close\r\nContent-Length: " +
                                QByteArray::number(announced) + "\r\n\r\n";
        if (route.hold) {
            const qsizetype half = route.body.size() / 2;
            socket->write(head + route.body.left(half));
            m_held.append({QPointer<QTcpSocket>(socket), route.body.mid(half)});
            return;
        }
        socket->write(head + route.body);
        socket->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> m_received;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};
