#pragma once

#include "workspace/number_list.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The grouping an analysis hands to its result dialog: one number list per group
// (a "slot", numbered 1, 2, 3 ... in the order the groups were first met) and a name
// index of name + "=" + slot lines, sorted by the locale's case-insensitive text order.
// Names are matched ignoring letter case.
class GroupTable {
public:
    GroupTable() = default;
    GroupTable(GroupTable &&) = default;
    GroupTable &operator=(GroupTable &&) = default;

    // Drops every group (the release when a result dialog closes).
    void clear();
    bool isEmpty() const { return m_slots.empty(); }
    int groupCount() const { return static_cast<int>(m_slots.size()); }

    // The slot of `name` (case ignored), 0 when there is no such group.
    int slotOf(const QString &name) const;
    // The slot of `name`, creating the group (with an empty list) when it is new.
    int ensure(const QString &name);
    // Appends `entry` to the group `name`, creating the group when it is new.
    void add(const QString &name, QByteArrayView entry) { slot(ensure(name)).append(entry); }

    // Slot k, counting from 1.
    NumberList &slot(int k) { return *m_slots[static_cast<size_t>(k) - 1]; }
    const NumberList &slot(int k) const { return *m_slots[static_cast<size_t>(k) - 1]; }
    // The name of slot k as first added.
    QString slotName(int k) const { return m_names[static_cast<size_t>(k) - 1]; }

    // Makes the group `name` (case ignored; it may be created later) stand after every
    // other group in the name index, whatever the text order says. clear() forgets it.
    void setLast(const QString &name);

    // The sorted name index: name + "=" + slot lines.
    const QStringList &nameIndex() const;
    // Name and slot at position `pos` of the sorted index.
    QString nameAt(int pos) const;
    int slotAt(int pos) const;

private:
    void sortIndex() const;

    std::vector<std::unique_ptr<NumberList>> m_slots;
    std::vector<QString> m_names;
    QHash<QString, int> m_lookup; // case-folded name -> slot
    QString m_lastKey;            // case-folded name of the group that stands last, if any
    mutable QStringList m_index;
    mutable std::vector<int> m_indexSlots;
    mutable bool m_sorted = true;
};

// True when a list of name=value lines has a line whose name equals `name`, case ignored.
bool ListHasName(const QStringList &lines, const QString &name);

// A group's size, under its name or a part of it.
struct GroupCount {
    QString label;
    qint64 count = 0;
};

// The groups in the index's order with their sizes, named by the part of their names
// before the first "#" (the whole name when it has none).
QList<GroupCount> GroupCounts(const GroupTable &table);
// The sizes summed by the part of the names before the first "#" (a location's province),
// largest first; equal totals keep the index's order.
QList<GroupCount> TotalsByFirstPart(const GroupTable &table);
// The groups named `first` + "#" + rest, under their rest (a province's cities), largest
// first; equal sizes keep the index's order.
QList<GroupCount> GroupsUnder(const GroupTable &table, const QString &first);
