// The rule that cuts one message of a connection into its replies (Cmd::ReplyCuts).
// Input: byte 0 picks the case. Bit 0 clear: the rest, decoded from GBK, is a message as
// any service might send it; it is cut for both connections, and the pieces must join to
// the message exactly, in order, none empty. Bit 0 set: the rest drives a generator of
// well-formed replies (the layouts of the reply table, bit 1 picks the balance channel);
// their concatenation must be cut back into exactly those replies, so dispatching the
// glued message is dispatching the replies one by one (keep-alive answers that follow one
// another come back as one run, which acts as they do: not at all).

#include "common/gbk.h"
#include "fuzz_support.h"
#include "service/protocol.h"
#include "service/reply_framing.h"

#include <QStringList>

#include <cstring>

namespace {

class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

QString Integer(Bytes &in) {
    QString text = (in.next() & 1) ? QStringLiteral("-") : QString();
    const int digits = 1 + in.next() % 12;
    for (int i = 0; i < digits; ++i) {
        text += QChar(u'0' + in.next() % 10);
    }
    return text;
}

// Free text as fields carry it: any character but ";", reply words included.
QString Text(Bytes &in) {
    static const QStringList pieces{
        "a",    "Z",     "7",     " ",     "\t",    "#",     "*",  "@",    "\"",   "移动", "广州",
        "zero", "okcnt", "money", "login", "close", "query", "ok", "fail", "\r\n", "-",    "2024-1-2 3:04:05",
        "#b*2", "kid"};
    QString text;
    const int count = in.next() % 6;
    for (int i = 0; i < count; ++i) {
        text += pieces.at(in.next() % pieces.size());
    }
    return text;
}

QString Reply(Bytes &in, bool *takesKeepAlive) {
    const std::span<const Cmd::ReplyLayout> layouts = Cmd::ReplyLayouts();
    const Cmd::ReplyLayout &layout = layouts[in.next() % layouts.size()];
    QString reply = QString::fromLatin1(layout.word);
    const size_t kinds = std::strlen(layout.kinds);
    for (size_t i = 0; i < kinds; ++i) {
        reply += QLatin1Char(';');
        switch (layout.kinds[i]) {
        case 'k':
            reply += QString::fromLatin1(layout.variant);
            break;
        case 'i':
            reply += Integer(in);
            break;
        default:
            reply += Text(in);
        }
    }
    if (kinds == 0) {
        reply += QLatin1Char(';'); // a reply without fields is written closed by ";"
    }
    *takesKeepAlive = kinds == 0 || layout.kinds[kinds - 1] != 't';
    return reply;
}

QString Balance(Bytes &in) {
    switch (in.next() % 3) {
    case 0:
        return QStringLiteral("money;exit");
    case 1:
        return QStringLiteral("money;") + Integer(in);
    default:
        return QStringLiteral("money;") + Text(in).remove(QStringLiteral("money"));
    }
}

void CheckJoins(const QString &message, Cmd::ReplyChannel channel) {
    const QList<qsizetype> cuts = Cmd::ReplyCuts(message, channel);
    qsizetype before = 0;
    for (const qsizetype cut : cuts) {
        ND_FUZZ_CHECK(cut > before && cut < message.size());
        before = cut;
    }
    ND_FUZZ_CHECK(Cmd::SplitMessage(message, channel).join(QString()) == message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0];
    if (!(mode & 1)) {
        const QString message = Gbk::decode(FuzzBytes(data + 1, size - 1));
        CheckJoins(message, Cmd::ReplyChannel::Service);
        CheckJoins(message, Cmd::ReplyChannel::Balance);
        return 0;
    }
    const bool balance = mode & 2;
    Bytes in(data + 1, size - 1);
    QStringList parts; // as dispatched one by one; keep-alive answers in a row make one run
    bool takesKeepAlive = true;
    while (!in.done() && parts.size() < 64) {
        if (balance) {
            parts << Balance(in);
            continue;
        }
        if ((in.next() & 3) == 0 && takesKeepAlive) {
            if (!parts.isEmpty() && Cmd::IsKeepAliveRun(parts.last())) {
                parts.last() += QLatin1Char('#');
            } else {
                parts << QStringLiteral("#");
            }
            continue;
        }
        parts << Reply(in, &takesKeepAlive);
    }
    if (parts.isEmpty()) {
        return 0;
    }
    const QString message = parts.join(QString());
    const Cmd::ReplyChannel channel = balance ? Cmd::ReplyChannel::Balance : Cmd::ReplyChannel::Service;
    const QStringList pieces = Cmd::SplitMessage(message, channel);
    ND_FUZZ_CHECK(pieces == parts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        ND_FUZZ_CHECK(Cmd::SplitReply(pieces.at(i)) == Cmd::SplitReply(parts.at(i)));
    }
    CheckJoins(message, channel);
    return 0;
}
