#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// Where one message of a connection holds several replies. The service writes no length
// and no terminator, and a slow line delivers two replies in one message
// ("money;4671762money;4671700") as readily as it cuts a long one into many reads; the
// link therefore collects bytes until the connection has been quiet for a moment and then
// asks this rule where the replies inside that message begin.
//
// The rule cuts only where the boundary is unambiguous:
//
//  1. Service connection. A reply's layout (its number of fields, by reply word and, where
//     the word has variants, by field 1: "ok" / "fail") is known from the reply table. A
//     reply word followed by ";" starts the next reply when it stands right where the
//     reply before it has its last field: the text in front of the word, read as a reply,
//     has exactly that reply's number of fields (or one more that is empty, a reply closed
//     by ";"). "okcnt;1okcnt;2", "chargeaccount;ok;100queryaccount;a*1#b*2",
//     "filename;x.txt;10;5empty;" are each two replies. No reply word is the end of
//     another, so the word in front of a ";" is never in doubt.
//  2. A run of "#" at the start of a reply is that many keep-alive answers (no reply word
//     begins with "#"): "####" is four of them, "#login;..." one and a login reply. The run
//     stays one piece; every character of it is a keep-alive answer.
//  3. A "#" directly after a complete reply whose last field is a number or a fixed word
//     ("okcnt;5#", "zero;ok#", "close;#") begins a run of keep-alive answers. After a
//     field of free text (a message, a name, a list whose records end with "#") it does
//     not: "queryaccount;a*1#" stays one reply.
//  4. Balance channel. It carries only "money" answers: every "money;" after the start of
//     the message begins a new answer.
//
// Anything else (an unknown reply word, a reply with more fields than its layout and no
// reply word where they run over) stays one reply, as the service wrote it. Cutting never
// drops or adds a character: the pieces, joined, are the message.
namespace Cmd {

enum class ReplyChannel { Service, Balance };

// One layout of the service connection's reply table. `variant` is the value of field 1
// that selects the layout (empty: one layout for the word); `kinds` holds one letter per
// field after the word: "k" the variant itself, "i" a decimal integer, "t" free text.
struct ReplyLayout {
    const char *word;
    const char *variant;
    const char *kinds;
};

// The reply table of the service connection ("number" aside: it takes any fields).
std::span<const ReplyLayout> ReplyLayouts();

// Offsets, ascending, at which a new reply begins inside `message` (0 is never listed).
QList<qsizetype> ReplyCuts(QStringView message, ReplyChannel channel);

// The message cut at ReplyCuts: each reply as it arrived (untrimmed).
QStringList SplitMessage(const QString &message, ReplyChannel channel);

// A piece made of "#" only: that many keep-alive answers, no effect and no trace.
bool IsKeepAliveRun(QStringView piece);

} // namespace Cmd
