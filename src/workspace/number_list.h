#pragma once

#include <QByteArrayView>
#include <QFile>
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

// The list's offset table: entry i is [at(i), at(i + 1)). Each block of 65 536 offsets
// is stored as 32-bit distances from the block's first offset, 4 bytes an entry rather
// than 8. A block whose bytes span 4 GB or more (entries averaging 64 KB) cannot be
// stored so: then the whole table turns to plain 64-bit offsets.
class NumberListOffsets {
public:
    static constexpr int kBlockShift = 16;
    static constexpr size_t kBlockMask = (size_t(1) << kBlockShift) - 1;

    NumberListOffsets() { push_back(0); }

    size_t size() const { return m_wide ? m_full.size() : m_low.size(); }
    qint64 operator[](size_t j) const { return m_wide ? m_full[j] : m_base[j >> kBlockShift] + m_low[j]; }
    qint64 back() const { return (*this)[size() - 1]; }
    void push_back(qint64 v) {
        // Within a block (all but one offset in 65 536) only the distance is stored.
        if (!m_wide && (m_low.size() & kBlockMask) != 0 &&
            static_cast<quint64>(v - m_base.back()) <= quint64(0xffffffffu)) {
            m_low.push_back(static_cast<quint32>(v - m_base.back()));
            return;
        }
        pushSlow(v);
    }
    // Keeps the first n offsets (n >= 1).
    void truncate(size_t n) {
        if (m_wide) {
            m_full.resize(n);
        } else {
            m_low.resize(n);
            m_base.resize(((n - 1) >> kBlockShift) + 1);
        }
    }
    void reserve(size_t n) {
        if (m_wide) {
            m_full.reserve(n);
        } else {
            m_low.reserve(n);
        }
    }
    // Memory held, spare capacity included.
    size_t footprint() const {
        return m_low.capacity() * sizeof(quint32) + m_base.capacity() * sizeof(qint64) +
               m_full.capacity() * sizeof(qint64);
    }
    // The raw 32-bit distances and the block bases, for the list's own fast loops.
    bool wide() const { return m_wide; }
    const quint32 *low() const { return m_low.data(); }
    const qint64 *bases() const { return m_base.data(); }
    void reset() {
        m_low.release();
        m_full.release();
        std::vector<qint64>().swap(m_base);
        m_wide = false;
        push_back(0);
    }
    void swap(NumberListOffsets &other) noexcept {
        m_low.swap(other.m_low);
        m_base.swap(other.m_base);
        m_full.swap(other.m_full);
        std::swap(m_wide, other.m_wide);
    }
    // Rewriting in place, for a compaction of a list under 4 GB (not wide): offsets
    // j = 1, 2, ... are set in order to values no larger than before, while the old
    // offsets behind j are still read. The new block bases gather in `bases` (which
    // starts as {0}) and replace the old ones at the end, when n offsets remain.
    void rewrite(std::vector<qint64> &bases, size_t j, qint64 v) {
        if ((j & kBlockMask) == 0) {
            bases.push_back(v);
        }
        m_low[j] = static_cast<quint32>(v - bases[j >> kBlockShift]);
    }
    void finishRewrite(std::vector<qint64> &bases, size_t n) {
        m_base.swap(bases);
        truncate(n);
    }
    friend bool operator==(const NumberListOffsets &a, const NumberListOffsets &b);

private:
    void pushSlow(qint64 v);
    void widen();

    RawArray<quint32> m_low;     // offset j - m_base[j >> kBlockShift]
    std::vector<qint64> m_base;  // the first offset of every block
    RawArray<qint64> m_full;     // the offsets themselves, once wide
    bool m_wide = false;
};

// The workspace's number list: an ordered list of raw byte entries (the lines of the
// number files, in the system code page). Entries live back to back in one buffer,
// addressed by an offset table of 4 bytes an entry, so ten million short entries cost
// little more than their bytes. Entries are never taken out of the middle one at a
// time: removals go through compact(), which keeps the survivors in one pass.
class NumberList {
public:
    // Builders may write this many bytes past the end of an entry (wide copies).
    static constexpr qint64 kSlack = 16;

    NumberList() = default;

    qint64 size() const { return static_cast<qint64>(m_offsets.size()) - 1; }
    bool isEmpty() const { return m_offsets.size() == 1; }
    qint64 byteSize() const { return static_cast<qint64>(m_bytes.size()); }
    // The memory the list holds, its spare capacity included.
    qint64 footprint() const { return static_cast<qint64>(m_bytes.capacity() + m_offsets.footprint()); }

    QByteArrayView at(qint64 i) const {
        const qint64 from = m_offsets[static_cast<size_t>(i)];
        const qint64 to = m_offsets[static_cast<size_t>(i) + 1];
        return QByteArrayView(m_bytes.data() + from, to - from);
    }
    QByteArrayView operator[](qint64 i) const { return at(i); }

