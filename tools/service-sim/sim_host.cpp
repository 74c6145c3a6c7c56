/*
 * Serves the three ports of the local service. Bytes from command and balance sockets go to
 * Received, which cuts them into commands by field count and asks the SimService for replies. The
 * HTTP server sends every request through ServeHttp. Each accepted socket has a Connection holding
 * its unread bytes, its queue of encoded replies and a single-shot pause timer. Queue appends a
 * reply, and Pump writes one reply at a time and restarts the timer, whose timeout calls Pump
 * again until the queue is empty.
 */
#include "sim_host.h"

#include "common/gbk.h"
#include "sim_pages.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

// Per-socket state, owned by m_connections from Accept until its socket disconnects or the host is
// destroyed.
struct SimHost::Connection {
    QTcpSocket *socket = nullptr;
    // Set for balance-port sockets, which know only the money command and get no '#' echo.
    bool balance = false;
    QByteArray buffer;
    QList<QByteArray> queue;
    QTimer *pause = nullptr;
};

namespace {

// A percent-encoded URL path as text: "%XX" are bytes of UTF-8, "+" is a blank.
QString decodePath(const QByteArray &encoded) {
    // Bytes are collected first and decoded as UTF-8 only at the end, so a character spread over
    // several %XX escapes comes out whole. A '%' not followed by two hex digits stays as it is:
    // "a%zz+b" gives "a%zz b", and "a%20b" gives "a b".
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '%' && i + 2 < encoded.size()) {
            bool ok = false;
            const int value = encoded.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(value);
                i += 2;
                continue;
            }
        }
        bytes += c == '+' ? ' ' : c;
    }
    return QString::fromUtf8(bytes);
}

// Accepts a single path component only: empty names, names with either slash, "." and ".." are
// refused.
bool safeName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String("..") && name != QLatin1String(".");
}

} // namespace

// The HTTP server has no routes of its own, so the missing handler receives every request and
// ServeHttp does all the routing.
SimHost::SimHost(SimService &service, QObject *parent) : QObject(parent), m_logic(service) {
    connect(&m_service, &QTcpServer::newConnection, this, [this] { Accept(&m_service, false); });
    connect(&m_balance, &QTcpServer::newConnection, this, [this] { Accept(&m_balance, true); });
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        ServeHttp(request, std::move(responder));
    });
}

SimHost::~SimHost() {
    for (Connection *c : std::as_const(m_connections)) {
        delete c;
    }
}

// Opens the command port, then the balance port, then HTTP, and returns at the first failure with
// a message naming that port. QHttpServer::listen returns the bound port or 0, so m_httpPort
// serves both as the failure test and as the answer to HttpPort.
bool SimHost::Listen(const QHostAddress &address, quint16 port, quint16 balancePort, quint16 httpPort, QString *error) {
    if (!m_service.listen(address, port)) {
        *error = QStringLiteral("command port %1: %2").arg(port).arg(m_service.errorString());
        return false;
    }
    if (!m_balance.listen(address, balancePort)) {
        *error = QStringLiteral("balance port %1: %2").arg(balancePort).arg(m_balance.errorString());
        return false;
    }
    m_httpPort = m_http.listen(address, httpPort);
    if (m_httpPort == 0) {
        *error = QStringLiteral("HTTP port %1 cannot be opened").arg(httpPort);
        return false;
    }
    return true;
}

void SimHost::Trace(const QString &line) const {
    if (Verbose) {
        std::printf("%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                    line.toUtf8().constData());
        std::fflush(stdout);
    }
}

void SimHost::Accept(QTcpServer *server, bool balance) {
    // Loops until nextPendingConnection returns null, so every client waiting when the signal is
    // handled is taken.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto *c = new Connection;
        c->socket = socket;
        c->balance = balance;
        c->pause = new QTimer(socket);
        c->pause->setSingleShot(true);
        m_connections << c;
        connect(c->pause, &QTimer::timeout, this, [this, c] { Pump(c); });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { Received(c); });
        // Stopping the timer and cutting both signal links before delete keeps a pending Pump or
        // readyRead from reaching the freed Connection. The socket goes through deleteLater
        // because this runs inside its own signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            Trace(QStringLiteral("%1 connection closed").arg(c->balance ? "balance" : "service"));
            m_connections.removeOne(c);
            c->pause->stop();
            QObject::disconnect(c->socket, nullptr, this, nullptr);
            QObject::disconnect(c->pause, nullptr, this, nullptr);
            c->socket->deleteLater();
            delete c;
        });
        Trace(QStringLiteral("%1 connection from %2:%3")
                  .arg(balance ? "balance" : "service", socket->peerAddress().toString())
                  .arg(socket->peerPort()));
    }
}

