#include "service/reply_framing.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cstring>

namespace Cmd {
namespace {

constexpr ReplyLayout kLayouts[] = {
    {"login", "ok", "kttittttti"}, // name, password, balance, -, contribution, admin, mobile, e-mail, pending
    {"login", "fail", "kt"},
    {"registry", "ok", "kt"},
    {"registry", "fail", "kt"},
    {"forget", "ok", "k"},
    {"forget", "fail", "kt"},
    {"setparam", "ok", "k"},
    {"queryaccount", "", "t"},
    {"chargeaccount", "ok", "ki"},
    {"createaccount", "ok", "k"},
    {"createaccount", "fail", "kt"},
    {"changepassword", "ok", "k"},
    {"querydetailbegin", "", ""},
    {"querydetail", "", "t"},
    {"querydetailend", "", ""},
    {"zero", "ok", "k"},
    {"query7", "fail", "kt"},
    {"empty", "", "t"},
    {"filename", "", "tii"},
    {"filterfile", "fail", "kt"},
    {"okcnt", "", "i"},
    {"queryfirst", "fail", "kt"},
    {"publish", "ok", "k"},
    {"advert", "", "tt"},
    {"close", "", ""},
};

// Every reply word of the service connection; "number" has no layout of its own (any
// fields), so nothing is ever cut after it, but it may follow a complete reply.
constexpr const char *kWords[] = {
    "login",         "registry",       "forget",           "setparam",    "queryaccount",   "chargeaccount",
    "createaccount", "changepassword", "querydetailbegin", "querydetail", "querydetailend", "zero",
    "query7",        "empty",          "filename",         "filterfile",  "okcnt",          "queryfirst",
    "publish",       "advert",         "number",           "close"};

bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

QStringView TrimEnd(QStringView v) {
    while (!v.isEmpty() && IsBlank(v.back())) {
        v.chop(1);
    }
    return v;
}

QStringView Trim(QStringView v) {
    v = TrimEnd(v);
    while (!v.isEmpty() && IsBlank(v.front())) {
        v = v.mid(1);
    }
    return v;
}

bool Equals(QStringView v, const char *latin1) {
    return v == QLatin1StringView(latin1);
}

// The reply word of the reply that starts at `s`: up to its first ";" or "#", trimmed
// as the whole reply is trimmed before it is cut into fields.
QStringView WordAt(QStringView text, qsizetype s) {
    qsizetype e = s;
    while (e < text.size() && text.at(e) != u';' && text.at(e) != u'#') {
        ++e;
    }
    return Trim(text.mid(s, e - s));
}

// Where a reply word ends right before the ";" at `semi`, starting after `s`; -1 if none.
qsizetype WordStartBefore(QStringView text, qsizetype semi, qsizetype s) {
    for (const char *word : kWords) {
        const auto length = static_cast<qsizetype>(std::strlen(word));
        const qsizetype p = semi - length;
        if (p > s && Equals(text.mid(p, length), word)) {
            return p;
        }
    }
    return -1;
}

// The reply being scanned: where it starts, its word, and its ";" so far.
struct Reply {
    QStringView text;
    qsizetype start = 0;
    QStringView word;
    int semis = 0;        // ";" between start and the scan position
    qsizetype semi1 = -1; // the first two and the last of them
    qsizetype semi2 = -1;
    qsizetype lastSemi = -1;

    // Field 1 and the last field of the reply if it ended at `end` (trailing blanks of
    // the last field are not part of it, as the whole reply is trimmed).
    QStringView Field1(qsizetype end) const {
        const qsizetype stop = semi2 >= 0 ? semi2 : end;
        const QStringView f = text.mid(semi1 + 1, stop - semi1 - 1);
        return semi2 >= 0 ? f : TrimEnd(f);
    }
    QStringView LastField(qsizetype end) const {
        const qsizetype from = lastSemi >= 0 ? lastSemi + 1 : start;
        return TrimEnd(text.mid(from, end - from));
    }

