#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// Reports how far a long operation has come; called every few thousand entries,
// never per entry, so the caller may yield to the event loop and paint progress.
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

// The workspace's number list: an ordered list of raw byte entries (the lines of the
// number files, in the system code page). Entries live back to back in one buffer,
// addressed by an offset table, so ten million short entries cost little more than
// their bytes. Entries are never taken out of the middle one at a time: removals go
// through compact(), which keeps the survivors in one pass.
class NumberList {
public:
    NumberList() { m_offsets.push_back(0); }

    qint64 size() const { return static_cast<qint64>(m_offsets.size()) - 1; }
    bool isEmpty() const { return m_offsets.size() == 1; }
    qint64 byteSize() const { return static_cast<qint64>(m_bytes.size()); }
    // The memory the list holds, its spare capacity included.
    qint64 footprint() const {
        return static_cast<qint64>(m_bytes.capacity() + m_offsets.capacity() * sizeof(qint64));
    }

    QByteArrayView at(qint64 i) const {
        const qint64 from = m_offsets[static_cast<size_t>(i)];
        const qint64 to = m_offsets[static_cast<size_t>(i) + 1];
        return QByteArrayView(m_bytes.data() + from, to - from);
    }
    QByteArrayView operator[](qint64 i) const { return at(i); }

    void append(QByteArrayView entry) {
        if (!entry.isEmpty()) {
            // The entry may point into our own buffer, which the insert can move.
            if (!m_bytes.empty() && entry.data() >= m_bytes.data() && entry.data() < m_bytes.data() + m_bytes.size()) {
                const std::vector<char> copy(entry.begin(), entry.end());
                m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
            } else {
                m_bytes.insert(m_bytes.end(), entry.begin(), entry.end());
            }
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

    // Removes entry i. Costs a move of everything behind it: for single edits only.
    void removeAt(qint64 i);

    // One pass in place: `map(entry, index)` returns the entry to keep (the entry
    // itself or a part of it, for instance the entry trimmed) or nothing to drop it.
    // Survivors keep their order. Returns how many entries were dropped.
    template <typename Map> qint64 compactMap(Map map) {
        const qint64 n = size();
        qint64 write = 0;    // next free byte
        qint64 kept = 0;     // survivors so far
        qint64 readFrom = 0; // start of entry i (m_offsets[kept] may already be rewritten)
        char *base = m_bytes.data();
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
            m_offsets[static_cast<size_t>(kept)] = write;
        }
        m_offsets.resize(static_cast<size_t>(kept) + 1);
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
            bytes += m_offsets[static_cast<size_t>(i) + 1] - m_offsets[static_cast<size_t>(i)];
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
        return a.m_offsets == b.m_offsets && a.m_bytes == b.m_bytes;
    }

private:
    std::vector<char> m_bytes;
    std::vector<qint64> m_offsets; // size() + 1 entries; entry i is [m_offsets[i], m_offsets[i + 1])
};

// Appends every entry of the number text file at `path` to `list`: the bytes up to
// the first NUL are split into lines ending at CR, LF or CR LF; a last line without a
// line end counts, a line end at the very end adds nothing, nothing is trimmed.
// On failure the list keeps what it had and `error` says why. `progress` hears of
// every block read (bytes so far, file size); when it throws, the list is left with
// what was read by then.
bool ReadNumberFile(const QString &path, NumberList &list, QString *error, const ProgressFn &progress = {});

// Writes entries [from, to) of `list` to `path`, each followed by CR LF, replacing the
// file only once everything is written. `progress` hears of every block written
// (entries so far, entries to write); when it throws, nothing is left of the new file
// and an earlier file of that name is as it was.
bool WriteNumberFile(const QString &path, const NumberList &list, qint64 from, qint64 to, QString *error,
                     const ProgressFn &progress = {});
inline bool WriteNumberFile(const QString &path, const NumberList &list, QString *error,
                            const ProgressFn &progress = {}) {
    return WriteNumberFile(path, list, 0, list.size(), error, progress);
}
