#include "workspace/list_ops.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <numeric>
#include <string_view>
#include <thread>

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
int TextCompareFolded(QByteArrayView a, QByteArrayView b) {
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

inline bool IsUpper(uchar c) {
    return c >= 'A' && c <= 'Z';
}

// The same order, quickly for nearly every pair: up to the first differing byte both
// entries are equal, folded or not, and so is whether that byte is a trail byte; so
// unless one of the two differing bytes is an upper-case letter, they decide as they
// are.
int TextCompare(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = qMin(a.size(), b.size());
    const auto *pa = reinterpret_cast<const uchar *>(a.data());
    const auto *pb = reinterpret_cast<const uchar *>(b.data());
    qsizetype d = 0;
    while (d < n && pa[d] == pb[d]) {
        ++d;
    }
    if (d == n) {
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    if (IsUpper(pa[d]) || IsUpper(pb[d])) {
        return TextCompareFolded(a, b);
    }
    return pa[d] < pb[d] ? -1 : 1;
}

// Work on lists of at least this many entries is split over two threads, when the
// machine has two cores: below it, starting a thread costs more than it saves.
constexpr qint64 kTwoThreadsFrom = 1 << 16;

bool UseTwoThreads(qint64 n) {
    static const bool twoCores = std::thread::hardware_concurrency() >= 2;
    return twoCores && n >= kTwoThreadsFrom;
}

// Runs work(0) on a helper thread and work(1) on the calling thread (or both parts on
// the calling thread, in order, when `two` is false). Only the calling thread may
// report progress. When work(1) throws (a cancelled operation), the helper is waited
// for before the exception goes on; a failure of the helper is rethrown here.
template <typename Work> void OnTwoThreads(bool two, Work work) {
    if (!two) {
        work(0);
        work(1);
        return;
    }
    std::exception_ptr failure;
    {
        std::jthread helper([&failure, &work] {
            try {
                work(0);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        work(1);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// An order-keeping 64-bit key for a digit string of at most 15 digits: one nibble per
// position, digit + 1, and 0 past the end (so a shorter entry sorts first).
constexpr qsizetype kMaxPackedDigits = 15;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr quint64 kByteOnes = 0x0101010101010101ull;
// True when all eight bytes of a little-endian word are '0'..'9'. A byte below '0'
// borrows from the byte above it, but is itself flagged, so nothing is missed.
inline bool EightDigits(quint64 w) {
    const quint64 x = w - kByteOnes * '0';
    return ((x | (x + kByteOnes * 0x76)) & (kByteOnes * 0x80)) == 0;
}
// Eight digit values (digit + 1, or 0), the first in the lowest byte, as eight
// nibbles, the first in the highest.
inline quint32 NibblesOf(quint64 x) {
    x = qbswap(x);
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<quint32>(x);
}
#endif

inline bool PackDigitsSlow(QByteArrayView entry, quint64 *key) {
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

inline bool PackDigits(QByteArrayView entry, quint64 *key) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // 8 to 15 bytes (every mobile number): two loads inside the entry, eight bytes at a time.
    const qsizetype n = entry.size();
    if (n > 8 && n <= kMaxPackedDigits) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, entry.data(), 8);
        std::memcpy(&tail, entry.data() + n - 8, 8);
        if (!EightDigits(head) || !EightDigits(tail)) {
            return false;
        }
        // The bytes past the first eight, in the lowest n - 8 bytes of `rest`.
        const quint64 rest = tail >> (8 * (16 - n));
        const quint64 restMask = (quint64(1) << (8 * (n - 8))) - 1;
        const quint32 high = NibblesOf(head - kByteOnes * ('0' - 1));
        const quint32 low = NibblesOf((rest - kByteOnes * ('0' - 1)) & restMask);
        *key = (static_cast<quint64>(high) << 28) | (low >> 4);
        return true;
    }
#endif
    return PackDigitsSlow(entry, key);
}

// The number of digits of a packed key.
inline qsizetype PackedLength(quint64 key) {
    return key == 0 ? 0 : kMaxPackedDigits - (qCountTrailingZeroBits(key) >> 2);
}

// Writes the digits of a packed key to `out`, which has room for 16 bytes (the bytes
// past the digits are overwritten with junk); returns their count.
inline qsizetype UnpackDigits(quint64 key, char *out) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Eight nibbles, the first in the highest, spread to eight bytes, the first lowest.
    auto spread = [](quint32 nibbles) {
        quint64 x = nibbles;
        x = ((x & 0xFFFF0000ull) << 16) | (x & 0x0000FFFFull);
        x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
        x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
        return qbswap(x) + kByteOnes * ('0' - 1);
    };
    const quint64 high = spread(static_cast<quint32>(key >> 28));
    const quint64 low = spread(static_cast<quint32>(key << 4));
    std::memcpy(out, &high, 8);
    std::memcpy(out + 8, &low, 8);
    return PackedLength(key);
#else
    qsizetype n = 0;
    for (; n < kMaxPackedDigits; ++n) {
        const unsigned nibble = static_cast<unsigned>(key >> (4 * (kMaxPackedDigits - 1 - n))) & 0xF;
        if (nibble == 0) {
            break;
        }
        out[n] = static_cast<char>('0' + nibble - 1);
    }
    return n;
#endif
}

// Least-significant-digit radix sort of 64-bit keys over the bits that differ between
// them (`varying`: the OR of every key XOR the first), in passes of at most 11 bits:
// four passes for the 44 bits of eleven-digit numbers. With two threads each pass
// counts and moves one half of the keys; the halves' runs of one digit value are
// placed first half first, so every pass is stable. `pass` is called after every
// pass, on the calling thread. `scratch` is used as the second buffer.
void RadixSort(RawArray<quint64> &keys, RawArray<quint64> &scratch, quint64 varying, const std::function<void()> &pass) {
    const size_t n = keys.size();
    if (n < 2 || varying == 0) {
        return;
    }
    const int lo = static_cast<int>(qCountTrailingZeroBits(varying));
    const int hi = 63 - static_cast<int>(qCountLeadingZeroBits(varying));
    const int bits = hi - lo + 1;
    constexpr int kMaxWidth = 11;
    const int passes = (bits + kMaxWidth - 1) / kMaxWidth;
    const int width = (bits + passes - 1) / passes;
    const size_t buckets = size_t(1) << width;
    const quint64 mask = buckets - 1;
    const bool two = UseTwoThreads(static_cast<qint64>(n));
    const size_t mid = n / 2;
    scratch.resize(n);
    std::vector<size_t> counts(2 * buckets);
    for (int p = 0; p < passes; ++p) {
        const int shift = lo + p * width;
        const quint64 *from = keys.data();
        quint64 *to = scratch.data();
        std::fill(counts.begin(), counts.end(), 0);
        OnTwoThreads(two, [&](int part) {
            size_t *c = counts.data() + part * buckets;
            const size_t end = part == 0 ? mid : n;
            for (size_t i = part == 0 ? 0 : mid; i < end; ++i) {
                ++c[(from[i] >> shift) & mask];
            }
        });
        bool allOne = false;
        size_t sum = 0;
        for (size_t d = 0; d < buckets; ++d) {
            const size_t first = counts[d];
            const size_t second = counts[buckets + d];
            allOne = allOne || first + second == n;
            counts[d] = sum;
            counts[buckets + d] = sum + first;
            sum += first + second;
        }
        if (allOne) {
            continue; // every key has the same digit here
        }
        OnTwoThreads(two, [&](int part) {
            size_t *c = counts.data() + part * buckets;
            const size_t end = part == 0 ? mid : n;
            for (size_t i = part == 0 ? 0 : mid; i < end; ++i) {
                const quint64 k = from[i];
                to[c[(k >> shift) & mask]++] = k;
            }
        });
        keys.swap(scratch);
        pass();
    }
}

// A set of packed digit keys with open addressing: one probe of a flat table per
// lookup, no allocation per entry. A bit array in front answers most lookups of keys
// that are not in the set without touching the table. Lookups come in batches: first
// every bit is fetched, then the table slots of the candidates, so that the cache
// misses of a batch overlap instead of following one another.
class PackedSet {
public:
    PackedSet(const std::vector<quint64> &keys, bool two) {
        size_t capacity = 16;
        while (capacity < keys.size() * 2) {
            capacity <<= 1;
        }
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1) {
            --m_shift;
        }
        m_mask = capacity - 1;
        // A bit per 1/16 key.
        size_t bits = 1 << 16;
        while (bits < keys.size() * 16) {
            bits <<= 1;
        }
        m_bitMask = bits - 1;
        // The bit array and the table are independent: one thread fills each.
        OnTwoThreads(two, [&](int part) {
            if (part == 0) {
                m_bits.assign(bits / 64, 0);
                for (const quint64 k : keys) {
                    const size_t b = bitOf(k);
                    m_bits[b / 64] |= quint64(1) << (b % 64);
                }
            } else {
                m_slots.assign(capacity, kEmpty);
                for (const quint64 k : keys) {
                    size_t s = slotOf(k);
                    while (m_slots[s] != kEmpty && m_slots[s] != k) {
                        s = (s + 1) & m_mask;
                    }
                    m_slots[s] = k;
                }
            }
        });
    }
    void prefetchBit(quint64 k) const { __builtin_prefetch(&m_bits[bitOf(k) / 64]); }
    bool bitSet(quint64 k) const {
        const size_t b = bitOf(k);
        return (m_bits[b / 64] & (quint64(1) << (b % 64))) != 0;
    }
    void prefetchSlot(quint64 k) const { __builtin_prefetch(&m_slots[slotOf(k)]); }
    bool inTable(quint64 k) const {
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

// Where an entry that is not packed stands among the packed keys: before every key at
// or above the returned bound, after every key below it. Digit strings order by
// their first differing digit, so only the entry's leading digits and the byte after
// them matter (letter case cannot matter: letters, like every byte above '9', come
// after all digits).
quint64 BoundOf(QByteArrayView entry) {
    quint64 prefix = 0;
    for (qsizetype p = 0; p < kMaxPackedDigits; ++p) {
        const int shift = 4 * static_cast<int>(kMaxPackedDigits - 1 - p);
        if (p == entry.size()) {
            return prefix;
        }
        const uchar c = static_cast<uchar>(entry[p]);
        if (c < '0') {
            return prefix | (quint64(1) << shift); // after the leading digits alone, before any longer key
        }
        if (c > '9') {
            return prefix | (quint64(11) << shift); // after every key that starts with the leading digits
        }
        prefix |= static_cast<quint64>(c - '0' + 1) << shift;
    }
    return prefix + 1; // fifteen digits and more: right after those fifteen digits
}

// The entries of a list in text order, in two parts: the entries of at most 15
// digits (nearly all of a number list) as sorted order-keeping keys, equal keys for
// equal entries, and the rest (blank, padded or lettered lines) in text order, each
// with its bound among the keys.
struct SortedParts {
    RawArray<quint64> keys;
    NumberList others;
    std::vector<quint64> bounds; // others.at(k) goes before the first key >= bounds[k]
    qint64 count = 0;            // entries in all
    qint64 bytes = 0;            // their bytes in all
};

// Empties `list` into sorted parts. Progress: packing is the first quarter of the
// work, the radix passes the second, rebuilding the list (the caller's) the second half.
SortedParts SortParts(NumberList &list, const ProgressFn &progress) {
    SortedParts parts;
    const qint64 n = list.size();
    parts.count = n;
    parts.bytes = list.byteSize();
    parts.keys.resize(static_cast<size_t>(n));
    const bool two = UseTwoThreads(n);
    const qint64 mid = n / 2;
    std::vector<qint64> otherIndex[2];
    size_t packed[2] = {0, 0};
    quint64 first[2] = {0, 0};
    quint64 varying[2] = {0, 0};
    OnTwoThreads(two, [&](int part) {
        const qint64 from = part == 0 ? 0 : mid;
        const qint64 to = part == 0 ? mid : n;
        const bool reports = !two || part == 1;
        quint64 *out = parts.keys.data() + from;
        size_t k = 0;
        quint64 diff = 0;
        for (qint64 i = from; i < to; ++i) {
            if (reports) {
                Report(progress, two ? (i - mid) / 2 : i / 4, n);
            }
            quint64 key = 0;
            if (PackDigits(list.at(i), &key)) {
                if (k == 0) {
                    first[part] = key;
                }
                diff |= key ^ first[part];
                out[k++] = key;
            } else {
                otherIndex[part].push_back(i);
            }
        }
        packed[part] = k;
        varying[part] = diff;
    });
    if (packed[1] > 0 && static_cast<qint64>(packed[0]) != mid) {
        std::memmove(parts.keys.data() + packed[0], parts.keys.data() + mid, packed[1] * sizeof(quint64));
    }
    parts.keys.resize(packed[0] + packed[1]);
    const quint64 allVarying =
        varying[0] | varying[1] | (packed[0] > 0 && packed[1] > 0 ? first[0] ^ first[1] : 0);

    NumberList others;
    for (const std::vector<qint64> &indexes : otherIndex) {
        for (const qint64 i : indexes) {
            others.append(list.at(i));
        }
    }
    list.clear(); // everything is in the keys and `others` now
    {
        RawArray<quint64> scratch;
        RadixSort(parts.keys, scratch, allVarying, [&] {
            if (progress) {
                progress(n / 4, n); // a pass takes some 50 ms on ten million keys: let the window breathe
            }
        });
    }
    if (progress) {
        progress(n / 2, n);
    }
    std::vector<quint32> order(static_cast<size_t>(others.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&others](quint32 a, quint32 b) { return TextCompare(others.at(a), others.at(b)) < 0; });
    others.permute(order);
    parts.others.swap(others);
    parts.bounds.reserve(static_cast<size_t>(parts.others.size()));
    for (qint64 k = 0; k < parts.others.size(); ++k) {
        parts.bounds.push_back(BoundOf(parts.others.at(k)));
    }
    return parts;
}

// Hands the entries of sorted parts to `sink(entry, key)` in text order (key kNoKey
// for the entries that are not packed), the packed ones through `sinkKey(key)`.
constexpr quint64 kNoKey = ~quint64(0);
template <typename SinkKey, typename Sink>
void MergeParts(const SortedParts &parts, const ProgressFn &progress, SinkKey sinkKey, Sink sink) {
    const qint64 n = parts.count;
    const size_t m = static_cast<size_t>(parts.others.size());
    size_t next = 0; // next of the others to place
    const size_t keys = parts.keys.size();
    const quint64 *key = parts.keys.data();
    for (size_t i = 0; i < keys; ++i) {
        Report(progress, n / 2 + static_cast<qint64>(i) / 2, n);
        while (next < m && parts.bounds[next] <= key[i]) {
            sink(parts.others.at(static_cast<qint64>(next)), kNoKey);
            ++next;
        }
        sinkKey(key[i]);
    }
    for (; next < m; ++next) {
        sink(parts.others.at(static_cast<qint64>(next)), kNoKey);
    }
    if (progress) {
        progress(n, n);
    }
}

// Appends the digits of a packed key to `list`.
inline void AppendKey(NumberList &list, quint64 key) {
    char *to = list.appendRoom(16);
    list.appendWritten(UnpackDigits(key, to));
}

// Hands the entries of sorted parts to `sink` in text order: sink.key(k) or
// sink.entry(e) for each, or with `dropCopies` sink.copyKey(k) or sink.copy(e) for an
// entry equal (byte for byte) to the one before it. Equal entries meet in the sorted
// order, and packed entries are equal when their keys are.
template <typename Sink> void SortEach(const SortedParts &parts, bool dropCopies, const ProgressFn &progress, Sink &sink) {
    bool first = true;
    quint64 previousKey = kNoKey;
    QByteArrayView previousEntry; // the last entry that was not packed, when previousKey is kNoKey
    MergeParts(
        parts, progress,
        [&](quint64 key) {
            if (dropCopies && !first && key == previousKey) {
                sink.copyKey(key);
            } else {
                sink.key(key);
            }
            first = false;
            previousKey = key;
        },
        [&](QByteArrayView entry, quint64) {
            if (dropCopies && !first && previousKey == kNoKey && previousEntry == entry) {
                sink.copy(entry);
            } else {
                sink.entry(entry);
            }
            first = false;
            previousKey = kNoKey;
            previousEntry = entry;
        });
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

bool RemoveFirstCopy(NumberList &list, QByteArrayView entry) {
    std::string wanted;
    FoldCase(entry, wanted);
    std::string scratch;
    for (qint64 i = 0; i < list.size(); ++i) {
        const QByteArrayView candidate = list.at(i);
        if (candidate.size() != static_cast<qsizetype>(wanted.size())) {
            continue;
        }
        scratch.clear();
        FoldCase(candidate, scratch);
        if (scratch == wanted) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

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
    SortedParts parts = SortParts(list, progress);
    list.reserve(parts.count, parts.bytes);
    MergeParts(
        parts, progress, [&list](quint64 key) { AppendKey(list, key); },
        [&list](QByteArrayView entry, quint64) { list.append(entry); });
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
    // The survivors are rebuilt into the list, the copies gathered in ascending order.
    struct Sink {
        NumberList &kept;
        NumberList dropped;
        void key(quint64 k) { AppendKey(kept, k); }
        void entry(QByteArrayView e) { kept.append(e); }
        void copyKey(quint64 k) { AppendKey(dropped, k); }
        void copy(QByteArrayView e) { dropped.append(e); }
    };
    SortedParts parts = SortParts(list, progress);
    list.reserve(parts.count, parts.bytes);
    Sink sink{list, {}};
    SortEach(parts, true, progress, sink);
    Reverse(sink.dropped, removed);
}

void WriteSorted(NumberList &list, bool dropCopies, NumberFileWriter &out, NumberList *copies,
                 const ProgressFn &progress) {
    struct Sink {
        NumberFileWriter &out;
        NumberList *copies;
        void key(quint64 k) {
            char *to = out.room(kMaxPackedDigits + 2);
            const qsizetype n = UnpackDigits(k, to);
            to[n] = '\r';
            to[n + 1] = '\n';
            out.advance(static_cast<size_t>(n) + 2);
        }
        void entry(QByteArrayView e) { out.write(e); }
        void copyKey(quint64 k) {
            if (copies) {
                AppendKey(*copies, k);
            }
        }
        void copy(QByteArrayView e) {
            if (copies) {
                copies->append(e);
            }
        }
    };
    SortedParts parts = SortParts(list, progress);
    Sink sink{out, copies};
    SortEach(parts, dropCopies, progress, sink);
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
    const PackedSet digitBook(bookKeys, UseTwoThreads(static_cast<qint64>(bookKeys.size())));
    std::vector<quint64>().swap(bookKeys);
    const FoldedSet otherBook(otherLines);
    const qint64 n = list.size();

    // First which entries are in the book, each half of the list on its own thread,
    // in batches whose memory accesses overlap; then the one pass that drops them.
    std::vector<quint8> inBook(static_cast<size_t>(n));
    const bool two = UseTwoThreads(n);
    const qint64 mid = n / 2;
    OnTwoThreads(two, [&](int part) {
        const qint64 from = part == 0 ? 0 : mid;
        const qint64 to = part == 0 ? mid : n;
        const bool reports = !two || part == 1;
        constexpr int kBatch = 16;
        quint64 keys[kBatch];
        bool packed[kBatch];
        std::string scratch;
        for (qint64 i = from; i < to; i += kBatch) {
            if (reports && progress && (i - from) % kProgressStride == 0) {
                progress(two ? (i - mid) / 2 : i / 2, n);
            }
            const int count = static_cast<int>(std::min<qint64>(kBatch, to - i));
            for (int j = 0; j < count; ++j) {
                packed[j] = PackDigits(list.at(i + j), &keys[j]);
                if (packed[j]) {
                    digitBook.prefetchBit(keys[j]);
                }
            }
            for (int j = 0; j < count; ++j) {
                packed[j] = packed[j] && digitBook.bitSet(keys[j]);
                if (packed[j]) {
                    digitBook.prefetchSlot(keys[j]);
                }
            }
            for (int j = 0; j < count; ++j) {
                bool found = false;
                if (packed[j]) {
                    found = digitBook.inTable(keys[j]);
                } else if (!PackDigits(list.at(i + j), &keys[j])) {
                    scratch.clear();
                    FoldCase(list.at(i + j), scratch);
                    found = otherBook.contains(scratch);
                }
                inBook[static_cast<size_t>(i + j)] = found ? 1 : 0;
            }
        }
    });
    NumberList dropped;
    list.compact([&](QByteArrayView entry, qint64 i) {
        Report(progress, n / 2 + i / 2, n);
        if (inBook[static_cast<size_t>(i)] != 0) {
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
