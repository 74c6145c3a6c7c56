#include "workspace/list_ops.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <atomic>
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

// Entries of at most 15 digits are the list's packed keys (PackedDigits): they keep
// the text order and equal entries have equal keys.
constexpr qsizetype kMaxPackedDigits = PackedDigits::kMaxDigits;

// Least-significant-digit radix sort of keys[0, n) over the bits that differ between
// them (`varying`: the OR of every key XOR the first), in passes of at most 11 bits:
// four passes for the 44 bits of eleven-digit numbers. `scratch` has room for n keys;
// the result ends in `keys`. With `two`, each pass counts and moves one half of the
// keys on each thread; the halves' runs of one digit value are placed first half
// first, so every pass is stable. `pass` is called after every pass, on the calling
// thread. Few keys are sorted by comparison: equal keys are equal entries, so any
// order of them will do.
void RadixSort(quint64 *keys, size_t n, quint64 *scratch, quint64 varying, bool two, const std::function<void()> &pass) {
    if (n < 2 || varying == 0) {
        return;
    }
    if (n <= 64) {
        std::sort(keys, keys + n);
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
    const size_t mid = n / 2;
    std::vector<size_t> counts(2 * buckets);
    quint64 *from = keys;
    quint64 *to = scratch;
    for (int p = 0; p < passes; ++p) {
        const int shift = lo + p * width;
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
        std::swap(from, to);
        if (pass) {
            pass();
        }
    }
    if (from != keys) {
        std::memcpy(keys, from, n * sizeof(quint64));
    }
}

// The bits in which the keys differ: the OR of every key XOR the first.
quint64 VaryingBits(const quint64 *keys, size_t n) {
    quint64 diff = 0;
    for (size_t i = 1; i < n; ++i) {
        diff |= keys[i] ^ keys[0];
    }
    return diff;
}

// Sorts the packed keys of `source` into `sorted` (its texts' keys are left out)
// without a second array of the list's size: one pass moves the keys from the list
// into buckets by their eleven highest varying bits, then each bucket is radix-sorted
// on its own, with a scratch array no larger than the largest bucket (buckets fit the
// processor's cache, which makes their passes quick). The two threads take buckets in
// turn; a bucket of an eighth of the keys or more is sorted with both instead.
// `progress(done, total)` hears of the work in keys, on the calling thread.
void SortKeys(const NumberList &source, RawArray<quint64> &sorted, const std::function<void(qint64, qint64)> &progress) {
    const qint64 n = source.size();
    const quint64 *keys = source.keys();
    const bool two = UseTwoThreads(n);
    const qint64 mid = n / 2;
    // Calls fn(key) for every packed key of one half of the list.
    auto eachPacked = [&](int part, auto fn) {
        const qint64 to = part == 0 ? mid : n;
        for (qint64 i = part == 0 ? 0 : mid; i < to; ++i) {
            if (NumberList::IsPacked(keys[i])) {
                fn(keys[i]);
            }
        }
    };
    // The packed keys' count and the bits in which they differ.
    size_t packed[2] = {0, 0};
    quint64 first[2] = {0, 0};
    quint64 varying[2] = {0, 0};
    OnTwoThreads(two, [&](int part) {
        size_t count = 0;
        quint64 diff = 0;
        eachPacked(part, [&](quint64 key) {
            if (count++ == 0) {
                first[part] = key;
            }
            diff |= key ^ first[part];
        });
        packed[part] = count;
        varying[part] = diff;
    });
    const size_t total = packed[0] + packed[1];
    sorted.resize(total);
    if (total == 0) {
        return;
    }
    const quint64 allVarying = varying[0] | varying[1] | (packed[0] > 0 && packed[1] > 0 ? first[0] ^ first[1] : 0);
    if (progress) {
        progress(0, static_cast<qint64>(total));
    }
    // Buckets by the highest varying bits (one bucket when the keys are all equal).
    const int hi = allVarying == 0 ? 0 : 63 - static_cast<int>(qCountLeadingZeroBits(allVarying));
    const int lo = allVarying == 0 ? 0 : static_cast<int>(qCountTrailingZeroBits(allVarying));
    const int width = allVarying == 0 ? 0 : std::min(11, hi - lo + 1);
    const int shift = allVarying == 0 ? 0 : hi - width + 1;
    const size_t buckets = size_t(1) << width;
    const quint64 mask = buckets - 1;
    std::vector<size_t> counts(2 * buckets, 0);
    OnTwoThreads(two, [&](int part) {
        size_t *c = counts.data() + part * buckets;
        eachPacked(part, [&](quint64 key) { ++c[(key >> shift) & mask]; });
    });
    std::vector<size_t> starts(buckets + 1, 0);
    for (size_t d = 0; d < buckets; ++d) {
        const size_t firstHalf = counts[d];
        const size_t secondHalf = counts[buckets + d];
        counts[d] = starts[d];
        counts[buckets + d] = starts[d] + firstHalf;
        starts[d + 1] = starts[d] + firstHalf + secondHalf;
    }
    quint64 *out = sorted.data();
    OnTwoThreads(two, [&](int part) {
        size_t *c = counts.data() + part * buckets;
        eachPacked(part, [&](quint64 key) { out[c[(key >> shift) & mask]++] = key; });
    });
    if (progress) {
        progress(static_cast<qint64>(total) / 4, static_cast<qint64>(total));
    }
    // Then every bucket on its own, over the bits below the bucket's.
    const quint64 below = shift == 0 ? 0 : allVarying & ((quint64(1) << shift) - 1);
    if (below == 0) {
        return;
    }
    std::vector<size_t> order; // the buckets with more than one key, largest first
    size_t largest = 0;
    for (size_t d = 0; d < buckets; ++d) {
        const size_t size = starts[d + 1] - starts[d];
        if (size > 1) {
            order.push_back(d);
            largest = std::max(largest, size);
        }
    }
    std::sort(order.begin(), order.end(),
              [&starts](size_t a, size_t b) { return starts[a + 1] - starts[a] > starts[b + 1] - starts[b]; });
    RawArray<quint64> scratch[2];
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{static_cast<qint64>(total) / 4};
    const size_t big = total / 8;
    auto sortBucket = [&](size_t d, bool both, RawArray<quint64> &room) {
        quint64 *bucket = out + starts[d];
        const size_t size = starts[d + 1] - starts[d];
        room.reserve(size);
        RadixSort(bucket, size, room.data(), VaryingBits(bucket, size) & below, both, {});
        done += static_cast<qint64>(size) * 3 / 4;
    };
    // The big buckets first, each with both threads.
    while (next < order.size() && starts[order[next] + 1] - starts[order[next]] >= big && two) {
        sortBucket(order[next++], true, scratch[1]);
        if (progress) {
            progress(done, static_cast<qint64>(total));
        }
    }
    OnTwoThreads(two, [&](int part) {
        try {
            for (size_t k = next++; k < order.size() && !stop; k = next++) {
                sortBucket(order[k], false, scratch[part]);
                if ((!two || part == 1) && progress) {
                    progress(done, static_cast<qint64>(total));
                }
            }
        } catch (...) {
            stop = true; // a cancel: the other thread stops at its next bucket
            throw;
        }
    });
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

// The entries of `source` in sorted parts. Progress: sorting the keys is the first
// half of the work, rebuilding the list (the caller's) the second half.
SortedParts SortParts(const NumberList &source, const ProgressFn &progress) {
    SortedParts parts;
    const qint64 n = source.size();
    parts.count = n;
    parts.bytes = source.textBytes();
    NumberList others; // the entries that are not packed, in list order
    if (source.hasText()) {
        for (qint64 i = 0; i < n; ++i) {
            if (!NumberList::IsPacked(source.keyAt(i))) {
                others.append(source.at(i));
            }
        }
    }
    SortKeys(source, parts.keys, [&](qint64 done, qint64 total) {
        if (progress) {
            progress(static_cast<qint64>(static_cast<double>(n / 2) * done / std::max<qint64>(total, 1)), n);
        }
    });
    if (progress) {
        progress(n / 2, n);
    }
    std::vector<quint32> order(static_cast<size_t>(others.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&others](quint32 a, quint32 b) {
        const NumberEntry ea = others.at(a);
        const NumberEntry eb = others.at(b);
        return TextCompare(ea, eb) < 0;
    });
    others.permute(order);
    parts.others.swap(others);
    // Each bound is at least the one before it: an entry goes after every key that an
    // entry before it goes after, which lets the parts merge from either end.
    parts.bounds.reserve(static_cast<size_t>(parts.others.size()));
    for (qint64 k = 0; k < parts.others.size(); ++k) {
        const NumberEntry entry = parts.others.at(k);
        parts.bounds.push_back(std::max(BoundOf(entry), k > 0 ? parts.bounds.back() : 0));
    }
    return parts;
}

// Makes `list` the sorted parts, in place: the others are merged into the keys from
// the back, so the keys' memory becomes the list's.
void RebuildSorted(SortedParts &parts, NumberList &list) {
    const size_t keys = parts.keys.size();
    size_t next = static_cast<size_t>(parts.others.size()); // others still to place
    parts.keys.resize(keys + next);
    quint64 *key = parts.keys.data();
    size_t i = keys;        // keys still in their first place
    size_t w = keys + next; // where the next entry from the back goes
    while (next > 0) {
        while (i > 0 && key[i - 1] >= parts.bounds[next - 1]) {
            key[--w] = key[--i];
        }
        --next;
        key[--w] = parts.others.keyAt(static_cast<qint64>(next));
    }
    list.assign(std::move(parts.keys), std::move(parts.others));
}

// Hands the entries of sorted parts to `sink(entry, key)` in text order (key kNoKey
// for the entries that are not packed), the packed ones through `sinkKey(key)`. The
// others are texts, so their views stay valid as long as `parts`.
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
            const NumberEntry other = parts.others.at(static_cast<qint64>(next));
            sink(other.view(), kNoKey);
            ++next;
        }
        sinkKey(key[i]);
    }
    for (; next < m; ++next) {
        const NumberEntry other = parts.others.at(static_cast<qint64>(next));
        sink(other.view(), kNoKey);
    }
    if (progress) {
        progress(n, n);
    }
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
            const NumberEntry line = lines.at(i);
            FoldCase(line, scratch);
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
            const NumberEntry e = m_folded.at(static_cast<qint64>(slot & kIndexMask) - 1);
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
    reversed.reserve(forward.size(), forward.textBytes());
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
        const NumberEntry candidate = list.at(i);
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

