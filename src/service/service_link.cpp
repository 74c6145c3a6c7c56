#include "service/service_link.h"

#include "common/gbk.h"
#include "service/protocol.h"
#include "service/reply_framing.h"
#include "widgets/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr int kTimerInterval = 10000;
// The longest stretch Pump dispatches before it lets the window handle its events.
constexpr int kPumpSliceMs = 20;
// A trace line shows at most this much of a reply: a sub-account list of megabytes would
// make the memo crawl, and its beginning tells what came.
constexpr qsizetype kTraceLineChars = 4000;

QString TraceLine(const QString &text) {
    const QString shown = Cmd::TraceText(text);
    if (shown.size() <= kTraceLineChars) {
        return shown;
    }
    return shown.left(kTraceLineChars) + QStringLiteral("……(共%1个字符)").arg(shown.size());
}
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
    for (Inbox *inbox : {&m_serviceInbox, &m_balanceInbox}) {
        inbox->quiet = new QTimer(this);
        inbox->quiet->setSingleShot(true);
    }
    m_serviceInbox.quiet->setInterval(QuietMs);
    m_balanceInbox.quiet->setInterval(BalanceQuietMs);
    connect(m_serviceInbox.quiet, &QTimer::timeout, this, &ServiceLink::ServiceQuiet);
    connect(m_balanceInbox.quiet, &QTimer::timeout, this, &ServiceLink::BalanceQuiet);
    m_pumpTimer = new QTimer(this);
    m_pumpTimer->setSingleShot(true);
    m_pumpTimer->setInterval(0);
    connect(m_pumpTimer, &QTimer::timeout, this, &ServiceLink::Pump);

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
    ServiceQuiet(); // what the last connection left is a message of its own
    Send(Cmd::Advert(m_ctx.ProtocolVersion));
    m_ctx.session.SetConnection(Session::Link::Connected);
    if (!Timer3->isActive()) {
        Timer3->start();
    }
}

void ServiceLink::ServiceDisconnected() {
    ServiceQuiet(); // a closed connection says nothing more: what came is the message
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

// Both read handlers only collect: they take every byte at once and (re)start the
// connection's quiet timer; nothing is dispatched from inside readyRead. When the
// connection has been quiet for QuietMs, what arrived is one message: decoded from GBK
// then (never a half character), cut into its replies, and those are dispatched from the
// timer's event. A reaction may open a box or a dialog, which runs a nested event loop:
// replies that arrive meanwhile are collected and dispatched inside it, re-entering the
// dispatcher as the program expects, except replies of the word whose reaction is still
// running (see Handle).
void ServiceLink::ReadServiceReplies() {
    Collect(m_serviceInbox, ClientSocket1);
}

void ServiceLink::ReadBalanceReplies() {
    Collect(m_balanceInbox, ClientSocket2);
}

void ServiceLink::Collect(Inbox &inbox, QTcpSocket *socket) {
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    if (inbox.bytes.size() + bytes.size() > MessageLimit) {
        // No reply is this long: what came is dropped whole, and the connection starts
        // afresh (the reconnect timer opens it again).
        inbox.bytes = QByteArray();
        inbox.quiet->stop();
        m_ctx.session.Trace(QStringLiteral("应答超过%1字节，已丢弃并断开连接").arg(MessageLimit));
        socket->abort();
        return;
    }
    inbox.bytes += bytes;
    const bool keepAlive = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == '#'; });
    if (!keepAlive || !inbox.quiet->isActive()) {
        inbox.quiet->start();
    }
    // A reply followed by the start of another is whole: it goes on at once instead of
    // waiting for a pause, so a service that never pauses holds nothing back. Dispatch
    // still runs from an event of its own, never from inside readyRead.
    if (keepAlive || inbox.bytes.size() > EarlyCutLimit || !bytes.contains(';')) {
        return;
    }
    const bool service = &inbox == &m_serviceInbox;
    const QString complete =
        TakeCompleteReplies(inbox, service ? Cmd::ReplyChannel::Service : Cmd::ReplyChannel::Balance);
    if (complete.isEmpty()) {
        return;
    }
    if (service) {
        for (const QString &reply : Cmd::SplitMessage(complete, Cmd::ReplyChannel::Service)) {
            m_queue.push_back(reply);
        }
        m_pumpTimer->start();
    } else {
        QMetaObject::invokeMethod(
            this, [this, complete] { DispatchBalanceMessage(complete); }, Qt::QueuedConnection);
    }
}

