/*
 * Rewrites each entry of a number list by adding a text at its front or end, stripping one, or
 * cutting entries to a length, with a progress callback that is called at most once every 65536
 * entries. Adding makes entries longer, so AddAffix builds a new list and swaps it in. Deleting
 * and cutting only shorten entries, so they pass a lambda to the list's compactMap, which gets
 * each entry with its index and returns a slice of that entry.
 */
#include "workspace/affix.h"

#include <optional>

namespace {
constexpr qint64 kProgressStride = 1 << 16;

inline void Report(const ProgressFn &progress, qint64 i, qint64 n) {
    // Callers pass the count of entries done, so the last call always reaches i == n; for n =
    // 100000 progress hears 65536 and 100000.
    if (progress && (i % kProgressStride == 0 || i == n)) {
        progress(i, n);
    }
}
} // namespace

void AddAffix(NumberList &list, AffixSide side, QByteArrayView text, const ProgressFn &progress) {
    if (text.isEmpty()) {
        return;
    }
    // Entries grow, so they are copied once into a new list of the right size.
    const qint64 n = list.size();
    NumberList result;
    // The text-byte estimate adds one copy of `text` per entry, so 3 entries and a 2-byte text add
    // 6 bytes.
    result.reserve(n, list.textBytes() + (list.hasText() ? n * text.size() : 0));
    // A reused scratch buffer: clear() keeps its capacity, so the loop does not allocate for every
    // entry.
    std::vector<char> entry;
    for (qint64 i = 0; i < n; ++i) {
        const NumberEntry old = list.at(i);
        entry.clear();
        if (side == AffixSide::Front) {
            entry.insert(entry.end(), text.begin(), text.end());
            entry.insert(entry.end(), old.begin(), old.end());
        } else {
            entry.insert(entry.end(), old.begin(), old.end());
            entry.insert(entry.end(), text.begin(), text.end());
        }
        result.append(QByteArrayView(entry.data(), static_cast<qint64>(entry.size())));
        Report(progress, i + 1, n);
    }
    // After the swap, the old entries sit in `result` and are freed when it goes out of scope.
    list.swap(result);
}

qint64 DeleteAffix(NumberList &list, AffixSide side, QByteArrayView text, const ProgressFn &progress) {
    if (text.isEmpty()) {
        return 0;
    }
    qint64 changed = 0;
    const qint64 n = list.size();
    list.compactMap([&](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
        Report(progress, i + 1, n);
        if (side == AffixSide::Front && entry.startsWith(text)) {
            ++changed;
            // With `text` "13", the entry "139" becomes "9".
            return entry.sliced(text.size());
        }
        if (side == AffixSide::End && entry.endsWith(text)) {
            ++changed;
            return entry.first(entry.size() - text.size());
        }
        return entry;
    });
    return changed;
}

void KeepFirst(NumberList &list, qint64 n, const ProgressFn &progress) {
    const qint64 keep = std::max<qint64>(n, 0);
    const qint64 total = list.size();
    list.compactMap([&](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
        Report(progress, i + 1, total);
        return entry.size() > keep ? entry.first(keep) : entry;
    });
}
