#include "retrieval/result_download.h"

#include <QNetworkProxy>
#include <QNetworkReply>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// After a transfer this big, the heap the network thread grew is handed back to the
// system: glibc keeps freed blocks of every thread's arena otherwise.
constexpr qint64 TrimAfterBytes = qint64(64) << 20;

bool SuccessStatus(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

bool SameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(80) == b.port(80);
}

void GiveMemoryBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

ResultDownload::ResultDownload(QObject *parent) : QObject(parent) {
    // Result files come straight from the service host.
    m_manager.setProxy(QNetworkProxy::NoProxy);
    connect(&m_speedCheck, &QTimer::timeout, this, &ResultDownload::CheckSpeed);
    SetSpeedFloor(m_floorBytesPerSecond, m_floorWindowMs);
}

ResultDownload::~ResultDownload() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ResultDownload::SetSpeedFloor(qint64 bytesPerSecond, int windowMs) {
    m_floorBytesPerSecond = bytesPerSecond;
    m_floorWindowMs = std::max(windowMs, 1);
    // Ten looks per window: a transfer is judged on the last window, give or take a tenth.
    m_speedCheck.setInterval(std::max(m_floorWindowMs / 10, 1));
}

bool ResultDownload::Fetch(const QUrl &url, const QString &localPath, Completion done, QString *error) {
    auto fail = [error](const QString &text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (Busy()) {
        return fail(QStringLiteral("正在下载另一个文件,请等待其完成后再下载!"));
    }
    auto file = std::make_unique<QSaveFile>(localPath);
    if (!file->open(QIODevice::WriteOnly)) {
        return fail(file->errorString());
    }
    m_file = std::move(file);
    m_done = std::move(done);
    m_written = 0;
    m_writeFailed = false;
    m_mayBeIncomplete = false;
    m_lastByte = 0;
    m_refusal.clear();
    m_origin = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_stallMs);
    // Every redirect is looked at before it is followed (Redirected).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    m_reply = m_manager.get(request);
    // Without a bound, the reply buffers whatever the network delivers faster than the
    // disk takes it: gigabytes for a big result on a fast link.
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &ResultDownload::ReadChunk);
    connect(m_reply, &QNetworkReply::finished, this, &ResultDownload::Finish);
    connect(m_reply, &QNetworkReply::redirected, this, &ResultDownload::Redirected);
    m_samples.clear();
    m_samples.emplace_back(0, 0);
    m_clock.start();
    m_speedCheck.start();
    return true;
}

void ResultDownload::Refuse(const QString &reason) {
    m_refusal = reason;
    m_reply->abort(); // finishes the reply: Finish runs now
}

void ResultDownload::Redirected(const QUrl &target) {
    // Judged against the address asked for: by now the reply may report the target as its own.
    const QUrl to = m_origin.resolved(target);
    if (!SameOrigin(m_origin, to)) {
        Refuse(QStringLiteral("下载被转向其他服务器(%1),已拒绝").arg(to.toDisplayString()));
        return;
    }
    Q_EMIT m_reply->redirectAllowed();
}

void ResultDownload::CheckSpeed() {
    if (!m_reply) {
        m_speedCheck.stop();
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_samples.emplace_back(now, m_written);
    // Keep the newest sample that is at least a window old, and everything after it.
    while (m_samples.size() > 1 && m_samples[1].first <= now - m_floorWindowMs) {
        m_samples.pop_front();
    }
    const auto &[since, bytesThen] = m_samples.front();
    if (now - since < m_floorWindowMs) {
        return;
    }
    const qint64 received = m_written - bytesThen;
    if (received * 1000 < m_floorBytesPerSecond * m_floorWindowMs) {
        Refuse(QStringLiteral("下载速度过慢(%1毫秒内只收到%2字节)").arg(m_floorWindowMs).arg(received));
    }
}

void ResultDownload::ReadChunk() {
    const QByteArray chunk = m_reply->readAll();
    if (!SuccessStatus(m_reply) || m_writeFailed || chunk.isEmpty()) {
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    m_written += chunk.size();
    m_lastByte = chunk.back();
    // Every arrival counts as progress (the reply's own progress signal is throttled).
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    Q_EMIT progress(m_written, announced.isValid() ? announced.toLongLong() : 0);
}

void ResultDownload::Finish() {
    m_speedCheck.stop();
    QNetworkReply *reply = m_reply;
    if (!m_writeFailed && m_refusal.isEmpty() && reply->bytesAvailable() > 0) {
        ReadChunk();
    }
    QString problem;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_writeFailed) {
        problem = m_file->errorString();
    } else if (!m_refusal.isEmpty()) {
        problem = m_refusal;
    } else if (reply->error() != QNetworkReply::NoError) {
        problem = reply->errorString();
    } else if (!SuccessStatus(reply)) {
        problem = QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (announced.isValid() && announced.toLongLong() != m_written) {
        problem = QStringLiteral("接收的数据不完整(%1/%2字节)").arg(m_written).arg(announced.toLongLong());
    }
    if (problem.isEmpty() && !(m_file->flush() && m_file->commit())) {
        // flush() before commit(): a write the disk refuses can still sit in the buffer, and
        // commit() would then replace the chosen file with a short one and report success.
        problem = m_file->errorString();
    }
    if (!problem.isEmpty()) {
        m_file->cancelWriting();
    } else if (!announced.isValid() && m_written > 0) {
        // Only a length tells a whole body from one whose connection broke off; without it,
        // a last line without its end is the mark of a cut.
        m_mayBeIncomplete = m_lastByte != '\n' && m_lastByte != '\r';
    }
    reply->deleteLater();
    m_reply = nullptr;
    m_file.reset();
    if (m_written >= TrimAfterBytes) {
        GiveMemoryBack();
    }
    // The transfer is over before its completion runs, so the completion may start the next.
    const Completion done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        done(problem);
    }
}
