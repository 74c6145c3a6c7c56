#include "workspace/list_ops.h"

#include <QDateTime>

#include <algorithm>
#include <array>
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

// Writes the digits of a packed key to `out` (room for 15); returns their count.
inline qsizetype UnpackDigits(quint64 key, char *out) {
    qsizetype n = 0;
    for (; n < kMaxPackedDigits; ++n) {
        const unsigned nibble = static_cast<unsigned>(key >> (4 * (kMaxPackedDigits - 1 - n))) & 0xF;
        if (nibble == 0) {
            break;
        }
        out[n] = static_cast<char>('0' + nibble - 1);
    }
    return n;
}

// Least-significant-digit radix sort of 64-bit keys, a byte per pass; a pass whose
// byte is the same in every key is skipped (most are, for keys of phone numbers).
// `pass` is called after every pass that moved the keys.
void RadixSort(std::vector<quint64> &keys, const std::function<void()> &pass) {
    const size_t n = keys.size();
    std::vector<std::array<size_t, 256>> counts(8);
    for (auto &c : counts) {
        c.fill(0);
    }
    for (const quint64 k : keys) {
        for (int b = 0; b < 8; ++b) {
            ++counts[static_cast<size_t>(b)][(k >> (8 * b)) & 0xFF];
        }
    }
    std::vector<quint64> scratch;
    for (int b = 0; b < 8; ++b) {
        std::array<size_t, 256> &c = counts[static_cast<size_t>(b)];
        if (std::find(c.begin(), c.end(), n) != c.end()) {
            continue;
        }
        if (scratch.empty()) {
            scratch.resize(n);
        }
        size_t sum = 0;
        for (size_t &v : c) {
            const size_t here = v;
            v = sum;
            sum += here;
        }
        for (const quint64 k : keys) {
            scratch[c[(k >> (8 * b)) & 0xFF]++] = k;
        }
        keys.swap(scratch);
        pass();
    }
}

// A set of packed digit keys with open addressing: one probe of a flat table per
// lookup, no allocation per entry.
class PackedSet {
public:
    explicit PackedSet(const std::vector<quint64> &keys) {
        size_t capacity = 16;
        while (capacity < keys.size() * 2) {
            capacity <<= 1;
        }
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1) {
            --m_shift;
        }
        m_slots.assign(capacity, kEmpty);
        m_mask = capacity - 1;
        // A bit per 1/16 key in front of the table: most looked-up numbers are not in
        // the book, and the small bit array answers them without touching the table.
        size_t bits = 1 << 16;
        while (bits < keys.size() * 16) {
            bits <<= 1;
        }
        m_bits.assign(bits / 64, 0);
        m_bitMask = bits - 1;
        for (const quint64 k : keys) {
            const size_t b = bitOf(k);
            m_bits[b / 64] |= quint64(1) << (b % 64);
        }
        for (const quint64 k : keys) {
            size_t s = slotOf(k);
            while (m_slots[s] != kEmpty && m_slots[s] != k) {
                s = (s + 1) & m_mask;
            }
            m_slots[s] = k;
        }
    }
    bool contains(quint64 k) const {
        const size_t b = bitOf(k);
        if ((m_bits[b / 64] & (quint64(1) << (b % 64))) == 0) {
            return false;
        }
        for (size_t s = slotOf(k);; s = (s + 1) & m_mask) {
            if (m_slots[s] == k) {
                return true;
            }
            if (m_slots[s] == kEmpty) {
                return false;
            }
        }
    }

private:
    // Packed keys use nibbles 0..10 only, so all ones is never a key.
    static constexpr quint64 kEmpty = ~quint64(0);
    size_t slotOf(quint64 k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> m_shift); }
    size_t bitOf(quint64 k) const { return static_cast<size_t>((k * 0xC2B2AE3D27D4EB4Full) >> 32) & m_bitMask; }
    std::vector<quint64> m_slots;
    size_t m_mask = 0;
    int m_shift = 60;
    std::vector<quint64> m_bits;
    size_t m_bitMask = 0;
};

// Stands for "not a packed entry" in SortedStream; packed keys never have all bits set.
constexpr quint64 kNoKey = ~quint64(0);

