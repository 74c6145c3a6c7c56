#pragma once

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

// The HTTP client of result files: one transfer at a time, the body streamed into a
// temporary file beside the target that replaces the target only when the whole body
// arrived with a success status. An error status (404, 500, ...), a connection that
// breaks off, a body shorter than announced, a stalled or crawling transfer, a redirect
// away from the service's host or a write error is a failed transfer: the target keeps
// whatever it held before.
//
// The result comes from the host it was asked of: a redirect is followed only to the same
// scheme, host and port. The body passes through a read buffer of ReadBufferBytes on its
// way to the disk, so a result of several gigabytes takes no more memory than a small one.
//
// Transfers are asynchronous: Fetch() returns at once and the completion step runs from
// the event loop when the transfer has ended, so no reaction waits inside a loop of its
// own while the service's replies keep arriving.
class ResultDownload : public QObject {
    Q_OBJECT
public:
    // Called once per started transfer: an empty error means the file is complete.
    using Completion = std::function<void(const QString &error)>;

    // The most body bytes held in memory between the socket and the file.
    static constexpr qint64 ReadBufferBytes = qint64(4) << 20;

    explicit ResultDownload(QObject *parent = nullptr);
    ~ResultDownload() override;

    // Starts fetching `url` into `localPath`; `done` runs when it has ended. False with
    // `*error` set (and `done` never called) when the transfer cannot start: another one
    // is running, or the target cannot be written.
    bool Fetch(const QUrl &url, const QString &localPath, Completion done, QString *error);
    bool Busy() const { return m_reply != nullptr; }
    // A transfer that receives nothing for this long fails.
    void SetStallTimeout(int ms) { m_stallMs = ms; }
    // A transfer that receives fewer than `bytesPerSecond` on average over `windowMs` fails
    // as a stalled one does (a server dripping a byte now and then never stalls outright).
    void SetSpeedFloor(qint64 bytesPerSecond, int windowMs);
    // For the completion of a successful transfer: the server gave no length and the body
    // ends inside a line (its last byte is neither CR nor LF), so the connection may have
    // been cut mid-number. The file is kept; the caller tells the user.
    bool MayBeIncomplete() const { return m_mayBeIncomplete; }

Q_SIGNALS:
    // Bytes of the body received so far and the total the server announced.
    void progress(qint64 received, qint64 total);

private:
    void ReadChunk();
    void Finish();
    void Redirected(const QUrl &target);
    void CheckSpeed();
    // Ends the running transfer as failed with `reason`.
    void Refuse(const QString &reason);

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    Completion m_done;
    qint64 m_written = 0;
    bool m_writeFailed = false;
    bool m_mayBeIncomplete = false;
    char m_lastByte = 0;
    QString m_refusal; // why the transfer was ended on purpose
    QUrl m_origin;     // the address asked for: redirects stay on its scheme, host and port
    int m_stallMs = 30000;

    // Speed floor: samples of (milliseconds since the start, bytes written) over the window.
    qint64 m_floorBytesPerSecond = 1024;
    int m_floorWindowMs = 30000;
    QTimer m_speedCheck;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;
};
