#pragma once

// An HTTP server on a free loopback port that misbehaves on purpose, each path in its own
// way: it redirects, sends a body without a length and stops wherever it likes, drips a
// byte now and then, or generates a body of any size on the fly (nothing of it is stored).
// It runs on threads of its own with plain blocking sockets, so it keeps sending while the
// test's event loop is busy and costs the test process no more than one piece of body.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MisbehavingHttp {
public:
    struct Route {
        enum Kind { Redirect, Unsized, Drip, Generated } kind = Unsized;
        QByteArray location;  // Redirect: the Location header
        QByteArray body;      // Unsized: the whole body, then the connection closes;
                              // Drip: sent a byte at a time
        int dripMs = 20;      // Drip: pause after each byte
        bool announce = true; // Drip: send a Content-Length
        qint64 size = 0;      // Generated: bytes of body, lines of "13800000000\r\n" cut at `size`
    };

    MisbehavingHttp() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0) {
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~MisbehavingHttp() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable()) {
            m_acceptor.join();
        }
        ::close(m_listener);
        std::lock_guard lock(m_mutex);
        for (std::thread &t : m_connections) {
            t.join();
        }
    }
    MisbehavingHttp(const MisbehavingHttp &) = delete;
    MisbehavingHttp &operator=(const MisbehavingHttp &) = delete;

    quint16 port() const { return m_port; }
    void route(const QByteArray &path, const Route &r) {
        std::lock_guard lock(m_mutex);
        m_routes[path.toStdString()] = r;
    }
    // Raw request paths so far.
    QList<QByteArray> requested() const {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }
    // The body of a Generated route of `size` bytes, from `offset`, `length` bytes long.
    static QByteArray generated(qint64 offset, qint64 length) {
        static const QByteArray line("13800000000\r\n");
        QByteArray out;
        out.reserve(length);
        for (qint64 i = offset; i < offset + length; ++i) {
            out.append(line.at(i % line.size()));
        }
        return out;
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            // A client that neither sends nor closes holds a thread no longer than this.
            const timeval patience{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    bool sendAll(int fd, const char *data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0 || m_stop) {
                return false;
            }
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    bool sendAll(int fd, const QByteArray &bytes) { return sendAll(fd, bytes.constData(), size_t(bytes.size())); }

    void serve(int fd) {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            request.append(buffer, n);
        }
        const QByteArray path = request.split(' ').value(1);
        Route r;
        bool known = false;
        {
            std::lock_guard lock(m_mutex);
            m_requested << path;
            const auto it = m_routes.find(path.toStdString());
            if (it != m_routes.end()) {
                r = it->second;
                known = true;
            }
        }
        if (!known) {
            sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        switch (r.kind) {
        case Route::Redirect:
            sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + r.location +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Route::Unsized:
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + r.body);
            break;
        case Route::Drip: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
            if (r.announce) {
                head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
            }
            if (!sendAll(fd, head + "\r\n")) {
                return;
            }
            for (const char byte : r.body) {
                if (!sendAll(fd, &byte, 1)) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(r.dripMs));
            }
            break;
        }
        case Route::Generated: {
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                                 QByteArray::number(r.size) + "\r\n\r\n")) {
                return;
            }
            // One piece of whole lines, sent over and over; the last one cut at `size`.
            const QByteArray piece = generated(0, 13 * 80000);
            qint64 left = r.size;
            while (left > 0) {
                const qint64 n = std::min<qint64>(left, piece.size());
                if (!sendAll(fd, piece.constData(), size_t(n))) {
                    return;
                }
                left -= n;
            }
            break;
        }
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the socket goes.
        while (!m_stop && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    QList<QByteArray> m_requested;
    std::vector<std::thread> m_connections;
};
