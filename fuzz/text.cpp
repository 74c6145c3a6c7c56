// Reply and list-field text: SplitText, TrimControl, ParseStrictInt and the reply readers
// of the protocol (SplitReply, delimited text, sub-account records, detail records).
// Input: first byte picks the separator, the rest is GBK text as it comes off the wire.

#include "common/gbk.h"
#include "common/text_utils.h"
#include "fuzz_support.h"
#include "service/protocol.h"

#include <QRegularExpression>

namespace {

bool IsStrictDecimal(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const QString separators[] = {QStringLiteral(";"), QStringLiteral("#"), QStringLiteral("*"),
                                         QStringLiteral("@"), QStringLiteral(","), QStringLiteral(";;"),
                                         QStringLiteral("号"), QStringLiteral("\r\n")};
    const QString &separator = separators[data[0] % std::size(separators)];
    const QString text = Gbk::decode(FuzzBytes(data + 1, size - 1));

    // Trimming removes exactly the codes up to 32 at both ends.
    const QString trimmed = TrimControl(text);
    ND_FUZZ_CHECK(text.contains(trimmed));
    ND_FUZZ_CHECK(trimmed.isEmpty() || (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32));

    // The pieces put back together give the trimmed text; none holds the separator.
    const QStringList pieces = SplitText(text, separator);
    ND_FUZZ_CHECK(!pieces.isEmpty());
    ND_FUZZ_CHECK(pieces.join(separator) == trimmed);
    for (const QString &piece : pieces) {
        ND_FUZZ_CHECK(!piece.contains(separator));
    }
    ND_FUZZ_CHECK(Cmd::SplitReply(text) == SplitText(text, QStringLiteral(";")));

    // Strict integers: optional sign and decimal digits, nothing else.
    qint64 value = 0;
    if (ParseStrictInt(text, &value)) {
        ND_FUZZ_CHECK(IsStrictDecimal(text));
    }
    for (const QString &piece : pieces) {
        try {
            const qint32 v = Cmd::ToInt(piece);
            ND_FUZZ_CHECK(IsStrictDecimal(piece));
            ND_FUZZ_CHECK(piece.toLongLong() == v);
        } catch (const Cmd::MalformedReply &) {
        }
    }

    // Delimited text: items never hold the delimiter unless quoted, and records parse.
    const QChar delimiter = separator.front();
    const QStringList items = Cmd::SplitDelimited(text, delimiter);
    if (!text.contains(QLatin1Char('"'))) {
        for (const QString &item : items) {
            ND_FUZZ_CHECK(!item.contains(delimiter));
        }
    }
    // Records without a quote: no name or balance holds a separator of either level.
    for (const Cmd::SubAccount &account : Cmd::ParseSubAccounts(text)) {
        if (!text.contains(QLatin1Char('"'))) {
            ND_FUZZ_CHECK(!account.name.contains(QLatin1Char('#')) && !account.name.contains(QLatin1Char('*')));
            ND_FUZZ_CHECK(!account.balance.contains(QLatin1Char('#')) && !account.balance.contains(QLatin1Char('*')));
        }
    }
    try {
        ND_FUZZ_CHECK(Cmd::SplitDetailRecord(text).size() == 6);
    } catch (const Cmd::MalformedReply &) {
    }
    const Cmd::EmailParts email = Cmd::SplitEmail(text);
    ND_FUZZ_CHECK(email.local.size() + email.domain.size() + (text.contains(QLatin1Char('@')) ? 1 : 0) == text.size());
    return 0;
}