QString ServiceLink::TakeCompleteReplies(Inbox &inbox, Cmd::ReplyChannel channel) {
    const QString text = Gbk::decode(inbox.bytes);
    const QList<qsizetype> cuts = Cmd::ReplyCuts(text, channel);
    if (cuts.isEmpty()) {
        return {};
    }
    const QString complete = text.left(cuts.last());
    const QByteArray taken = Gbk::encode(complete);
    if (!inbox.bytes.startsWith(taken)) {
        return {}; // bytes that are no GBK text: the whole message waits for the pause
    }
    inbox.bytes.remove(0, taken.size());
    return complete;
}

QString ServiceLink::TakeMessage(Inbox &inbox) {
    inbox.quiet->stop();
    QByteArray bytes;
    bytes.swap(inbox.bytes);
    m_bigMessage = m_bigMessage || bytes.size() > 1024 * 1024;
    return bytes.isEmpty() ? QString() : Gbk::decode(bytes);
}

void ServiceLink::ServiceQuiet() {
    const QString text = TakeMessage(m_serviceInbox);
    if (!text.isEmpty()) {
        DispatchMessage(text);
    }
}

void ServiceLink::BalanceQuiet() {
    const QString text = TakeMessage(m_balanceInbox);
    if (!text.isEmpty()) {
        DispatchBalanceMessage(text);
    }
}

void ServiceLink::EndMessages() {
    ServiceQuiet();
    BalanceQuiet();
}

void ServiceLink::DispatchMessage(const QString &text) {
    for (const QString &reply : Cmd::SplitMessage(text, Cmd::ReplyChannel::Service)) {
        m_queue.push_back(reply);
    }
    Pump();
}

void ServiceLink::Pump() {
    QElapsedTimer slice;
    slice.start();
    m_ctx.session.HoldTrace(); // the slice's trace lines reach the memo together
    while (!m_queue.empty()) {
        if (slice.elapsed() >= kPumpSliceMs) {
            m_pumpTimer->start();
            break;
        }
        const QString text = std::move(m_queue.front());
        m_queue.pop_front();
        Handle(text);
    }
    m_ctx.session.ReleaseTrace();
    if (!m_queue.empty()) {
        return;
    }
    if (m_bigMessage && m_handling.isEmpty()) {
        m_bigMessage = false;
#ifdef __GLIBC__
        ::malloc_trim(0); // the pieces of a long message leave the heap fragmented
#endif
    }
}

// One reply. While a reaction of its word is still running (it opened a box, a dialog or
// waits), the reply waits for it: a box never opens over a box of the same reaction, and
// the service cannot stack them without end. A reply identical to the running one or to
// one already waiting is coalesced (except a top-up answer: each one is a charge); beyond WaitLimit waiting ones the rest is dropped,
// with a trace line. "close" and "advert" act at once from inside any box, and "filename"
// is judged by its own reaction (which refuses a second one), so these never wait.
void ServiceLink::Handle(const QString &text) {
    if (Cmd::IsKeepAliveRun(text)) {
        Q_EMIT messageHandled(text); // keep-alive answers: no trace, no effect
        return;
    }
    const QStringList fields = Cmd::SplitReply(text);
    const QString word = fields.first();
    if (word != QLatin1String("number")) {
        m_ctx.session.Trace(TraceLine(text));
    }
    const auto it = m_reactions.constFind(word);
    if (it == m_reactions.constEnd()) {
        Q_EMIT messageHandled(text);
        return;
    }
    const bool acts =
        word == QLatin1String("close") || word == QLatin1String("advert") || word == QLatin1String("filename");
    if (!acts && m_handling.contains(word)) {
        Wait(word, text);
        return;
    }
    if (!acts) {
        m_handling[word].append(text);
    }
    // A copy: a reaction may register further reactions while it runs.
    const QList<Reaction> reactions = it.value();
    for (const Reaction &reaction : reactions) {
        RunGuarded(word, [&] { reaction(fields); });
    }
    if (!acts) {
        QStringList &running = m_handling[word];
        running.removeLast();
        if (running.isEmpty()) {
            m_handling.remove(word);
            ReleaseWaiting(word);
        }
    }
    Q_EMIT messageHandled(text);
}