void SortText(const NumberList &source, NumberList &sorted, const ProgressFn &progress) {
    SortedParts parts = SortParts(source, progress);
    RebuildSorted(parts, sorted);
    if (progress) {
        progress(parts.count, parts.count);
    }
}

void SortText(NumberList &list, const ProgressFn &progress) {
    NumberList source;
    source.swap(list);
    SortText(source, list, progress);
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
    // Entry i changes places with a random entry, for i = 0, 1, 2 ...: the keys move,
    // the texts stay and are put in list order again afterwards.
    const quint32 bound = static_cast<quint32>(n - 1);
    for (qint64 i = 0; i < n; ++i) {
        Report(progress, i, n);
        list.exchange(i, random.below(bound));
    }
    list.settleText();
    if (progress) {
        progress(n, n);
    }
}

void RemoveDuplicates(const NumberList &source, NumberList &unique, NumberList &removed, const ProgressFn &progress) {
    // Sorted, then every entry equal to the one before it goes to the copies, which
    // come out in ascending order and are handed over reversed.
    SortedParts parts = SortParts(source, progress);
    RebuildSorted(parts, unique);
    NumberList copies;
    bool first = true;
    quint64 previousKey = 0;
    QByteArray previousText; // the last entry kept, when it is a text
    unique.compactKeys([&](quint64 key, qint64) {
        const bool copy = !first && (NumberList::IsPacked(key) ? key == previousKey
                                                               : !NumberList::IsPacked(previousKey) &&
                                                                     unique.entryOf(key) == QByteArrayView(previousText));
        if (copy) {
            copies.append(unique.entryOf(key));
            return false;
        }
        first = false;
        previousKey = key;
        if (!NumberList::IsPacked(key)) {
            previousText = unique.entryOf(key).toByteArray();
        }
        return true;
    });
    Reverse(copies, removed);
    if (progress) {
        progress(parts.count, parts.count);
    }
}

