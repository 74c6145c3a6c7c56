/*
 * Keeps named groups of numbers in slots numbered from 1, each owning its NumberList. Names are
 * found case-insensitively through case-folded keys. The sorted name index is rebuilt lazily, only
 * when read after an insertion or setLast, with one chosen group forced to the end. The helper
 * functions read groups in that index order and total them by the first "#" part of their names.
 */
#include "workspace/group_table.h"

#include "common/text_utils.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

// An empty table counts as sorted, so no rebuild is pending.
void GroupTable::clear() {
    m_slots.clear();
    m_names.clear();
    m_lookup.clear();
    m_lastKey.clear();
    m_index.clear();
    m_indexSlots.clear();
    m_sorted = true;
}

int GroupTable::slotOf(const QString &name) const {
    // 0 means "no such group", since slots start at 1.
    return m_lookup.value(name.toCaseFolded(), 0);
}

// The first spelling is kept: after "ABC", ensure("abc") returns the same slot and the name stays
// "ABC".
int GroupTable::ensure(const QString &name) {
    const QString key = name.toCaseFolded();
    if (const auto it = m_lookup.constFind(key); it != m_lookup.constEnd()) {
        return it.value();
    }
    m_slots.push_back(std::make_unique<NumberList>());
    m_names.push_back(name);
    const int k = static_cast<int>(m_slots.size());
    m_lookup.insert(key, k);
    m_sorted = false;
    return k;
}

void GroupTable::setLast(const QString &name) {
    // The named group need not exist yet. The mark is applied at the next sort.
    m_lastKey = name.toCaseFolded();
    m_sorted = false;
}

const QStringList &GroupTable::nameIndex() const {
    if (!m_sorted) {
        sortIndex();
    }
    return m_index;
}

QString GroupTable::nameAt(int pos) const {
    // Called for its side effect of re-sorting; pos must lie in 0..groupCount()-1.
    nameIndex();
    return m_names[static_cast<size_t>(m_indexSlots[static_cast<size_t>(pos)]) - 1];
}

int GroupTable::slotAt(int pos) const {
    nameIndex();
    return m_indexSlots[static_cast<size_t>(pos)];
}

void GroupTable::sortIndex() const {
    // The index is sorted once, after the analysis, rather than kept sorted on every
    // insertion: a segment split can make hundreds of thousands of groups.
    const int n = groupCount();
    QStringList lines;
    lines.reserve(n);
    for (int k = 1; k <= n; ++k) {
        // Each line reads name=slot, for example "广东#深圳=3". These lines are both the sort input
        // and the index's content.
        lines.append(m_names[static_cast<size_t>(k) - 1] + QLatin1Char('=') + QString::number(k));
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(n));
    for (const QString &line : std::as_const(lines)) {
        keys.push_back(collator.sortKey(line));
    }
    // The 0-based slot of the group that stands last; -1 when there is none.
    const int last = m_lastKey.isEmpty() ? -1 : m_lookup.value(m_lastKey, 0) - 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (a == last || b == last) {
            // Puts the last group after every other group.
            return b == last && a != last;
        }
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        if (c != 0) {
            return c < 0;
        }
        // Breaks ties between lines the case-insensitive collator calls equal by their exact
        // UTF-16 order.
        return lines[a] < lines[b];
    });
    m_index.clear();
    m_index.reserve(n);
    m_indexSlots.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        m_index.append(lines[order[static_cast<size_t>(i)]]);
        m_indexSlots[static_cast<size_t>(i)] = order[static_cast<size_t>(i)] + 1;
    }
    m_sorted = true;
}

bool ListHasName(const QStringList &lines, const QString &name) {
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is compared whole.
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

namespace {
// Part `k` of a group name whose parts are joined by "#" ("省#市"), as the result dialogs read it.
QString NamePart(const QString &name, int k) {
    return SplitText(name, QStringLiteral("#")).value(k);
}

void LargestFirst(QList<GroupCount> &counts) {
    std::stable_sort(counts.begin(), counts.end(),
                     [](const GroupCount &a, const GroupCount &b) { return a.count > b.count; });
}
} // namespace

QList<GroupCount> GroupCounts(const GroupTable &table) {
    QList<GroupCount> counts;
    for (int pos = 0; pos < table.groupCount(); ++pos) {
        // Uses index order, labelled by the part before the first "#".
        counts.append({NamePart(table.nameAt(pos), 0), table.slot(table.slotAt(pos)).size()});
    }
    return counts;
}

QList<GroupCount> TotalsByFirstPart(const GroupTable &table) {
    QList<GroupCount> totals;
    QHash<QString, qsizetype> where;
    // Merges groups by the first name part in index order. The stable sort then keeps index order
    // among equal totals; for example, 广东#深圳 30, 广东#广州 20 and 北京#北京 40 give 广东 50, then 北京 40.
    for (const GroupCount &group : GroupCounts(table)) {
        const auto it = where.constFind(group.label);
        if (it == where.constEnd()) {
            where.insert(group.label, totals.size());
            totals.append(group);
        } else {
            totals[*it].count += group.count;
        }
    }
    LargestFirst(totals);
    return totals;
}

QList<GroupCount> GroupsUnder(const GroupTable &table, const QString &first) {
    QList<GroupCount> groups;
    for (int pos = 0; pos < table.groupCount(); ++pos) {
        const QString name = table.nameAt(pos);
        // Takes only groups whose first part matches exactly, labelled by their second part and
        // sorted largest first.
        if (NamePart(name, 0) == first) {
            groups.append({NamePart(name, 1), table.slot(table.slotAt(pos)).size()});
        }
    }
    LargestFirst(groups);
    return groups;
}