void ServiceLink::Wait(const QString &word, const QString &text) {
    QStringList &waiting = m_waiting[word];
    // Each top-up answer stands for a charge of its own, however alike two of them read.
    const bool charges = word == QLatin1String("chargeaccount");
    if (!charges && (waiting.contains(text) || m_handling.value(word).contains(text))) {
        return; // the same reply is already shown or about to be
    }
    if (waiting.size() >= WaitLimit) {
        if (m_dropped[word]++ == 0) {
            m_ctx.session.Trace(QStringLiteral("应答\"%1\"等待处理的已有%2条，其后的被丢弃").arg(word).arg(WaitLimit));
        }
        return;
    }
    waiting.append(text);
}

void ServiceLink::ReleaseWaiting(const QString &word) {
    const int dropped = m_dropped.take(word);
    if (dropped > 0) {
        m_ctx.session.Trace(QStringLiteral("应答\"%1\"共丢弃%2条").arg(word).arg(dropped));
    }
    const QStringList waiting = m_waiting.take(word);
    // They go first, in their order: the dispatch that is under way picks them up next.
    for (auto it = waiting.crbegin(); it != waiting.crend(); ++it) {
        m_queue.push_front(*it);
    }
    if (!m_queue.empty()) {
        m_pumpTimer->start();
    }
}

void ServiceLink::RunGuarded(const QString &word, const std::function<void()> &step) {
    try {
        step();
    } catch (const Cmd::MalformedReply &e) {
        Popup::Error(nullptr, e.message());
    } catch (const std::bad_alloc &) {
        Popup::Error(nullptr, QStringLiteral("内存不足，应答\"%1\"未能处理").arg(word));
    } catch (const std::exception &e) {
        // Our own errors carry Chinese text; a library's English one is not shown.
        const QString what = QString::fromUtf8(e.what());
        const bool own = std::any_of(what.cbegin(), what.cend(), [](QChar c) { return c.unicode() > 0x7f; });
        Popup::Error(nullptr,
                     QStringLiteral("应答\"%1\"未能处理").arg(word) + (own ? QStringLiteral(": ") + what : QString()));
    }
}

// The balance channel carries only "money" answers and none of them opens a box: one
// that is malformed is traced (once per distinct text) and the last good balance stays.
// Of several balances in one message only the last before an "exit" (or the end) is
// shown: each would replace the one before it at once.
void ServiceLink::DispatchBalanceMessage(const QString &text) {
    const QStringList pieces = Cmd::SplitMessage(text, Cmd::ReplyChannel::Balance);
    QStringList pending; // the last good balance not yet shown
    for (const QString &piece : pieces) {
        const QStringList fields = Cmd::SplitReply(piece);
        if (fields.first() != QLatin1String("money")) {
            continue;
        }
        try {
            if (Cmd::Field(fields, 1) == QLatin1String("exit")) {
                if (!pending.isEmpty()) {
                    MoneyReply(std::exchange(pending, {}));
                }
                MoneyReply(fields);
                continue;
            }
            Cmd::Int64Field(fields, 1);
            pending = fields;
        } catch (const Cmd::MalformedReply &e) {
            TraceMalformedBalance(piece, e.message());
        }
    }
    if (!pending.isEmpty()) {
        MoneyReply(pending);
    }
    for (const QString &piece : pieces) {
        Q_EMIT balanceMessageHandled(piece);
    }
}

void ServiceLink::TraceMalformedBalance(const QString &text, const QString &reason) {
    if (m_badBalances.contains(text)) {
        return;
    }
    if (m_badBalances.size() >= 256) {
        m_badBalances.clear();
    }
    m_badBalances.insert(text);
    m_ctx.session.Trace(QStringLiteral("余额应答无效(%1): %2").arg(reason, text));
}

void ServiceLink::MoneyReply(const QStringList &fields) {
    const QString value = Cmd::Field(fields, 1);
    if (value == QLatin1String("exit")) {
        EndProgram();
        return;
    }
    m_ctx.session.SetBalance(Cmd::ToInt64(value));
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
