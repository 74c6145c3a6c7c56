#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// The entry name of one line of a directory listing: what follows the eight leading
// fields of a Unix-style line (permissions, links, owner, group, size, month, day,
// time or year), or the fourth field on of a DOS-style line (date, time, size or
// <DIR>). A line with fewer fields yields the empty text.
QString ParseFtpListLine(const QString &line);

// An FTP client over libcurl: one control connection, opened on the first request and
// reused, active data connections, the transfers run one after another on a worker
// thread in the order requested. Every signal is delivered in the thread that owns
// the client. Remote names travel in GBK, as all text of the service does; listings
// and the server's replies are read as GBK. Errors carry the server's reply text when
// the server gave one.
class FtpClient : public QObject {
    Q_OBJECT
public:
    FtpClient(QString host, int port, QString user, QString password, QObject *parent = nullptr);
    ~FtpClient() override;

    // A path that starts with "/" is taken from the server's root ("/pic/region/a.jpg");
    // any other is taken from the folder the session starts in, with no directory change
    // ("filter_bob.txt" lands in the account's login folder).
    void Upload(const QString &localPath, const QString &remotePath);
    void List(const QString &dir);
    void Delete(const QString &remotePath);
    // Whether a request is queued or under way.
    bool Busy() const { return m_pending > 0; }

Q_SIGNALS:
    // Bytes of an upload the server holds, of `total`: `done` reaches `total` only once the
    // server has confirmed the transfer (its final reply), just before uploaded().
    void progress(qint64 done, qint64 total);
    void uploaded(bool ok, QString error);
    void listed(bool ok, QStringList names, QString error);
    void deleted(bool ok, QString error);

private:
    struct Session;
    void Finish() { --m_pending; }

    QThread *m_thread;
    QObject *m_worker; // lives in m_thread: the context the transfers run in
    std::unique_ptr<Session> m_session;
    std::shared_ptr<std::atomic<bool>> m_abort;
    int m_pending = 0;
};
