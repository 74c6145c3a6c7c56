#pragma once

#include "common/text_utils.h" // DigitPieces: the digit lists these functions take
#include "workspace/group_table.h"
#include "workspace/number_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>

// The segment of a number: its first 7 characters (all of it when shorter).
inline QByteArrayView SegmentOf(QByteArrayView entry) {
    return entry.first(std::min<qint64>(7, entry.size()));
}

// A segment packed into one integer (its length and its up to 7 bytes), so that a
// hash keyed by segment costs no allocation per number. Distinct segments give
// distinct keys.
inline quint64 SegmentKey(QByteArrayView segment) {
    const qint64 n = std::min<qint64>(7, segment.size());
    quint64 key = static_cast<quint64>(n);
    for (qint64 i = 0; i < n; ++i) {
        key = (key << 8) | static_cast<uchar>(segment[i]);
    }
    return key;
}

// Segment key -> slot map for the analyses that group by segment: open addressing over
// one flat array, so each number costs one probe (a QHash costs two dependent loads,
// and a list of ten million numbers meets a few hundred thousand segments).
class SegmentSlots {
public:
    // The slot of `key`, 0 when it has none.
    int find(quint64 key) const {
        for (size_t i = index(key);; i = (i + 1) & m_mask) {
            const Cell &c = m_cells[i];
            if (c.slot == 0 || c.key == key) {
                return c.slot;
            }
        }
    }
    // Starts fetching the memory `find(key)` will read, so that the look-ups of a batch
    // of keys wait for memory together rather than one after another.
    void prefetch(quint64 key) const { __builtin_prefetch(&m_cells[index(key)]); }
    // The slot of `segment`; the first time the segment is met, `make()` gives it one
    // (at least 1).
    template <typename Make> int slotOf(QByteArrayView segment, Make make) {
        const quint64 key = SegmentKey(segment);
        int slot = find(key);
        if (slot == 0) {
            slot = make();
            insert(key, slot);
        }
        return slot;
    }
    // Gives `key` the slot `slot` (at least 1); the key must not have one yet.
    void insert(quint64 key, int slot) {
        if ((m_used + 1) * 2 > m_cells.size()) {
            grow();
        }
        place(key, slot);
        ++m_used;
    }

private:
    struct Cell {
        quint64 key = 0;
        int slot = 0; // 0: empty
    };
    size_t index(quint64 key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
    void place(quint64 key, int slot) {
        size_t i = index(key);
        while (m_cells[i].slot != 0) {
            i = (i + 1) & m_mask;
        }
        m_cells[i] = {key, slot};
    }
    void grow() {
        std::vector<Cell> old(m_cells.size() * 2);
        old.swap(m_cells);
        m_mask = m_cells.size() - 1;
        --m_shift;
        for (const Cell &c : old) {
            if (c.slot != 0) {
                place(c.key, c.slot);
            }
        }
    }
    std::vector<Cell> m_cells = std::vector<Cell>(1024);
    size_t m_mask = 1023;
    int m_shift = 54; // 64 - log2(size)
    size_t m_used = 0;
};


enum class MatchSide { Leading, Trailing };

// Whether some piece equals the entry's first (Leading) or last (Trailing) characters
// of the piece's length; a piece longer than the entry never matches.
bool MatchesAny(QByteArrayView entry, const QList<QByteArray> &pieces, MatchSide side);

// Keeps the matching entries (keep = true) or drops them (keep = false) in one pass;
// survivors keep their order. Returns how many entries were dropped.
qint64 FilterByMatch(NumberList &list, const QList<QByteArray> &pieces, MatchSide side, bool keep,
                     const ProgressFn &progress = {});

// Replaces `table` by the grouping of `list` by segment: group names are the
// segments, slots in the order of their first number, each list in list order.
void SplitBySegment(const NumberList &list, GroupTable &table, const ProgressFn &progress = {});

// A count box of the batch export ("每个文件", "个文件"): a decimal integer of at least 1.
bool ParseBatchCount(const QString &text, qint64 *value);

// The folder the batch export writes into, below the desktop folder.
QString BatchFolder(const QString &desktop);
// File k (from 1) of the batch export: folder + "/" + base + "_" + k + ".txt".
QString BatchFileName(const QString &folder, const QString &base, qint64 k);

// Writes the list in files of `perFile` numbers (the last one holds the rest), at
// most `limit` files (limit < 0: as many as needed), into `folder`, which is created
// when missing. Existing files of the same names are replaced. Stops at the first
// file that cannot be written; the files before it stay. Returns the files written
// through `written`.
bool ExportBatches(const NumberList &list, const QString &folder, const QString &base, qint64 perFile, qint64 limit,
                   qint64 *written, QString *error, const ProgressFn &progress = {});
