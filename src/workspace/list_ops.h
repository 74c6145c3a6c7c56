#pragma once

#include "workspace/number_list.h"

#include <QString>

// Operations that reorder or clean the number list in place. All are pure (no
// windows) and report progress through the optional callback.

// Text order: letters compare without case, otherwise byte by byte, and an entry
// comes before a longer one that begins with it (10, 1389, 139, 9). Entries that
// differ only in letter case end up next to their exact copies.
bool TextLess(QByteArrayView a, QByteArrayView b);
void SortText(NumberList &list, const ProgressFn &progress = {});
// The same into `sorted` (replaced), leaving `source` as it is: the sort needs no
// second array of the list's size beside the result.
void SortText(const NumberList &source, NumberList &sorted, const ProgressFn &progress = {});

// The shuffle's generator: one 32-bit state; a draw below m advances the state to
// state * 134775813 + 1 (mod 2^32) and returns the upper half of state * m.
class ShuffleRandom {
public:
    explicit ShuffleRandom(quint32 state) : m_state(state) {}
    // Milliseconds since midnight, universal time.
    static quint32 ClockState();
    quint32 below(quint32 m) {
        m_state = m_state * 134775813u + 1u;
        return static_cast<quint32>((static_cast<quint64>(m_state) * m) >> 32);
    }
    quint32 state() const { return m_state; }

private:
    quint32 m_state;
};

// For each position i from first to last, exchanges entry i with entry r, r drawn
// below n - 1. So one entry stays, two always swap, and the last entry never stays last.
void ShuffleList(NumberList &list, ShuffleRandom &random, const ProgressFn &progress = {});

// Sorts the list into text order and drops every entry equal (byte for byte) to the
// one before it. `removed` receives the dropped copies in descending text order.
void RemoveDuplicates(NumberList &list, NumberList &removed, const ProgressFn &progress = {});
// The same into `unique` (replaced), leaving `source` as it is.
void RemoveDuplicates(const NumberList &source, NumberList &unique, NumberList &removed,
                      const ProgressFn &progress = {});

// Sorts the list into text order straight into `out`, without rebuilding it (the list
// is left empty): what SortText then writing the list would give, or with
// `dropCopies` what RemoveDuplicates then writing would give, the dropped copies going
// to `copies` (when given) in ascending text order.
void WriteSorted(NumberList &list, bool dropCopies, NumberFileWriter &out, NumberList *copies = nullptr,
                 const ProgressFn &progress = {});

// Drops every entry that equals, ignoring letter case, a whole line of `phoneBook`.
// `removed` receives the dropped entries last first (the reverse of their list order).
void FilterByPhoneBook(NumberList &list, const NumberList &phoneBook, NumberList &removed,
                       const ProgressFn &progress = {});

// Removes the earliest entry equal to `entry`, letter case ignored (the delete of the
// list's context menu). Returns whether one was found.
bool RemoveFirstCopy(NumberList &list, QByteArrayView entry);

// Appends to `out` the entry with ASCII letters in lower case; the trail bytes of
// double-byte characters are left alone (they can look like letters).
void FoldCase(QByteArrayView entry, std::string &out);
