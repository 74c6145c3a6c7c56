// Every reply word on both connections, with arbitrary bytes: the service connection's
// and the balance channel's read handlers are driven through a local socket pair that
// stands in for the TCP connection, with every reaction of the program registered (login,
// sign-up, contact details, account and detail pages, segment check, extraction, result
// download). The user cancels every dialog.
// Input: first byte picks the connection (bit 0), the rest is what the service sends.

#include "fuzz_support.h"
#include "retrieval/install_retrieval.h"
#include "service/install_service.h"
#include "service/service_link.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTcpSocket>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Program {
    SilentPrompter prompter;
    TFrmMain *main = nullptr;
    ServiceLink *link = nullptr;
    int ends = 0;
    int peer[2] = {-1, -1}; // the service's end of each connection

    Program() {
        Popup::install(&prompter);
        main = new TFrmMain();
        MainContext &ctx = main->context();
        ctx.ServiceHost = QStringLiteral("127.0.0.1");
        ctx.ServicePort = 1; // nothing listens there: a real connect attempt fails at once
        ctx.BalancePort = 1;
        ctx.HttpPort = 1;
        ctx.FtpPort = 1;
        const ServiceSubsystem service = InstallService(*main);
        InstallRetrieval(*main, service);
        link = service.link;
        link->EndProgram = [this] { ++ends; };
        link->ProgramPath = QStringLiteral("/nonexistent/numberdesk");
    }

    // Puts a fresh socket pair under the connection when it is not established.
    void Attach(QTcpSocket *socket, int which) {
        if (socket->state() == QAbstractSocket::ConnectedState) {
            return;
        }
        socket->abort();
        if (peer[which] >= 0) {
            ::close(peer[which]);
        }
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 ||
            !socket->setSocketDescriptor(fds[0], QAbstractSocket::ConnectedState)) {
            FuzzCheckFailed("socket pair", __FILE__, __LINE__);
        }
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        peer[which] = fds[1];
    }

    // Reads and drops what the client wrote, so its writes never block.
    void Drain() {
        char buffer[4096];
        for (int fd : peer) {
            while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The login dialog holds a web view; its engine refuses to start as root without these.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 1);
    static int argc = 1;
    static char name[] = "fuzz_reply_dispatch";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Program *program = new Program();
    if (size < 2) {
        return 0;
    }
    const int which = data[0] & 1;
    QTcpSocket *socket = which == 0 ? program->link->ClientSocket1 : program->link->ClientSocket2;
    program->Attach(socket, which);

    // One input is one message: written at once, collected, then ended at once (as a
    // quiet connection ends it) instead of after the link's quiet time.
    const uint8_t *p = data + 1;
    size_t left = size - 1;
    while (left > 0) {
        const ssize_t n = ::write(program->peer[which], p, left);
        if (n <= 0) {
            FuzzCheckFailed("writing the message", __FILE__, __LINE__);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    socket->waitForReadyRead(1000);
    QCoreApplication::processEvents();
    program->link->EndMessages();
    QCoreApplication::processEvents();
    program->Drain();
    return 0;
}