void RemoveDuplicates(NumberList &list, NumberList &removed, const ProgressFn &progress) {
    NumberList source;
    source.swap(list);
    RemoveDuplicates(source, list, removed, progress);
}

void WriteSorted(NumberList &list, bool dropCopies, NumberFileWriter &out, NumberList *copies,
                 const ProgressFn &progress) {
    struct Sink {
        NumberFileWriter &out;
        NumberList *copies;
        void key(quint64 k) { out.writeKey(k); }
        void entry(QByteArrayView e) { out.write(e); }
        void copyKey(quint64 k) {
            if (copies) {
                copies->appendKey(k);
            }
        }
        void copy(QByteArrayView e) {
            if (copies) {
                copies->append(e);
            }
        }
    };
    SortedParts parts = SortParts(list, progress);
    list.clear();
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
        const quint64 key = phoneBook.keyAt(i);
        if (NumberList::IsPacked(key)) {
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
                keys[j] = list.keyAt(i + j);
                packed[j] = NumberList::IsPacked(keys[j]);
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
                } else if (!NumberList::IsPacked(keys[j])) {
                    scratch.clear();
                    const NumberEntry entry = list.at(i + j);
                    FoldCase(entry, scratch);
                    found = otherBook.contains(scratch);
                }
                inBook[static_cast<size_t>(i + j)] = found ? 1 : 0;
            }
        }
    });
    NumberList dropped;
    list.compactKeys([&](quint64 key, qint64 i) {
        Report(progress, n / 2 + i / 2, n);
        if (inBook[static_cast<size_t>(i)] != 0) {
            dropped.append(list.entryOf(key));
            return false;
        }
        return true;
    });
    Reverse(dropped, removed);
    if (progress) {
        progress(n, n);
    }
}
