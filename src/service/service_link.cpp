#include "service/service_link.h"

#include "common/gbk.h"
#include "service/protocol.h"
#include "widgets/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kTimerInterval = 10000;
} // namespace

ServiceLink::ServiceLink(MainContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {
    ClientSocket1 = new QTcpSocket(this);
    ClientSocket1->setObjectName(QStringLiteral("ClientSocket1"));
    ClientSocket2 = new QTcpSocket(this);
    ClientSocket2->setObjectName(QStringLiteral("ClientSocket2"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(kTimerInterval);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(kTimerInterval);
    connect(Timer2, &QTimer::timeout, this, &ServiceLink::ReconnectTick);
    connect(Timer3, &QTimer::timeout, this, &ServiceLink::KeepAliveTick);

    connect(ClientSocket1, &QTcpSocket::connected, this, &ServiceLink::ServiceConnected);
    connect(ClientSocket1, &QTcpSocket::disconnected, this, &ServiceLink::ServiceDisconnected);
    connect(ClientSocket1, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { ServiceSocketError(static_cast<int>(e)); });
    connect(ClientSocket1, &QTcpSocket::readyRead, this, &ServiceLink::ReadServiceReplies);
    // Errors of the balance channel are absorbed: it is reopened by the reconnect timer.
    connect(ClientSocket2, &QTcpSocket::readyRead, this, &ServiceLink::ReadBalanceReplies);

    EndProgram = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    ProgramPath = QCoreApplication::applicationFilePath();

    On(QStringLiteral("advert"), [this](const QStringList &f) { AdvertReply(f); });
    On(QStringLiteral("close"), [this](const QStringList &f) { CloseReply(f); });
}

ServiceLink::~ServiceLink() {
    m_closed = true;
    // The windows may already be gone: no socket signal may reach a reaction now.
    ClientSocket1->disconnect(this);
    ClientSocket2->disconnect(this);
    ClientSocket1->abort();
    ClientSocket2->abort();
}

void ServiceLink::UseTimers(QTimer *reconnect, QTimer *keepAlive) {
    const bool reconnectRunning = Timer2->isActive() || reconnect->isActive();
    const bool keepAliveRunning = Timer3->isActive() || keepAlive->isActive();
    delete Timer2;
    delete Timer3;
    Timer2 = reconnect;
    Timer3 = keepAlive;
    connect(Timer2, &QTimer::timeout, this, &ServiceLink::ReconnectTick);
    connect(Timer3, &QTimer::timeout, this, &ServiceLink::KeepAliveTick);
    if (reconnectRunning && !Timer2->isActive()) {
        Timer2->start();
    }
    if (keepAliveRunning && !Timer3->isActive()) {
        Timer3->start();
    }
}

void ServiceLink::Start() {
    m_closed = false;
    ConnectServiceSocket();
    Timer2->start();
}

void ServiceLink::ConnectServiceSocket() {
    switch (ClientSocket1->state()) {
    case QAbstractSocket::UnconnectedState:
        break;
    case QAbstractSocket::ClosingState:
        ClientSocket1->abort();
        break;
    default:
        return; // established, or an attempt is under way
    }
    ClientSocket1->connectToHost(m_ctx.ServiceHost, static_cast<quint16>(m_ctx.ServicePort));
}

void ServiceLink::OpenBalanceChannel() {
    if (m_closed) {
        return;
    }
    switch (ClientSocket2->state()) {
    case QAbstractSocket::UnconnectedState:
        break;
    case QAbstractSocket::ClosingState:
        ClientSocket2->abort();
        break;
    default:
        return;
    }
    ClientSocket2->connectToHost(m_ctx.ServiceHost, static_cast<quint16>(m_ctx.BalancePort));
}

bool ServiceLink::IsConnected() const {
    return ClientSocket1->state() == QAbstractSocket::ConnectedState;
}

void ServiceLink::Send(const QString &command) {
    if (!IsConnected()) {
        return;
    }
    ClientSocket1->write(Gbk::encode(command));
}

void ServiceLink::SendBalance(const QString &command) {
    if (ClientSocket2->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    ClientSocket2->write(Gbk::encode(command));
}

void ServiceLink::On(const QString &word, Reaction reaction) {
    m_reactions[word].append(std::move(reaction));
}

void ServiceLink::PollBalance() {
    SendBalance(Cmd::Money(m_ctx.session.UserName, m_ctx.session.UserPassword));
}

void ServiceLink::CloseConnections() {
    m_closed = true;
    ClientSocket1->close();
    ClientSocket2->close();
}

void ServiceLink::ServiceConnected() {
    Send(Cmd::Advert(m_ctx.ProtocolVersion));
    m_ctx.session.SetConnection(Session::Link::Connected);
    if (!Timer3->isActive()) {
        Timer3->start();
    }
}

void ServiceLink::ServiceDisconnected() {
    m_ctx.session.SetConnection(Session::Link::Disconnected);
}

void ServiceLink::ServiceSocketError(int socketError) {
    // Every error is absorbed; only a refused connection shows in the status line.
    if (socketError == QAbstractSocket::ConnectionRefusedError) {
        m_ctx.session.SetConnection(Session::Link::Refused);
    }
}

void ServiceLink::ReconnectTick() {
    if (m_closed) {
        return;
    }
    if (!IsConnected()) {
        ConnectServiceSocket();
    }
    if (m_ctx.session.LoggedIn && ClientSocket2->state() != QAbstractSocket::ConnectedState) {
        OpenBalanceChannel();
    }
}

void ServiceLink::KeepAliveTick() {
    Send(Cmd::KeepAlive());
}

// Both read handlers take the bytes at once and hand them on from an event of their own.
// A reaction may open a message box or a dialog, which runs a nested event loop; a socket
// does not announce new data while its own readyRead is still being handled, so a
// reaction run straight from it would hold every later reply in the socket until the box
// closed and then read it glued to the next one. Handed on this way, each read
// notification stays one message, and replies that arrive while a box is open are
// dispatched inside its loop, re-entering the dispatcher as the program expects.
void ServiceLink::ReadServiceReplies() {
    const QByteArray bytes = ClientSocket1->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, text = Gbk::decode(bytes)] { DispatchMessage(text); }, Qt::QueuedConnection);
}

void ServiceLink::DispatchMessage(const QString &text) {
    const QStringList fields = Cmd::SplitReply(text);
    const QString &word = fields.first();
    if (text != QLatin1String("#") && word != QLatin1String("number")) {
        m_ctx.session.Trace(text);
    }
    const auto it = m_reactions.constFind(word);
    if (it == m_reactions.constEnd()) {
        Q_EMIT messageHandled(text);
        return;
    }
    // A copy: a reaction may register further reactions while it runs.
    const QList<Reaction> reactions = it.value();
    for (const Reaction &reaction : reactions) {
        RunGuarded([&] { reaction(fields); });
    }
    Q_EMIT messageHandled(text);
}

void ServiceLink::RunGuarded(const std::function<void()> &step) {
    try {
        step();
    } catch (const Cmd::MalformedReply &e) {
        Popup::Error(nullptr, e.message());
    } catch (const std::exception &e) {
        Popup::Error(nullptr, QString::fromUtf8(e.what()));
    }
}

void ServiceLink::ReadBalanceReplies() {
    const QByteArray bytes = ClientSocket2->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, text = Gbk::decode(bytes)] { DispatchBalanceMessage(text); }, Qt::QueuedConnection);
}

