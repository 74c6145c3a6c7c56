/*
 * Implements the FTP client on libcurl's easy interface, plus the listing-line parser. Each public
 * request bumps the pending count and builds its URL in the caller's thread. It then queues a
 * lambda on a worker object that lives in a dedicated thread. That lambda reuses the one Session
 * handle, resetting its options but keeping the connection, and runs the transfer blocking. The
 * result is queued back to the client's thread, where Finish lowers the count before the signal
 * goes out. Session gathers the server's reply lines so failures can carry the server's own error
 * text. A shared abort flag, set by the destructor, lets the progress callback stop a transfer
 * under way.
 */
#include "common/ftp_client.h"

#include "common/gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <curl/curl.h>

#include <cctype>
#include <functional>
#include <mutex>

// Worked examples: "12-31-21  10:00AM  <DIR>  pics" matches the DOS date, so three fields are
// skipped, giving "pics". "-rw-r--r-- 1 u g 10 Jan 1 12:00 a b.txt" skips eight fields, giving "a
// b.txt" with its inner space kept.
QString ParseFtpListLine(const QString &line) {
    // Walks over `count` whitespace-separated fields and the blanks after them.
    auto skipFields = [&line](int count) -> qsizetype {
        qsizetype pos = 0;
        const qsizetype n = line.size();
        for (int field = 0; field < count; ++field) {
            while (pos < n && line.at(pos).isSpace()) {
                ++pos;
            }
            if (pos >= n) {
                return -1;
            }
            while (pos < n && !line.at(pos).isSpace()) {
                ++pos;
            }
        }
        while (pos < n && (line.at(pos) == QLatin1Char(' ') || line.at(pos) == QLatin1Char('\t'))) {
            ++pos;
        }
        // A line whose fields end exactly at its end, such as a bare eight-field Unix line, yields
        // -1 and so the empty name.
        return pos < n ? pos : -1;
    };
    static const QRegularExpression dosDate(QStringLiteral("^\\s*\\d{2}-\\d{2}-\\d{2,4}\\s"));
    const int fields = dosDate.match(line).hasMatch() ? 3 : 8;
    const qsizetype start = skipFields(fields);
    if (start < 0) {
        return {};
    }
    QString name = line.mid(start);
    // List already trims its lines; this strip covers callers that pass raw lines with their line
    // ends.
    while (name.endsWith(QLatin1Char('\r')) || name.endsWith(QLatin1Char('\n'))) {
        name.chop(1);
    }
    return name;
}

// The libcurl side of the client. Only the worker thread touches it while the
// thread runs.
struct FtpClient::Session {
    CURL *curl = nullptr;
    QByteArray base; // "ftp://host:port"
    QByteArray user;
    QByteArray password;
    // Filled by HeaderLine and emptied by Prepare at the start of each request, so Failure sees
    // only the current request's replies.
    QList<QByteArray> replies; // server reply lines of the request under way
    char errorText[CURL_ERROR_SIZE] = {};
    // Shared with FtpClient::m_abort so the destructor can raise it from the owning thread while
    // the worker is inside curl_easy_perform.
    std::shared_ptr<std::atomic<bool>> abort;
    std::function<void(qint64, qint64)> onProgress;
    // Starts at -1 so the first progress call is reported even when zero bytes have gone.
    qint64 lastDone = -1;

    ~Session() {
        if (curl) {
            curl_easy_cleanup(curl);
        }
    }

    // For FTP, libcurl passes each server reply line here. Returning the full size tells libcurl
    // the data was taken; any other value would abort the transfer.
    static size_t HeaderLine(char *data, size_t size, size_t count, void *self) {
        auto *s = static_cast<Session *>(self);
        QByteArray line(data, qsizetype(size * count));
        s->replies.append(line.trimmed());
        return size * count;
    }
    static size_t WriteBody(char *data, size_t size, size_t count, void *sink) {
        static_cast<QByteArray *>(sink)->append(data, qsizetype(size * count));
        return size * count;
    }
    // Returning 0 at end of file tells libcurl the upload is complete. A read error makes it abort
    // the transfer instead.
    static size_t ReadFile(char *data, size_t size, size_t count, void *source) {
        const qint64 got = static_cast<QFile *>(source)->read(data, qint64(size * count));
        return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
    }
    // Any nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which is how the
    // abort flag takes effect. The callback is only reported when the uploaded count has changed,
    // because libcurl calls it often with the same numbers. The download arguments are ignored.
    static int Progress(void *self, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
        auto *s = static_cast<Session *>(self);
        if (s->abort->load()) {
            return 1;
        }
        if (s->onProgress && upNow != s->lastDone) {
            s->lastDone = upNow;
            s->onProgress(qint64(upNow), qint64(upTotal));
        }
        return 0;
    }