// Cuts buffered bytes into commands of the form word,field1,...,fieldN. N is 2 for "money" on a
// balance socket and comes from SimService::Arity on the command socket. For example,
// "money,demo,123456," yields the fields "demo" and "123456" and removes all 18 bytes. An
// incomplete tail waits in the buffer for the next read.
void SimHost::Received(Connection *c) {
    c->buffer += c->socket->readAll();
    QByteArray &buf = c->buffer;
    for (;;) {
        qsizetype skip = 0;
        while (skip < buf.size() && quint8(buf.at(skip)) <= 32) {
            ++skip; // line breaks typed by hand in a terminal
        }
        buf.remove(0, skip);
        if (buf.isEmpty()) {
            return;
        }
        // A '#' stands alone with no comma. The command port echoes it as its own reply; the
        // balance port drops it.
        if (buf.at(0) == '#') {
            buf.remove(0, 1);
            if (!c->balance) {
                Queue(c, QStringLiteral("#"));
            }
            continue;
        }
        const qsizetype comma = buf.indexOf(',');
        if (comma < 0) {
            // A buffer over 1 MiB with no comma is discarded rather than kept growing.
            if (buf.size() > (1 << 20)) {
                buf.clear();
            }
            return; // the rest of the word is still on its way
        }
        const QString word = Gbk::decode(buf.left(comma));
        // Arity -1 marks an unknown word. A balance socket treats every word but "money" as
        // unknown.
        const int arity = c->balance ? (word == QLatin1String("money") ? 2 : -1) : SimService::Arity(word);
        if (arity < 0) {
            // Only the unknown word goes; whatever follows it is read on as usual.
            Trace(QStringLiteral("unknown command word dropped: %1").arg(word));
            buf.remove(0, comma + 1);
            continue;
        }
        QStringList fields;
        qsizetype at = comma;
        // Each field needs its closing comma: with arity 2 the command is complete only after the
        // third comma, counting the one after the word.
        for (int k = 0; k < arity; ++k) {
            const qsizetype next = buf.indexOf(',', at + 1);
            if (next < 0) {
                return; // fields still on their way
            }
            fields << Gbk::decode(buf.mid(at + 1, next - at - 1));
            at = next;
        }
        const QString command = Gbk::decode(buf.left(at + 1));
        buf.remove(0, at + 1);
        // Each money command gets exactly one reply, and nothing is traced.
        if (c->balance) {
            Queue(c, m_logic.Money(fields.value(0), fields.value(1)));
            continue;
        }
        Trace(QStringLiteral("<< ") + command);
        // Handle may return several replies. Each is queued separately, so each goes out as its
        // own write.
        for (const QString &reply : m_logic.Handle(word, fields)) {
            Queue(c, reply);
        }
    }
}

// Replies are encoded to GBK when queued. With no pause running, the reply is written at once;
// otherwise it waits for the timer.
void SimHost::Queue(Connection *c, const QString &reply) {
    if (!c->balance && reply != QLatin1String("#")) {
        Trace(QStringLiteral(">> ") + (reply.size() > 200 ? reply.left(200) + QStringLiteral("...") : reply));
    }
    c->queue << Gbk::encode(reply);
    if (!c->pause->isActive()) {
        Pump(c);
    }
}

void SimHost::Pump(Connection *c) {
    // With nothing to send, or a socket no longer connected, the timer is not restarted.
    if (c->queue.isEmpty() || c->socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    c->socket->write(c->queue.takeFirst());
    c->socket->flush();
    // Restarting the pause after each write spaces replies by PaceMs: three queued replies with
    // the default 30 span about 60 ms from the first write to the last.
    c->pause->start(PaceMs);
}

// Balance connections are skipped. "close;" goes through the same paced queue as other replies.
void SimHost::CloseClients() {
    for (Connection *c : std::as_const(m_connections)) {
        if (!c->balance) {
            Queue(c, QStringLiteral("close;"));
        }
    }
}

// Routes paths under /Zunta/. A .jsp page is rendered, pic/DIR/FILE is served from the FTP root as
// JPEG, history/NAME comes from HistoryFile, and a bare NAME.txt is a result file. Anything else,
// or a file that cannot be opened, gets a 404.
void SimHost::ServeHttp(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    const QString path = decodePath(request.url().path(QUrl::FullyEncoded).toLatin1());
    const QString prefix = QStringLiteral("/Zunta/");
    Trace(QStringLiteral("GET ") + path);
    auto notFound = [&] {
        responder.write(QByteArray("not found\n"), "text/plain", QHttpServerResponder::StatusCode::NotFound);
    };
    auto sendFile = [&](const QString &file, const QByteArray &type) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            notFound();
            return;
        }
        responder.write(f.readAll(), type);
    };
    if (!path.startsWith(prefix)) {
        notFound();
        return;
    }
    const QString rest = path.mid(prefix.size());
    // An empty page from RenderPage becomes a 404.
    if (rest.endsWith(QLatin1String(".jsp"))) {
        const QByteArray html = RenderPage(rest, QUrlQuery(request.url()), m_logic.FtpRoot());
        if (html.isEmpty()) {
            notFound();
        } else {
            responder.write(html, "text/html; charset=utf-8");
        }
        return;
    }
    if (rest.startsWith(QLatin1String("pic/"))) {
        const QStringList parts = rest.split(QLatin1Char('/'));
        // Exactly two components after pic/ are allowed, each checked by safeName, before the path
        // is joined to the FTP root.
        if (parts.size() != 3 || !safeName(parts.at(1)) || !safeName(parts.at(2))) {
            notFound();
            return;
        }
        sendFile(m_logic.FtpRoot() + QLatin1Char('/') + rest, "image/jpeg");
        return;
    }
    // Checked before the .txt case, so "history/x.txt" is a history file. mid(8) drops the 8
    // characters of "history/".
    if (rest.startsWith(QLatin1String("history/"))) {
        const QString name = rest.mid(8);
        if (!safeName(name)) {
            notFound();
            return;
        }
        sendFile(m_logic.HistoryFile(name), "text/plain");
        return;
    }
    // safeName on the whole rest means a result name has no folder part. chopped(4) strips ".txt",
    // so "abc.txt" asks ResultFile for "abc".
    if (rest.endsWith(QLatin1String(".txt")) && safeName(rest)) {
        // Only result downloads use up the count, one per refused request, until it reaches 0.
        if (FailResultRequests > 0) {
            --FailResultRequests;
            Trace(QStringLiteral("result request refused on purpose (%1 more)").arg(FailResultRequests));
            responder.write(QByteArray("busy\n"), "text/plain", QHttpServerResponder::StatusCode::ServiceUnavailable);
            return;
        }
        sendFile(m_logic.ResultFile(rest.chopped(4)), "text/plain");
        return;
    }
    notFound();
}