// Empties `list` and hands its entries to `sink(entry, key)` in text order. Entries of
// at most 15 digits (nearly all of a number list) become order-keeping 64-bit keys;
// equal keys are equal entries, so they are radix-sorted as keys and rebuilt from
// them. The rest (blank, padded or lettered lines) is sorted by comparison and merged
// in, with key kNoKey. `list` has room for all entries again when the sink runs.
template <typename Sink> void SortedStream(NumberList &list, const ProgressFn &progress, Sink sink) {
    const qint64 n = list.size();
    std::vector<quint64> keys;
    keys.reserve(static_cast<size_t>(n));
    NumberList others;
    for (qint64 i = 0; i < n; ++i) {
        Report(progress, i / 2, n); // the first half of the work: packing, then rebuilding
        const QByteArrayView entry = list.at(i);
        quint64 key = 0;
        if (PackDigits(entry, &key)) {
            keys.push_back(key);
        } else {
            others.append(entry);
        }
    }
    const qint64 bytes = list.byteSize();
    list.clear(); // everything is in `keys` and `others` now
    RadixSort(keys, [&] {
        if (progress) {
            progress(n / 2, n); // a pass takes some 50 ms on ten million keys: let the window breathe
        }
    });
    std::vector<quint32> order(static_cast<size_t>(others.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&others](quint32 a, quint32 b) { return TextCompare(others.at(a), others.at(b)) < 0; });

    list.reserve(n, bytes);
    char digits[kMaxPackedDigits];
    size_t next = 0; // next of `order` to place
    qint64 placed = 0;
    for (const quint64 key : keys) {
        Report(progress, n / 2 + placed++ / 2, n);
        const QByteArrayView entry(digits, UnpackDigits(key, digits));
        while (next < order.size() && TextCompare(others.at(order[next]), entry) < 0) {
            sink(others.at(order[next++]), kNoKey);
        }
        sink(entry, key);
    }
    for (; next < order.size(); ++next) {
        sink(others.at(order[next]), kNoKey);
    }
    if (progress) {
        progress(n, n);
    }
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
    if (list.size() < 2) {
        return;
    }
    SortedStream(list, progress, [&list](QByteArrayView entry, quint64) { list.append(entry); });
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
        Report(progress, i / 2, n); // the first half of the work: the exchanges, then the rebuild
        std::swap(order[static_cast<size_t>(i)], order[random.below(bound)]);
    }
    // The entries in their new order; gathering them from all over the list takes about
    // a second for ten million, so it reports progress too.
    NumberList shuffled;
    shuffled.reserve(n, list.byteSize());
    for (qint64 k = 0; k < n; ++k) {
        Report(progress, n / 2 + k / 2, n);
        shuffled.append(list.at(order[static_cast<size_t>(k)]));
    }
    list.swap(shuffled);
    if (progress) {
        progress(n, n);
    }
}

void RemoveDuplicates(NumberList &list, NumberList &removed, const ProgressFn &progress) {
    // An entry is dropped when it equals the one before it in text order; equal
    // entries meet in the sorted stream, and packed entries are equal when their keys are.
    NumberList dropped;
    bool first = true;
    quint64 previousKey = kNoKey;
    SortedStream(list, progress, [&](QByteArrayView entry, quint64 key) {
        const bool copy = !first && key == previousKey && (key != kNoKey || list.at(list.size() - 1) == entry);
        first = false;
        previousKey = key;
        if (copy) {
            dropped.append(entry);
        } else {
            list.append(entry);
        }
    });
    Reverse(dropped, removed);
}

void FilterByPhoneBook(NumberList &list, const NumberList &phoneBook, NumberList &removed, const ProgressFn &progress) {
    // Lines of digits only (no letter case to fold) are looked up as packed keys; a
    // digit entry can only equal such a line, and any other entry only another line.
    std::vector<quint64> bookKeys;
    bookKeys.reserve(static_cast<size_t>(phoneBook.size()));
    NumberList otherLines;
    for (qint64 i = 0; i < phoneBook.size(); ++i) {
        quint64 key = 0;
        if (PackDigits(phoneBook.at(i), &key)) {
            bookKeys.push_back(key);
        } else {
            otherLines.append(phoneBook.at(i));
        }
    }
    const PackedSet digitBook(bookKeys);
    std::vector<quint64>().swap(bookKeys);
    const FoldedSet otherBook(otherLines);
    const qint64 n = list.size();
    NumberList dropped;
    std::string scratch;
    list.compact([&](QByteArrayView entry, qint64 i) {
        Report(progress, i, n);
        quint64 key = 0;
        bool found = false;
        if (PackDigits(entry, &key)) {
            found = digitBook.contains(key);
        } else {
            scratch.clear();
            FoldCase(entry, scratch);
            found = otherBook.contains(scratch);
        }
        if (found) {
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