    // The layout this reply has when it ends at `end`, if it is complete there: exactly
    // the layout's fields, or one more that is empty.
    const ReplyLayout *CompleteAt(qsizetype end) const {
        const int fields = semis + 1;
        for (const ReplyLayout &layout : kLayouts) {
            if (!Equals(word, layout.word)) {
                continue;
            }
            if (*layout.variant && (fields < 2 || !Equals(Field1(end), layout.variant))) {
                continue;
            }
            const int count = 1 + static_cast<int>(std::strlen(layout.kinds));
            if (fields == count || (fields == count + 1 && LastField(end).isEmpty())) {
                return &layout;
            }
        }
        return nullptr;
    }

    // True when a "#" at `at` follows a complete reply whose last field is a number or a
    // fixed word (or a reply without fields).
    bool KeepAliveMayFollow(qsizetype at) const {
        const ReplyLayout *layout = CompleteAt(at);
        if (!layout) {
            return false;
        }
        const qsizetype kinds = static_cast<qsizetype>(std::strlen(layout->kinds));
        if (kinds == 0) {
            return true;
        }
        if (semis != kinds) {
            return false; // the extra empty field: what follows it is not the layout's
        }
        switch (layout->kinds[kinds - 1]) {
        case 'k':
            return true; // matched as the variant already
        case 'i':
            return ParseStrictInt(LastField(at).toString(), nullptr);
        default:
            return false;
        }
    }
};

int MostFields(QStringView word) {
    int most = 0;
    for (const ReplyLayout &layout : kLayouts) {
        if (Equals(word, layout.word)) {
            most = std::max(most, 2 + static_cast<int>(std::strlen(layout.kinds)));
        }
    }
    return most;
}

// Where the reply that starts at `s` ends and the next begins; -1 when it runs to the end.
qsizetype NextReply(QStringView text, qsizetype s) {
    Reply reply;
    reply.text = text;
    reply.start = s;
    reply.word = WordAt(text, s);
    const int most = MostFields(reply.word);
    if (most == 0) {
        return -1; // no layout: where it ends is not known
    }
    bool keepAliveTried = false; // only the first "#" of a field can follow a complete reply
    for (qsizetype i = s; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u';') {
            const qsizetype p = WordStartBefore(text, i, s);
            if (p > s && reply.CompleteAt(p)) {
                return p;
            }
            ++reply.semis;
            if (reply.semi1 < 0) {
                reply.semi1 = i;
            } else if (reply.semi2 < 0) {
                reply.semi2 = i;
            }
            reply.lastSemi = i;
            keepAliveTried = false;
            if (reply.semis + 1 > most) {
                return -1; // more fields than any layout: nothing further is cut
            }
        } else if (c == u'#' && !keepAliveTried && i > s) {
            keepAliveTried = true;
            if (reply.KeepAliveMayFollow(i)) {
                return i;
            }
        }
    }
    return -1;
}

} // namespace

QList<qsizetype> ReplyCuts(QStringView message, ReplyChannel channel) {
    QList<qsizetype> cuts;
    const qsizetype n = message.size();
    if (channel == ReplyChannel::Balance) {
        const QLatin1StringView money("money;");
        for (qsizetype at = message.indexOf(money, 1); at > 0; at = message.indexOf(money, at + 1)) {
            cuts.append(at);
        }
        return cuts;
    }
    qsizetype s = 0;
    while (s < n) {
        qsizetype next = -1;
        if (message.at(s) == u'#') {
            next = s;
            while (next < n && message.at(next) == u'#') {
                ++next;
            }
            if (next == n) {
                break;
            }
        } else {
            next = NextReply(message, s);
            if (next < 0) {
                break;
            }
        }
        cuts.append(next);
        s = next;
    }
    return cuts;
}

QStringList SplitMessage(const QString &message, ReplyChannel channel) {
    const QList<qsizetype> cuts = ReplyCuts(message, channel);
    if (cuts.isEmpty()) {
        return {message};
    }
    QStringList pieces;
    pieces.reserve(cuts.size() + 1);
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        pieces.append(message.mid(from, cut - from));
        from = cut;
    }
    pieces.append(message.mid(from));
    return pieces;
}

bool IsKeepAliveRun(QStringView piece) {
    return !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c == u'#'; });
}

std::span<const ReplyLayout> ReplyLayouts() {
    return kLayouts;
}

} // namespace Cmd
