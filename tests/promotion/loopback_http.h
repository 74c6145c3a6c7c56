/*
 * Serves canned HTML over HTTP on a loopback port for tests. The newConnection handler connects
 * each socket's readyRead to answer(). answer() buffers the bytes, records the request path in
 * requested, and replies 200 with the page from pages or 404 with a fixed body. It then closes the
 * connection.
 */
#pragma once

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP responder on a free loopback port: GET of a known path answers its page,
// anything else 404. Each connection is answered once and closed.
class LoopbackHttp : public QTcpServer {
public:
    LoopbackHttp() {
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QHash<QByteArray, QByteArray> pages; // path -> HTML
    QList<QByteArray> requested;

private:
    void answer(QTcpSocket *socket) {
        // A request can arrive over several readyRead signals, so bytes collect per socket until
        // the blank line that ends the headers.
        QByteArray &pending = m_received[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n")) {
            return;
        }
        // The path is the second space-separated token, so "GET /a HTTP/1.1" gives "/a". A line
        // without one gives an empty path.
        const QByteArray path = pending.split(' ').value(1);
        m_received.remove(socket);
        requested << path;
        const bool known = pages.contains(path);
        const QByteArray body = known ? pages.value(path) : QByteArray("<html><body>missing</body></html>");
        socket->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> m_received;
};
