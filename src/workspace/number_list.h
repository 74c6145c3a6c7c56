#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QtAlgorithms>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Reports how far a long operation has come; called every few thousand entries,
// never per entry, so the caller may yield to the event loop and paint progress.
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

// A growable array of trivially copyable items that is never initialised and grows
// with realloc, so that a big array moves by remapping its pages rather than by
// copying them. For the number list's buffers only.
template <typename T> class RawArray {
public:
    RawArray() = default;
    RawArray(const RawArray &other) { assign(other); }
    RawArray(RawArray &&other) noexcept { swap(other); }
    RawArray &operator=(const RawArray &other) {
        if (this != &other) {
            RawArray copy(other);
            swap(copy);
        }
        return *this;
    }
    RawArray &operator=(RawArray &&other) noexcept {
        RawArray moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~RawArray() { std::free(m_data); }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T &back() { return m_data[m_size - 1]; }

    void reserve(size_t n) {
        if (n > m_capacity) {
            reallocate(n);
        }
    }
    // Room for `n` more items; grows by half again at least, so appends cost O(1) each.
    void ensureRoom(size_t n) {
        if (m_size + n > m_capacity) {
            reallocate(std::max(m_size + n, m_capacity + m_capacity / 2 + 16));
        }
    }
    void push_back(T v) {
        ensureRoom(1);
        m_data[m_size++] = v;
    }
    void append(const T *from, size_t n) {
        ensureRoom(n);
        std::memcpy(m_data + m_size, from, n * sizeof(T));
        m_size += n;
    }
    // Changes the size; new items are left uninitialised.
    void resize(size_t n) {
        reserve(n);
        m_size = n;
    }
    void release() {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    void swap(RawArray &other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void assign(const RawArray &other) {
        reserve(other.m_size);
        if (other.m_size > 0) {
            std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
        }
        m_size = other.m_size;
    }
    void reallocate(size_t n);

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Digit entries of up to 15 digits (every mobile number) are stored as one 64-bit key:
// one nibble per position, digit + 1, the first digit highest, and 0 past the end, so
// that the keys of two such entries compare as their texts do and equal entries have
// equal keys. The top nibble of such a key is always 0; the empty entry is key 0.
namespace PackedDigits {
inline constexpr qsizetype kMaxDigits = 15;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
inline constexpr quint64 kByteOnes = 0x0101010101010101ull;
// True when all eight bytes of a little-endian word are '0'..'9'. A byte below '0'
// borrows from the byte above it, but is itself flagged, so nothing is missed.
inline bool EightDigits(quint64 w) {
    const quint64 x = w - kByteOnes * '0';
    return ((x | (x + kByteOnes * 0x76)) & (kByteOnes * 0x80)) == 0;
}
// Eight digit values (digit + 1, or 0), the first in the lowest byte, as eight
// nibbles, the first in the highest.
inline quint32 NibblesOf(quint64 x) {
    x = __builtin_bswap64(x);
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<quint32>(x);
}
#endif

inline bool PackSlow(const char *p, qsizetype n, quint64 *key) {
    if (n > kMaxDigits) {
        return false;
    }
    quint64 k = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const char c = p[j];
        if (c < '0' || c > '9') {
            return false;
        }
        k |= static_cast<quint64>(c - '0' + 1) << (4 * (kMaxDigits - 1 - j));
    }
    *key = k;
    return true;
}

// The key of the n bytes at p when they are at most 15 digits; false otherwise.
inline bool Pack(const char *p, qsizetype n, quint64 *key) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // 9 to 15 bytes (every mobile number): two loads inside the entry, eight bytes at a time.
    if (n > 8 && n <= kMaxDigits) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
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
    return PackSlow(p, n, key);
}
inline bool Pack(QByteArrayView entry, quint64 *key) {
    return Pack(entry.data(), entry.size(), key);
}

// The number of digits of a key.
inline qsizetype Length(quint64 key) {
    return key == 0 ? 0 : kMaxDigits - (qCountTrailingZeroBits(key) >> 2);
}

// Writes the digits of a key to `out`, which has room for 16 bytes (the bytes past
// the digits are overwritten with junk); returns their count.
inline qsizetype Unpack(quint64 key, char *out) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Eight nibbles, the first in the highest, spread to eight bytes, the first lowest.
    auto spread = [](quint32 nibbles) {
        quint64 x = nibbles;
        x = ((x & 0xFFFF0000ull) << 16) | (x & 0x0000FFFFull);
        x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
        x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
        return __builtin_bswap64(x) + kByteOnes * ('0' - 1);
    };
    const quint64 high = spread(static_cast<quint32>(key >> 28));
    const quint64 low = spread(static_cast<quint32>(key << 4));
    std::memcpy(out, &high, 8);
    std::memcpy(out + 8, &low, 8);
    return Length(key);
#else
    qsizetype n = 0;
    for (; n < kMaxDigits; ++n) {
        const unsigned nibble = static_cast<unsigned>(key >> (4 * (kMaxDigits - 1 - n))) & 0xF;
        if (nibble == 0) {
            break;
        }
        out[n] = static_cast<char>('0' + nibble - 1);
    }
    return n;
#endif
}
} // namespace PackedDigits

// One entry of a number list, handed out by value: the digits of a packed entry live
// in the value itself, other entries are a view of the list's text. Use it as a
// QByteArrayView while it lives (and while the list is not changed); a temporary
// cannot be turned into a view, since the view would outlive the digits.
class NumberEntry {
public:
    NumberEntry() = default;
    explicit NumberEntry(quint64 key) : m_key(key) { m_size = PackedDigits::Unpack(key, m_digits); }
    NumberEntry(const char *text, qsizetype size) : m_text(text), m_size(size) {}

    // The key of a packed entry; isPacked() says whether there is one.
    bool isPacked() const { return m_text == nullptr; }
    quint64 key() const { return m_key; }

    const char *data() const & { return m_text != nullptr ? m_text : m_digits; }
    const char *data() const && = delete;
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const & { return QByteArrayView(data(), m_size); }
    QByteArrayView view() const && = delete;
    operator QByteArrayView() const & { return view(); }
    operator QByteArrayView() const && = delete;
    const char *begin() const & { return data(); }
    const char *end() const & { return data() + m_size; }
    QByteArray toByteArray() const { return QByteArray(data(), m_size); }
    bool endsWith(char c) const { return m_size > 0 && data()[m_size - 1] == c; }

    friend bool operator==(const NumberEntry &a, const NumberEntry &b) { return a.view() == b.view(); }
    friend bool operator!=(const NumberEntry &a, const NumberEntry &b) { return !(a == b); }
    friend bool operator==(const NumberEntry &a, QByteArrayView b) { return a.view() == b; }
    friend bool operator!=(const NumberEntry &a, QByteArrayView b) { return !(a == b); }
    friend bool operator<(const NumberEntry &a, const NumberEntry &b) { return a.view() < b.view(); }

private:
    const char *m_text = nullptr; // null for a packed entry
    qsizetype m_size = 0;
    quint64 m_key = 0;
    char m_digits[16] = {};
};

// The workspace's number list: an ordered list of raw byte entries (the lines of the
// number files, in the system code page). Each entry is one 64-bit key: an entry of at
// most 15 digits is packed into it (PackedDigits), so ten million mobile numbers take
// 80 MB; any other entry (blank, padded, lettered, long) keeps its bytes in a text
// buffer and its key says where. An entry is packed exactly when it can be, so equal
// entries are equal keys or equal texts, never one of each. The text buffer holds the
// texts in list order. Entries are never taken out of the middle one at a time:
// removals go through compact(), which keeps the survivors in one pass.
class NumberList {
public:
    // Writers of packed keys may write this many bytes past a number (wide copies).
    static constexpr qint64 kSlack = 16;

    NumberList() = default;

    qint64 size() const { return static_cast<qint64>(m_keys.size()); }
    bool isEmpty() const { return m_keys.empty(); }
    // The bytes of the entries that are not packed.
    qint64 textBytes() const { return static_cast<qint64>(m_text.size()); }
    // The memory the list holds, its spare capacity included.
    qint64 footprint() const {
        return static_cast<qint64>(m_keys.capacity() * sizeof(quint64) + m_text.capacity());
    }

    // The keys, for fast loops: a key is either packed digits or says where a text is.
    static bool IsPacked(quint64 key) { return (key & kTextFlag) == 0; }
    quint64 keyAt(qint64 i) const { return m_keys[static_cast<size_t>(i)]; }
    const quint64 *keys() const { return m_keys.data(); }
    bool hasText() const { return m_texts > 0; }

    NumberEntry at(qint64 i) const { return entryOf(m_keys[static_cast<size_t>(i)]); }
    NumberEntry operator[](qint64 i) const { return at(i); }
    NumberEntry entryOf(quint64 key) const {
        if (IsPacked(key)) {
            return NumberEntry(key);
        }
        return NumberEntry(m_text.data() + TextFrom(key), TextLength(key));
    }

    void append(QByteArrayView entry) {
        quint64 key;
        if (PackedDigits::Pack(entry, &key)) {
            m_keys.push_back(key);
        } else {
            appendText(entry);
        }
    }
    void append(const NumberEntry &entry) {
        if (entry.isPacked()) {
            m_keys.push_back(entry.key());
        } else {
            appendText(entry.view());
        }
    }
    // Appends a packed key (IsPacked(key) must hold).
    void appendKey(quint64 key) { m_keys.push_back(key); }
    void append(const NumberList &other);
    // Room for `entries` more entries, `textBytes` of them in texts.
    void reserve(qint64 entries, qint64 textBytes = 0);
    void clear();
    void swap(NumberList &other) noexcept {
        m_keys.swap(other.m_keys);
        m_text.swap(other.m_text);
        std::swap(m_texts, other.m_texts);
    }

    // Removes entry i. Costs a move of everything behind it: for single edits only.
    void removeAt(qint64 i);

    // One pass in place: `map(entry, index)` returns the entry to keep (the entry
    // itself or a part of it, for instance the entry trimmed, or up to 15 digits from
    // anywhere, which are packed) or nothing to drop it. Survivors keep their order.
    // Returns how many entries were dropped.
    template <typename Map> qint64 compactMap(Map map) {
        const size_t n = m_keys.size();
        size_t kept = 0;
        size_t write = 0; // next free text byte; texts only move towards the front
        qint64 texts = 0;
        for (size_t i = 0; i < n; ++i) {
            const quint64 key = m_keys[i];
            const NumberEntry entry = entryOf(key);
            const std::optional<QByteArrayView> result = map(entry.view(), static_cast<qint64>(i));
            if (!result) {
                continue;
            }
            quint64 packed;
            const bool whole = result->data() == entry.data() && result->size() == entry.size();
            if (whole && IsPacked(key)) {
                m_keys[kept++] = key;
            } else if (!whole && PackedDigits::Pack(*result, &packed)) {
                m_keys[kept++] = packed;
            } else {
                m_keys[kept++] = placeText(write, *result);
                ++texts;
            }
        }
        m_keys.resize(kept);
        m_text.resize(write);
        m_texts = texts;
        return static_cast<qint64>(n - kept);
    }
    // One pass in place: keeps the entries for which `keep(entry, index)` holds.
    template <typename Keep> qint64 compact(Keep keep) {
        return compactMap([&keep](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
            if (keep(entry, i)) {
                return entry;
            }
            return std::nullopt;
        });
    }

    // The same on keys, for fast loops: keeps the entries for which `keep(key, index)`
    // holds. A text key may be read with entryOf() inside `keep`.
    template <typename Keep> qint64 compactKeys(Keep keep) {
        const size_t n = m_keys.size();
        size_t kept = 0;
        size_t write = 0;
        qint64 texts = 0;
        for (size_t i = 0; i < n; ++i) {
            const quint64 key = m_keys[i];
            if (!keep(key, static_cast<qint64>(i))) {
                continue;
            }
            if (IsPacked(key)) {
                m_keys[kept++] = key;
            } else {
                const NumberEntry entry = entryOf(key);
                m_keys[kept++] = placeText(write, entry.view());
                ++texts;
            }
        }
        m_keys.resize(kept);
        m_text.resize(write);
        m_texts = texts;
        return static_cast<qint64>(n - kept);
    }

    // Rebuilds the list in the order given: entry k becomes the old entry order[k].
    // `order` may name an entry more than once or leave entries out.
    template <typename Index> void permute(const std::vector<Index> &order) {
        NumberList result;
        result.reserve(static_cast<qint64>(order.size()), textBytes());
        for (const Index i : order) {
            result.append(at(static_cast<qint64>(i)));
        }
        swap(result);
    }
    // Hands the keys over for sorting, leaving the list empty (the texts go with it).
    RawArray<quint64> takeKeys() {
        RawArray<quint64> keys;
        keys.swap(m_keys);
        clear();
        return keys;
    }
    // Becomes `keys`, whose text keys are those of `texts` in the same order (packed
    // keys may stand anywhere between them); `texts` is left empty.
    void assign(RawArray<quint64> &&keys, NumberList &&texts) {
        NumberList list;
        list.m_keys.swap(keys);
        list.m_text.swap(texts.m_text);
        list.m_texts = texts.m_texts;
        texts.clear();
        swap(list);
    }
    // Exchanges entries i and j (for shuffling in place); after a run of exchanges,
    // settleText() puts the texts back in list order.
    void exchange(qint64 i, qint64 j) { std::swap(m_keys[static_cast<size_t>(i)], m_keys[static_cast<size_t>(j)]); }
    void settleText();

    // The entries as a list of texts (decoded from the system code page), for views.
    QStringList texts(qint64 from, qint64 to) const;

    friend bool operator==(const NumberList &a, const NumberList &b);

private:
    static constexpr quint64 kTextFlag = quint64(1) << 63;
    static constexpr int kLengthBits = 23;
    static constexpr quint64 kLengthMask = (quint64(1) << kLengthBits) - 1;
    // A text at least this long keeps its length in the 8 bytes before it.
    static constexpr quint64 kLongText = kLengthMask;
    static quint64 TextKey(size_t from, size_t length) {
        return kTextFlag | (static_cast<quint64>(from) << kLengthBits) | std::min<quint64>(length, kLongText);
    }
    // Where a text key's entry starts in the buffer: its length, when long, comes first.
    static size_t TextStart(quint64 key) { return static_cast<size_t>((key & ~kTextFlag) >> kLengthBits); }
    size_t TextFrom(quint64 key) const { return TextStart(key) + ((key & kLengthMask) == kLongText ? 8 : 0); }
    qsizetype TextLength(quint64 key) const {
        const quint64 length = key & kLengthMask;
        if (length != kLongText) {
            return static_cast<qsizetype>(length);
        }
        quint64 stored;
        std::memcpy(&stored, m_text.data() + TextStart(key), 8);
        return static_cast<qsizetype>(stored);
    }
    void appendText(QByteArrayView entry);
    // Writes `text` at `write` (no further than where it stood) and returns its key.
    quint64 placeText(size_t &write, QByteArrayView text);

    RawArray<quint64> m_keys;
    RawArray<char> m_text;
    qint64 m_texts = 0; // entries that are texts
};

// Appends every entry of the number text file at `path` to `list`: the bytes up to
// the first NUL are split into lines ending at CR, LF or CR LF; a last line without a
// line end counts, a line end at the very end adds nothing, nothing is trimmed.
// On failure the list keeps what it had and `error` says why. `progress` hears of
// every block read (bytes so far, file size); when it throws, the list is left with
// what was read by then.
bool ReadNumberFile(const QString &path, NumberList &list, QString *error, const ProgressFn &progress = {});

// Reads a number text file a piece at a time, for lists too large to hold at once
// (the batch tool sorts such a list piece by piece). Lines split as ReadNumberFile
// says; a line that straddles two pieces goes whole into the second.
class NumberFileReader {
public:
    NumberFileReader();
    ~NumberFileReader();
    NumberFileReader(const NumberFileReader &) = delete;
    NumberFileReader &operator=(const NumberFileReader &) = delete;

    bool open(const QString &path, QString *error);
    // Appends entries to `list` until the file ends or the list holds `limit` bytes or
    // more (its entry bytes plus 4 bytes an entry; checked after each block of 128 KB).
    // On a read error returns false with `error` saying why.
    bool read(NumberList &list, qint64 limit, QString *error, const ProgressFn &progress = {});
    bool atEnd() const;
    qint64 fileSize() const; // 0 for a pipe

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Writes a number text file entry by entry, each followed by CR LF. A new file
// replaces an earlier one of that name only at commit(): a writer given up or
// destroyed before then leaves nothing of its own and the earlier file as it was.
class NumberFileWriter {
public:
    NumberFileWriter() = default;
    ~NumberFileWriter() { abandon(); }
    NumberFileWriter(const NumberFileWriter &) = delete;
    NumberFileWriter &operator=(const NumberFileWriter &) = delete;

    bool open(const QString &path, QString *error);
    // Appends one entry and its CR LF. A write error is kept and reported by commit().
    void write(QByteArrayView entry) {
        const size_t n = static_cast<size_t>(entry.size());
        char *to = room(n + 2);
        if (n > 0) {
            std::memcpy(to, entry.data(), n);
        }
        to[n] = '\r';
        to[n + 1] = '\n';
        m_used += n + 2;
    }
    void write(const NumberEntry &entry) { write(entry.view()); }
    // Appends the digits of a packed key (NumberList::IsPacked) and CR LF.
    void writeKey(quint64 key) {
        char *to = room(PackedDigits::kMaxDigits + 2);
        const qsizetype n = PackedDigits::Unpack(key, to);
        to[n] = '\r';
        to[n + 1] = '\n';
        m_used += static_cast<size_t>(n) + 2;
    }
    // Writes out what is buffered, then renames the new file over the target.
    bool commit(QString *error);
    // Removes the new file; the target stays as it was.
    void abandon();

private:
    // Room for `n` bytes plus NumberList::kSlack more to scribble on (an unpacked key
    // writes sixteen bytes whatever its length).
    char *room(size_t n) {
        if (m_used + n + NumberList::kSlack > m_buffer.size()) {
            makeRoom(n);
        }
        return m_buffer.data() + m_used;
    }
    void makeRoom(size_t n);
    bool flush();

    QString m_path;
    QFile m_file;
    bool m_inPlace = false; // writing the target itself (it did not exist)
    bool m_failed = false;
    QString m_failure;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

// Writes entries [from, to) of `list` to `path`, each followed by CR LF, replacing the
// file only once everything is written. `progress` hears every few thousand entries
// (entries so far, entries to write); when it throws, nothing is left of the new file
// and an earlier file of that name is as it was.
bool WriteNumberFile(const QString &path, const NumberList &list, qint64 from, qint64 to, QString *error,
                     const ProgressFn &progress = {});
inline bool WriteNumberFile(const QString &path, const NumberList &list, QString *error,
                            const ProgressFn &progress = {}) {
    return WriteNumberFile(path, list, 0, list.size(), error, progress);
}