void ServiceLink::DispatchBalanceMessage(const QString &text) {
    const QStringList fields = Cmd::SplitReply(text);
    if (fields.first() == QLatin1String("money")) {
        RunGuarded([&] { MoneyReply(fields); });
    }
    Q_EMIT balanceMessageHandled(text);
}

void ServiceLink::MoneyReply(const QStringList &fields) {
    const QString value = Cmd::Field(fields, 1);
    if (value == QLatin1String("exit")) {
        EndProgram();
        return;
    }
    m_ctx.session.SetBalance(Cmd::ToInt(value));
}

void ServiceLink::AdvertReply(const QStringList &fields) {
    const QString indicator = Cmd::Field(fields, 2);
    if (indicator.isEmpty()) {
        Q_EMIT upToDate();
        return;
    }
    // The service demands an update: hand over to the updater and end.
    if (CloseSplash) {
        CloseSplash();
    }
    const QFileInfo program(ProgramPath);
    const QString folder = QDir::toNativeSeparators(program.absolutePath() + QLatin1Char('/'));
    const QString updater = folder + QStringLiteral("up");
    if (!QProcess::startDetached(updater, {program.fileName()}, folder)) {
        Popup::Error(nullptr, QStringLiteral("无法启动升级程序: ") + updater);
    }
    Q_EMIT closeRequested();
    CloseConnections();
    EndProgram();
}

void ServiceLink::CloseReply(const QStringList &) {
    Q_EMIT closeRequested();
}
