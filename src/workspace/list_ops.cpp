#include "workspace/list_ops.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

namespace {

constexpr qint64 kProgressStride = 1 << 16;

inline void Report(const ProgressFn &progress, qint64 i, qint64 n) {
    if (progress && i % kProgressStride == 0) {
        progress(i, n);
    }
}

// Walks an entry byte by byte, giving ASCII letters in lower case and leaving the
// trail byte of a double-byte character (lead byte 0x81..0xFE) as it is.
struct FoldCursor {
    bool trail = false;
    inline uchar next(uchar c) {
        if (trail) {
            trail = false;
            return c;
        }
        if (c >= 0x81 && c <= 0xFE) {
            trail = true;
            return c;
        }
        return (c >= 'A' && c <= 'Z') ? static_cast<uchar>(c + 32) : c;
    }
};

// Text order of two entries; exact byte order breaks ties so that exact copies meet.
int TextCompare(QByteArrayView a, QByteArrayView b) {
    FoldCursor fa;
    FoldCursor fb;
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uchar ca = fa.next(static_cast<uchar>(a[i]));
        const uchar cb = fb.next(static_cast<uchar>(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int raw = n == 0 ? 0 : std::memcmp(a.data(), b.data(), static_cast<size_t>(n));
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

// An order-keeping 64-bit key for a digit string of at most 15 digits: one nibble per
// position, digit + 1, and 0 past the end (so a shorter entry sorts first).
constexpr qsizetype kMaxPackedDigits = 15;
inline bool PackDigits(QByteArrayView entry, quint64 *key) {
    if (entry.size() > kMaxPackedDigits) {
        return false;
    }
    quint64 k = 0;
    for (qsizetype j = 0; j < entry.size(); ++j) {
        const char c = entry[j];
        if (c < '0' || c > '9') {
            return false;
        }
        k |= static_cast<quint64>(c - '0' + 1) << (4 * (kMaxPackedDigits - 1 - j));
    }
    *key = k;
    return true;
}

// Counts the comparisons of a sort and reports progress every million of them, as a
// share of the n log2 n comparisons a sort of n entries takes, so that a long sort
// still lets the caller yield to the event loop.
class SortProgress {
public:
    SortProgress(const ProgressFn &progress, qint64 n) : m_progress(progress), m_n(n) {
        m_expected = 1;
        for (qint64 k = n; k > 1; k >>= 1) {
            m_expected += n;
        }
    }
    inline void compared() {
        if (m_progress && ++m_calls % (1 << 20) == 0) {
            m_progress(qMin(m_n - 1, m_n * m_calls / m_expected), m_n);
        }
    }

private:
    const ProgressFn &m_progress;
    qint64 m_n;
    qint64 m_expected;
    qint64 m_calls = 0;
};

struct KeyedIndex {
    quint64 key;
    quint32 index;
};

// Sorts digit-only lists by packed keys; returns false (having done nothing) when an
// entry does not fit.
bool SortPackedDigits(NumberList &list, const ProgressFn &progress) {
    const qint64 n = list.size();
    std::vector<KeyedIndex> keyed(static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i) {
        Report(progress, i, n);
        if (!PackDigits(list.at(i), &keyed[static_cast<size_t>(i)].key)) {
            return false;
        }
        keyed[static_cast<size_t>(i)].index = static_cast<quint32>(i);
    }
    SortProgress sorting(progress, n);
    std::sort(keyed.begin(), keyed.end(), [&sorting](const KeyedIndex &a, const KeyedIndex &b) {
        sorting.compared();
        return a.key < b.key;
    });
    std::vector<quint32> order(static_cast<size_t>(n));
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = keyed[i].index;
    }
    std::vector<KeyedIndex>().swap(keyed);
    list.permute(order);
    return true;
}

// A set of entries (compared without letter case) with open addressing over one
// buffer of folded entries: no allocation per entry, fit for millions of lines.
class FoldedSet {
public:
    explicit FoldedSet(const NumberList &lines) {
        std::string scratch;
        size_t capacity = 16;
        while (capacity < static_cast<size_t>(lines.size()) * 2) {
            capacity <<= 1;
        }
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        for (qint64 i = 0; i < lines.size(); ++i) {
            scratch.clear();
            FoldCase(lines.at(i), scratch);
            if (!contains(scratch)) {
                m_folded.append(QByteArrayView(scratch.data(), static_cast<qsizetype>(scratch.size())));
                insertLast(scratch);
            }
        }
    }
    bool contains(std::string_view folded) const {
        const size_t hash = Hash(folded);
        const quint64 tag = Tag(hash);
        for (size_t s = hash & m_mask;; s = (s + 1) & m_mask) {
            const quint64 slot = m_slots[s];
            if (slot == 0) {
                return false;
            }
            if ((slot & kTagMask) != tag) {
                continue; // a different hash: no need to look at the entry
            }
            const QByteArrayView e = m_folded.at(static_cast<qint64>(slot & kIndexMask) - 1);
            if (std::string_view(e.data(), static_cast<size_t>(e.size())) == folded) {
                return true;
            }
        }
    }

private:
    static constexpr quint64 kIndexMask = 0xffffffffu;
    static constexpr quint64 kTagMask = ~kIndexMask;
    static size_t Hash(std::string_view s) { return std::hash<std::string_view>{}(s); }
    static quint64 Tag(size_t hash) { return static_cast<quint64>(hash) & kTagMask; }
    void insertLast(std::string_view folded) {
        const size_t hash = Hash(folded);
        size_t s = hash & m_mask;
        while (m_slots[s] != 0) {
            s = (s + 1) & m_mask;
        }
        m_slots[s] = Tag(hash) | static_cast<quint64>(m_folded.size());
    }

    NumberList m_folded;
    std::vector<quint64> m_slots; // 0 empty, else the hash's upper half | 1 + index into m_folded
    size_t m_mask = 0;
};

void Reverse(const NumberList &forward, NumberList &out) {
    NumberList reversed;
    reversed.reserve(forward.size(), forward.byteSize());
    for (qint64 i = forward.size() - 1; i >= 0; --i) {
        reversed.append(forward.at(i));
    }
    out.swap(reversed);
}

} // namespace

void FoldCase(QByteArrayView entry, std::string &out) {
    FoldCursor fold;
    out.reserve(out.size() + static_cast<size_t>(entry.size()));
    for (const char c : entry) {
        out.push_back(static_cast<char>(fold.next(static_cast<uchar>(c))));
    }
}

bool TextLess(QByteArrayView a, QByteArrayView b) {
    return TextCompare(a, b) < 0;
}

void SortText(NumberList &list, const ProgressFn &progress) {
    const qint64 n = list.size();
    if (n < 2) {
        return;
    }
    if (!SortPackedDigits(list, progress)) {
        std::vector<quint32> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0u);
        SortProgress sorting(progress, n);
        std::sort(order.begin(), order.end(), [&list, &sorting](quint32 a, quint32 b) {
            sorting.compared();
            return TextCompare(list.at(a), list.at(b)) < 0;
        });
        list.permute(order);
    }
    if (progress) {
        progress(n, n);
    }
}

quint32 ShuffleRandom::ClockState() {
    const QTime t = QDateTime::currentDateTimeUtc().time();
    return static_cast<quint32>(((t.hour() * 60 + t.minute()) * 60 + t.second()) * 1000 + t.msec());
}

void ShuffleList(NumberList &list, ShuffleRandom &random, const ProgressFn &progress) {
    const qint64 n = list.size();
    if (n == 0) {
        return;
    }
    std::vector<quint32> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    const quint32 bound = static_cast<quint32>(n - 1);
    for (qint64 i = 0; i < n; ++i) {
        Report(progress, i, n);
        std::swap(order[static_cast<size_t>(i)], order[random.below(bound)]);
    }
    list.permute(order);
    if (progress) {
        progress(n, n);
    }
}

void RemoveDuplicates(NumberList &list, NumberList &removed, const ProgressFn &progress) {
    SortText(list, progress);
    const qint64 n = list.size();
    NumberList dropped;
    // An entry is dropped when it equals the one before it; a dropped entry equals the
    // last one kept, so comparing with the last survivor is the same test.
    std::string last;
    list.compact([&](QByteArrayView entry, qint64 i) {
        Report(progress, i, n);
        if (i > 0 && entry == QByteArrayView(last.data(), static_cast<qsizetype>(last.size()))) {
            dropped.append(entry);
            return false;
        }
        last.assign(entry.data(), static_cast<size_t>(entry.size()));
        return true;
    });
    Reverse(dropped, removed);
    if (progress) {
        progress(n, n);
    }
}

void FilterByPhoneBook(NumberList &list, const NumberList &phoneBook, NumberList &removed, const ProgressFn &progress) {
    const FoldedSet book(phoneBook);
    const qint64 n = list.size();
    NumberList dropped;
    std::string scratch;
    list.compact([&](QByteArrayView entry, qint64 i) {
        Report(progress, i, n);
        scratch.clear();
        FoldCase(entry, scratch);
        if (book.contains(scratch)) {
            dropped.append(entry);
            return false;
        }
        return true;
    });
    Reverse(dropped, removed);
    if (progress) {
        progress(n, n);
    }
}
