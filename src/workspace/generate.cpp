/*
 * Generates numbers by appending four digits to each segment line, in ascending order or in a
 * seeded random order. The random order draws from 0..r-2 and swaps into the tail, so every
 * segment's 10000 suffixes come out as one cycle. TrailingMatches filters candidates by a window
 * ending at the 11th character, and HasSegment tests whether a segment already appears in memo
 * text.
 */
#include "workspace/generate.h"

#include "common/gbk.h"
#include "common/text_utils.h"

#include <array>
#include <numeric>
#include <random>

namespace {
// Four suffix digits give 10000 candidates per segment; the same number is the default quantity
// for an empty box.
constexpr int kCandidates = 10000;
} // namespace

bool ParseGenerateQuantity(const QString &text, qint64 *quantity) {
    if (text.isEmpty()) {
        *quantity = kCandidates;
        return true;
    }
    return ParseStrictInt(text, quantity);
}

bool TrailingMatches(QByteArrayView candidate, const QList<QByteArray> &pieces) {
    for (const QByteArray &piece : pieces) {
        // An empty piece compares an empty window, wherever it lies: every candidate
        // matches it, however short.
        if (piece.isEmpty()) {
            return true;
        }
        // Positions 12 - length(P) .. 11 counted from 1, i.e. from index 11 - length(P);
        // a start before the text begins at its first character, and the window ends
        // where the text does.
        const qsizetype start = std::max<qsizetype>(0, 11 - piece.size());
        // For example, candidate "13800001234" with piece "34" gives start 9 and compares "34", a
        // match. With a 10-byte candidate, count drops to 1 and no match is possible.
        if (start > candidate.size()) {
            continue;
        }
        const qsizetype count = std::min(piece.size(), candidate.size() - start);
        if (count == piece.size() && candidate.sliced(start, count) == QByteArrayView(piece)) {
            return true;
        }
    }
    return false;
}

bool HasSegment(const QString &memoText, const QString &segment) {
    qint64 value = 0;
    if (!ParseStrictInt(segment, &value)) {
        return false;
    }
    // A plain substring test: segment "138" is also found inside "11380".
    return memoText.contains(QString::number(value));
}

void GenerateNumbers(const QStringList &lines, const GenerateOptions &options, NumberList &list,
                     const ProgressFn &progress) {
    list.clear();
    if (options.quantity > 0) {
        const qint64 perSegment = std::min<qint64>(options.quantity, kCandidates);
        qint64 segments = 0;
        for (const QString &line : lines) {
            if (!line.isEmpty()) {
                ++segments;
            }
        }
        // For example, 3 non-empty lines with quantity 500 reserve 1500 entries.
        list.reserve(segments * perSegment);
    }
    // The same start value and the same lines always yield the same list.
    std::mt19937_64 random(options.start);
    std::array<quint16, kCandidates> order{};
    QByteArray candidate;
    qint64 done = 0;
    for (const QString &line : lines) {
        ++done;
        if (line.isEmpty()) {
            continue;
        }
        const QByteArray segment = Gbk::encode(line);
        // One buffer is reused. It is resized per segment because segment lengths can differ, and
        // only its four suffix bytes change per candidate.
        candidate.resize(segment.size() + 4);
        std::copy(segment.cbegin(), segment.cend(), candidate.begin());
        char *suffix = candidate.data() + segment.size();
        std::iota(order.begin(), order.end(), quint16(0));

        int r = kCandidates;
        qint64 accepted = 0;
        while (r > 0) {
            int position = kCandidates - r;
            if (options.random) {
                // Uniform over 0 .. r - 2 (0 when one is left), then the taken candidate
                // moves to the end of the untaken range.
                position = r > 1 ? int(std::uniform_int_distribution<int>(0, r - 2)(random)) : 0;
            }
            const int taken = order[position];
            if (options.random) {
                std::swap(order[position], order[r - 1]);
            }
            --r;
            // The draw is taken before this check, so a segment that stops early still uses one
            // more random value. That shifts the order of every later segment.
            if (accepted >= options.quantity) {
                break;
            }
            // For example, taken 407 gives the suffix "0407".
            suffix[0] = char('0' + taken / 1000);
            suffix[1] = char('0' + taken / 100 % 10);
            suffix[2] = char('0' + taken / 10 % 10);
            suffix[3] = char('0' + taken % 10);
            if (options.filterTrailing && !TrailingMatches(candidate, options.trailing)) {
                // A filtered-out candidate does not count toward the quantity, so a segment can
                // yield fewer numbers than asked.
                continue;
            }
            list.append(candidate);
            ++accepted;
        }
        if (progress) {
            progress(done, lines.size());
        }
    }
}
