#pragma once

#include "shell/main_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpSocket;
class QTimer;

// The two connections to the service: the service connection (commands and their
// replies) and the balance channel (the balance poll). It shows nothing itself: the
// session carries the connection state, the balance and the trace of replies, and the
// frame is asked through the signals below. Owns the reply dispatcher: every
// read notification is one message, split at ";" and handed by its first field to the
// reactions registered with On(). Also reacts itself to the replies that belong to the
// connection: the version check ("advert"), "close" and the balance channel's "money".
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
    void ReadServiceReplies();                // ClientSocket1 data: one message per read
    void ReadBalanceReplies();                // ClientSocket2 data: one message per read
    void ReconnectTick();                     // Timer2: reopen what is closed
    void KeepAliveTick();                     // Timer3: "#" on the service connection

    // Hands one message of the service connection to the dispatcher, as a read does.
    void DispatchMessage(const QString &text);
    // The same for the balance channel.
    void DispatchBalanceMessage(const QString &text);

Q_SIGNALS:
    // The version check found nothing to update.
    void upToDate();
    // The service ends the program ("close", or an update it demands): the main window
    // hides and closes.
    void closeRequested();
    // A message has been dispatched: every reaction to it has returned.
    void messageHandled(const QString &text);
    void balanceMessageHandled(const QString &text);

private:
    void ConnectServiceSocket();
    void AdvertReply(const QStringList &fields);
    void CloseReply(const QStringList &fields);
    void MoneyReply(const QStringList &fields);
    void RunGuarded(const std::function<void()> &step);

    MainContext &m_ctx;
    QHash<QString, QList<Reaction>> m_reactions;
    bool m_closed = false;
};