    void append(QByteArrayView entry) {
        const qsizetype n = entry.size();
        if (n > 0) {
            // The entry may point into our own buffer, which growing can move.
            const char *from = entry.data();
            const char *base = m_bytes.data();
            if (base != nullptr && from >= base && from < base + m_bytes.size()) {
                const size_t at = static_cast<size_t>(from - base);
                m_bytes.ensureRoom(static_cast<size_t>(n));
                from = m_bytes.data() + at;
            }
            m_bytes.append(from, static_cast<size_t>(n));
        }
        m_offsets.push_back(static_cast<qint64>(m_bytes.size()));
    }
    void append(const NumberList &other);
    void reserve(qint64 entries, qint64 bytes);
    void clear();
    void swap(NumberList &other) noexcept {
        m_bytes.swap(other.m_bytes);
        m_offsets.swap(other.m_offsets);
    }

    // For bulk builders (file reading, sorting): room for an entry of up to `bytes`
    // bytes at the end of the buffer, with kSlack more writable bytes behind it; then
    // appendWritten(length) makes the first `length` of them the next entry.
    char *appendRoom(qint64 bytes) {
        m_bytes.ensureRoom(static_cast<size_t>(bytes + kSlack));
        return m_bytes.data() + m_bytes.size();
    }
    void appendWritten(qint64 length) {
        m_bytes.resize(m_bytes.size() + static_cast<size_t>(length));
        m_offsets.push_back(static_cast<qint64>(m_bytes.size()));
    }

    // Removes entry i. Costs a move of everything behind it: for single edits only.
    void removeAt(qint64 i);

    // One pass in place: `map(entry, index)` returns the entry to keep (the entry
    // itself or a part of it, for instance the entry trimmed) or nothing to drop it.
    // Survivors keep their order. Returns how many entries were dropped.
    template <typename Map> qint64 compactMap(Map map) {
        const qint64 n = size();
        qint64 write = 0; // next free byte
        char *base = m_bytes.data();
        // Offsets are rewritten in place while they are read ahead of the writes, when
        // no distance can overflow (under 4 GB in all); otherwise into a new table.
        const bool inPlace = !m_offsets.wide() && m_bytes.size() <= 0xffffffffu;
        NumberListOffsets rebuilt;
        std::vector<qint64> bases(1, 0);
        qint64 kept = 0;     // survivors so far
        qint64 readFrom = 0; // start of entry i
        for (qint64 i = 0; i < n; ++i) {
            const qint64 readTo = m_offsets[static_cast<size_t>(i) + 1];
            const QByteArrayView entry(base + readFrom, readTo - readFrom);
            const std::optional<QByteArrayView> result = map(entry, i);
            readFrom = readTo;
            if (!result) {
                continue;
            }
            if (result->size() > 0 && base + write != result->data()) {
                std::memmove(base + write, result->data(), static_cast<size_t>(result->size()));
            }
            write += result->size();
            ++kept;
            if (inPlace) {
                m_offsets.rewrite(bases, static_cast<size_t>(kept), write);
            } else {
                rebuilt.push_back(write);
            }
        }
        if (inPlace) {
            m_offsets.finishRewrite(bases, static_cast<size_t>(kept) + 1);
        } else {
            m_offsets.swap(rebuilt);
        }
        m_bytes.resize(static_cast<size_t>(write));
        return n - kept;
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

    // Rebuilds the list in the order given: entry k becomes the old entry order[k].
    // `order` may name an entry more than once or leave entries out.
    template <typename Index> void permute(const std::vector<Index> &order) {
        NumberList result;
        qint64 bytes = 0;
        for (const Index i : order) {
            bytes += at(static_cast<qint64>(i)).size();
        }
        result.reserve(static_cast<qint64>(order.size()), bytes);
        for (const Index i : order) {
            result.append(at(static_cast<qint64>(i)));
        }
        swap(result);
    }

    // The entries as a list of texts (decoded from the system code page), for views.
    QStringList texts(qint64 from, qint64 to) const;

    friend bool operator==(const NumberList &a, const NumberList &b) {
        return a.m_bytes.size() == b.m_bytes.size() && a.m_offsets == b.m_offsets &&
               (a.m_bytes.size() == 0 || std::memcmp(a.m_bytes.data(), b.m_bytes.data(), a.m_bytes.size()) == 0);
    }

private:
    RawArray<char> m_bytes;
    NumberListOffsets m_offsets; // size() + 1 offsets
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
    // For fast loops: room for `n` bytes plus NumberList::kSlack more to scribble on,
    // then advance(used) keeps the first `used` of them.
    char *room(size_t n) {
        if (m_used + n + NumberList::kSlack > m_buffer.size()) {
            makeRoom(n);
        }
        return m_buffer.data() + m_used;
    }
    void advance(size_t used) { m_used += used; }
    // Writes out what is buffered, then renames the new file over the target.
    bool commit(QString *error);
    // Removes the new file; the target stays as it was.
    void abandon();

private:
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