    // Clears the per-request options (the connection stays open) and sets the common ones.
    void Prepare(const QByteArray &url) {
        // curl_easy_reset clears options but keeps the handle's open connections, so the control
        // connection is reused across requests.
        if (!curl) {
            curl = curl_easy_init();
        } else {
            curl_easy_reset(curl);
        }
        replies.clear();
        // Cleared so a failure reported by Failure never shows the text of an earlier request.
        errorText[0] = 0;
        // Dropped so a List or Delete never calls the callback a previous Upload installed.
        onProgress = nullptr;
        lastDone = -1;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // The "-" value selects active mode with libcurl's default address for the data
        // connection.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        // Stops libcurl from using signals for its timeouts, which it needs when run off the main
        // thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Session::HeaderLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        // Progress reporting must be on for the Progress callback to run at all, and with it the
        // abort check.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Session::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, 20000L);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
        // With the next line: a transfer slower than 1 byte per second for 60 seconds is
        // abandoned.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    }

    // The text of a failed request: the server's last error reply when it gave one,
    // else libcurl's description.
    QByteArray Failure(CURLcode rc) const {
        // Scans from the newest reply backwards for a 4xx or 5xx code. For example, with replies
        // "220 ready" and "550 No such file", the result is "550 No such file".
        for (qsizetype i = replies.size() - 1; i >= 0; --i) {
            const QByteArray &line = replies.at(i);
            if (line.size() >= 3 && (line.at(0) == '4' || line.at(0) == '5') && std::isdigit(line.at(1)) &&
                std::isdigit(line.at(2))) {
                return line;
            }
        }
        return errorText[0] ? QByteArray(errorText) : QByteArray(curl_easy_strerror(rc));
    }
};

namespace {

// curl_global_init must run once per process before any handle is made; call_once ensures this
// even if clients are built from several threads.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The URL path of a remote path, in GBK, each byte that could end or bend the address
// percent-encoded. "/pic/region" -> "/%2Fpic/region": libcurl changes to the server's
// root first. "filter_bob.txt" -> "/filter_bob.txt": libcurl stays in the login folder.
QByteArray UrlPath(const QString &path) {
    QByteArray bytes = Gbk::encode(path);
    if (!bytes.startsWith('/')) {
        // The "/" argument keeps slashes literal so each folder stays a separate path segment. For
        // example, "a b.txt" becomes "/a%20b.txt".
        return '/' + bytes.toPercentEncoding("/");
    }
    // All leading slashes are stripped so "//pic" still gives "/%2Fpic" rather than an empty
    // segment after the root marker.
    while (bytes.startsWith('/')) {
        bytes.remove(0, 1);
    }
    return "/%2F" + bytes.toPercentEncoding("/");
}

} // namespace

// The worker object is moved to the new thread so that lambdas invoked on it run there.
// Credentials and host are sent as UTF-8, while paths go through UrlPath as GBK.
FtpClient::FtpClient(QString host, int port, QString user, QString password, QObject *parent)
    : QObject(parent), m_thread(new QThread), m_worker(new QObject), m_session(std::make_unique<Session>()),
      m_abort(std::make_shared<std::atomic<bool>>(false)) {
    InitCurlOnce();
    m_session->base = "ftp://" + host.toUtf8() + ":" + QByteArray::number(port);
    m_session->user = user.toUtf8();
    m_session->password = password.toUtf8();
    m_session->abort = m_abort;
    m_thread->setObjectName(QStringLiteral("ftp"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

// Raising abort first lets a running transfer stop at its next progress callback, so wait() need
// not sit out the whole transfer. The worker and thread are deleted only after the thread has
// stopped. m_session, destroyed after this body, is then no longer in use.
FtpClient::~FtpClient() {
    m_abort->store(true);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void FtpClient::Upload(const QString &localPath, const QString &remotePath) {
    // Incremented here and lowered by Finish in the same owning thread through a queued call, so
    // Busy() reads it without a lock.
    ++m_pending;
    const QByteArray url = m_session->base + UrlPath(remotePath);
    Session *s = m_session.get();
    QMetaObject::invokeMethod(m_worker, [this, s, url, localPath] {
        QFile file(localPath);
        CURLcode rc = CURLE_READ_ERROR;
        QByteArray failure;
        // An unopenable file never reaches libcurl. Its message is encoded to GBK so the common
        // exit path can decode it like a server reply.
        if (!file.open(QIODevice::ReadOnly)) {
            failure =
                Gbk::encode(QStringLiteral("Cannot open ") + localPath + QStringLiteral(": ") + file.errorString());
        } else {
            s->Prepare(url);
            // libcurl counts the bytes handed to the socket, which the server may take long
            // after; only its final reply (226) says the file is complete. Until then the
            // progress stops one byte short of the whole.
            const qint64 size = file.size();
            // Runs on the worker thread, so each value is queued to the client's thread. For
            // example, with size 1000 and libcurl reporting 1000 bytes sent, 999 is emitted until
            // the server's final reply. An empty file emits nothing here.
            s->onProgress = [this, size](qint64 done, qint64) {
                if (size > 0) {
                    done = qMin(done, size - 1);
                    QMetaObject::invokeMethod(
                        this, [this, done, size] { Q_EMIT progress(done, size); }, Qt::QueuedConnection);
                }
            };
            curl_easy_setopt(s->curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(s->curl, CURLOPT_READFUNCTION, &Session::ReadFile);
            curl_easy_setopt(s->curl, CURLOPT_READDATA, &file);
            // Tells libcurl the total, which it passes to Progress as upTotal.
            curl_easy_setopt(s->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
            rc = curl_easy_perform(s->curl);
            if (rc != CURLE_OK) {
                failure = s->Failure(rc);
            } else {
                // The server confirmed the transfer: now the whole file is across.
                QMetaObject::invokeMethod(
                    this, [this, size = file.size()] { Q_EMIT progress(size, size); }, Qt::QueuedConnection);
            }
        }
        // Finish runs before the signal, so a slot that checks Busy() or starts a new request sees
        // the finished one already counted off.
        QMetaObject::invokeMethod(
            this,
            [this, ok = failure.isEmpty(), failure] {
                Finish();
                Q_EMIT uploaded(ok, Gbk::decode(failure));
            },
            Qt::QueuedConnection);
    });
}

void FtpClient::List(const QString &dir) {
    ++m_pending;
    QByteArray path = UrlPath(dir);
    // The trailing slash makes libcurl treat the URL as a directory and fetch its listing. For
    // example, List("") gives "/", the login folder, and List("/pic") gives "/%2Fpic/".
    if (!path.endsWith('/')) {
        path += '/';
    }
    const QByteArray url = m_session->base + path;
    Session *s = m_session.get();
    QMetaObject::invokeMethod(m_worker, [this, s, url] {
        QByteArray body;
        s->Prepare(url);
        curl_easy_setopt(s->curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(s->curl, CURLOPT_WRITEFUNCTION, &Session::WriteBody);
        curl_easy_setopt(s->curl, CURLOPT_WRITEDATA, &body);
        const CURLcode rc = curl_easy_perform(s->curl);
        const QByteArray failure = rc == CURLE_OK ? QByteArray() : s->Failure(rc);
        QMetaObject::invokeMethod(
            this,
            [this, rc, body, failure] {
                QStringList names;
                if (rc == CURLE_OK) {
                    // Lines are split on '\n', and trimming removes a '\r' end. Blank lines are
                    // skipped, while a line ParseFtpListLine cannot read adds an empty name.
                    for (const QByteArray &raw : body.split('\n')) {
                        const QByteArray line = raw.trimmed();
                        if (!line.isEmpty()) {
                            names << ParseFtpListLine(Gbk::decode(line));
                        }
                    }
                }
                Finish();
                Q_EMIT listed(rc == CURLE_OK, names, Gbk::decode(failure));
            },
            Qt::QueuedConnection);
    });
}

void FtpClient::Delete(const QString &remotePath) {
    ++m_pending;
    // For example, "/pic/a.jpg" gives dir "/pic" and name "a.jpg". "a.jpg" has no slash, so dir is
    // empty and the name is the whole path.
    const qsizetype cut = remotePath.lastIndexOf(QLatin1Char('/'));
    const QString dir = cut < 0 ? QString() : remotePath.left(cut);
    const QByteArray name = Gbk::encode(remotePath.mid(cut + 1));
    QByteArray path = UrlPath(dir);
    if (!path.endsWith('/')) {
        path += '/';
    }
    const QByteArray url = m_session->base + path;
    // The name goes into a raw FTP command, so it is sent as GBK bytes without percent-encoding.
    const QByteArray command = "DELE " + name;
    Session *s = m_session.get();
    QMetaObject::invokeMethod(m_worker, [this, s, url, command] {
        s->Prepare(url);
        curl_slist *after = curl_slist_append(nullptr, command.constData());
        // With no body to fetch, the request only logs in and changes to the folder, then sends
        // DELE after that step. A refused DELE fails curl_easy_perform, and the server's reply
        // lands in replies for Failure.
        curl_easy_setopt(s->curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(s->curl, CURLOPT_POSTQUOTE, after);
        const CURLcode rc = curl_easy_perform(s->curl);
        const QByteArray failure = rc == CURLE_OK ? QByteArray() : s->Failure(rc);
        // The option is cleared before the list is freed so the handle never points at the freed
        // list.
        curl_easy_setopt(s->curl, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(after);
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                Finish();
                Q_EMIT deleted(failure.isEmpty(), Gbk::decode(failure));
            },
            Qt::QueuedConnection);
    });
}
