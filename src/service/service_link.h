#pragma once

#include "service/reply_framing.h"
#include "shell/main_context.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QTcpSocket;
class QTimer;

// The two connections to the service: the service connection (commands and their
// replies) and the balance channel (the balance poll). It shows nothing itself: the
// session carries the connection state, the balance and the trace of replies, and the
// frame is asked through the signals below. Owns the reply dispatcher: the bytes of a
// connection are one message once the connection has been quiet for QuietMs; the message
// is cut into its replies (Cmd::ReplyCuts; a reply that the start of the next one has
// closed goes on without waiting for the pause), each split at ";" and handed by its first
// field to the reactions registered with On(). Also reacts itself to the replies that
// belong to the connection: the version check ("advert"), "close" and the balance
// channel's "money".
//
// Bounds a hostile service cannot push past: a message longer than MessageLimit is
// dropped and the connection reset; while a reaction of a reply word is running (inside
// a box or dialog) further replies of that word wait, identical ones are coalesced and at
// most WaitLimit wait; a malformed balance answer is traced, never shown in a box.
class ServiceLink : public QObject {
    Q_OBJECT
public:
    using Reaction = std::function<void(const QStringList &fields)>;

    explicit ServiceLink(MainContext &ctx, QObject *parent = nullptr);
    ~ServiceLink() override;

    // First connection attempt and the reconnect timer.
    void Start();
    // Writes `command` (GBK) on the service connection in one write; dropped when the
    // connection is not established.
    void Send(const QString &command);
    // The same on the balance channel.
    void SendBalance(const QString &command);
    // Opens the balance channel unless it is open or opening (the login does this).
    void OpenBalanceChannel();
    // Registers a reaction for replies whose field 0 is `word` (exact case). Several
    // reactions for one word run in the order they were registered.
    void On(const QString &word, Reaction reaction);
    bool IsConnected() const;

    // The clock tick's balance poll (and the balance refresh icon): "money," on the
    // balance channel when it is open.
    void PollBalance();
    // First close step of the main window: both connections closed, no more reconnects.
    void CloseConnections();

    // Drive the reconnect and keep-alive from these timers (the main window's Timer2 and
    // Timer3) instead of the link's own ones.
    void UseTimers(QTimer *reconnect, QTimer *keepAlive);

    QTcpSocket *ClientSocket1; // service connection
    QTcpSocket *ClientSocket2; // balance channel
    QTimer *Timer2;            // reconnect, 10 s
    QTimer *Timer3;            // keep-alive "#", 10 s

    // Ends the program at once (default: process exit without further steps). Tests
    // replace it to observe the end.
    std::function<void()> EndProgram;
    // Stops, hides and closes the splash window, when there is one.
    std::function<void()> CloseSplash;
    // The program whose folder holds the updater "up" and whose file name is the
    // updater's argument (default: this program).
    QString ProgramPath;

    // Handlers of the connections and their timers.
    void ServiceConnected();                  // ClientSocket1 connected: "advert," and keep-alives
    void ServiceDisconnected();               // ClientSocket1 closed: status line, reconnect later
    void ServiceSocketError(int socketError); // ClientSocket1 failed: status line, reconnect later
    void ReadServiceReplies();                // ClientSocket1 data: collected until quiet
    void ReadBalanceReplies();                // ClientSocket2 data: collected until quiet
    void ReconnectTick();                     // Timer2: reopen what is closed
    void KeepAliveTick();                     // Timer3: "#" on the service connection

    // Hands one message of the service connection to the dispatcher, as a quiet
    // connection does: cut into replies, each dispatched (or left waiting) in order.
    void DispatchMessage(const QString &text);
    // The same for the balance channel.
    void DispatchBalanceMessage(const QString &text);
    // Ends the messages being collected on both connections now, as if both had gone
    // quiet (a harness that drives the sockets itself uses it).
    void EndMessages();

    // A connection quiet this long ends a message: within the tenth of a second that
    // still feels instant, and twice the 50 ms a slow line was seen to pause inside one
    // reply. Keep-alive answers ("#" alone in a read) do not count as talk: a flood of
    // them cannot hold a message back.
    static constexpr int QuietMs = 100;
    // The same on the balance channel: its answers are a few bytes each, polled every
    // 500 ms, and must not run into each other when the poll is quicker.
    static constexpr int BalanceQuietMs = 30;
    // Up to this many collected bytes, every read is searched for replies that a later
    // one has closed (longer collections are single long replies, such as a list).
    static constexpr qsizetype EarlyCutLimit = 64 * 1024;
    // The longest message taken (a sub-account list of a large agent is a few MB).
    static constexpr qsizetype MessageLimit = qsizetype(16) * 1024 * 1024;
    // Replies of one word that may wait while a reaction of that word is running.
    static constexpr int WaitLimit = 4;

Q_SIGNALS:
    // The version check found nothing to update.
    void upToDate();
    // The service ends the program ("close", or an update it demands): the main window
    // hides and closes.
    void closeRequested();
    // A reply has been dispatched: every reaction to it has returned. A reply coalesced
    // with one waiting or running, or dropped, is not reported.
    void messageHandled(const QString &text);
    void balanceMessageHandled(const QString &text);

private:
    // Bytes of one connection that are not yet a message.
    struct Inbox {
        QByteArray bytes;
        QTimer *quiet = nullptr;
    };
    void Collect(Inbox &inbox, QTcpSocket *socket);
    QString TakeMessage(Inbox &inbox);
    // The replies at the front of `inbox` that the start of a later one has closed,
    // taken out of it (empty when there are none yet).
    QString TakeCompleteReplies(Inbox &inbox, Cmd::ReplyChannel channel);
    void ServiceQuiet();
    void BalanceQuiet();
    // Dispatches queued replies for a slice of time, then lets the window breathe.
    void Pump();
    void Handle(const QString &text);
    void Wait(const QString &word, const QString &text);
    void ReleaseWaiting(const QString &word);
    void TraceMalformedBalance(const QString &text, const QString &reason);

    void ConnectServiceSocket();
    void AdvertReply(const QStringList &fields);
    void CloseReply(const QStringList &fields);
    void MoneyReply(const QStringList &fields);
    void RunGuarded(const QString &word, const std::function<void()> &step);

    MainContext &m_ctx;
    QHash<QString, QList<Reaction>> m_reactions;
    bool m_closed = false;
    Inbox m_serviceInbox;
    Inbox m_balanceInbox;
    std::deque<QString> m_queue;            // replies not yet dispatched, in order
    QTimer *m_pumpTimer = nullptr;          // resumes Pump after a slice
    QHash<QString, QStringList> m_handling; // per word: replies whose reactions run
    QHash<QString, QStringList> m_waiting;  // per word: replies waiting for them
    QHash<QString, int> m_dropped;          // per word: dropped while waiting was full
    QSet<QString> m_badBalances;            // malformed balance answers already traced
    bool m_bigMessage = false;              // give memory back once the queue is empty
};
