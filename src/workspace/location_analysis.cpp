#include "workspace/location_analysis.h"

#include "workspace/number_remain.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSegmentShift = 4 * (PackedDigits::kMaxDigits - 7);

// The six digits after the leading 1 of a packed entry of seven digits or more that
// starts with 1 (every mobile number), as 0..999999; -1 for any other key.
inline int MobileSegmentIndex(quint64 key) {
    const quint32 segment = static_cast<quint32>(key >> kSegmentShift); // seven nibbles, digit + 1
    if ((segment >> 24) != 2 || (segment & 0xF) == 0) {
        return -1;
    }
    int index = 0;
    for (int shift = 20; shift >= 0; shift -= 4) {
        index = index * 10 + static_cast<int>((segment >> shift) & 0xF) - 1;
    }
    return index;
}

// The cache key of any other entry's segment: of a packed entry its first seven
// nibbles (a shorter entry has zero nibbles there), of a text whose segment is digits
// the same, of any other text its SegmentKey, which is larger than every packed one.
quint64 OtherSegmentKey(const NumberEntry &entry) {
    const QByteArrayView segment = SegmentOf(entry);
    quint64 packed;
    return PackedDigits::Pack(segment, &packed) ? packed >> kSegmentShift : SegmentKey(segment);
}

} // namespace

LocationAnalysisStats AnalyseLocations(const NumberList &list, const SegmentLookup &lookup, GroupTable &table,
                                       const ProgressFn &progress) {
    table.clear();
    LocationAnalysisStats stats;
    // Segment cache, only for segments with a row: the slot of their group. Mobile
    // segments are looked up in a flat table (4 MB), the others in a hash.
    std::vector<int> mobileSlots(1000000, 0);
    SegmentSlots otherSlots;
    // The slot of each place: the database hands out one shared text per province and
    // city, so the texts' addresses tell places apart without building their names.
    QHash<QPair<const QChar *, const QChar *>, int> slotOfPlace;
    QString province;
    QString city;
    NumberList unknown; // numbers whose segment has no row, in list order
    const qint64 total = list.size();
    // The cache is larger than the processor's caches: its cells are fetched for a
    // batch of numbers at a time.
    constexpr qint64 kBatch = 16;
    int *cells[kBatch];
    quint64 otherKeys[kBatch];
    for (qint64 from = 0; from < total; from += kBatch) {
        if (progress && from % (1 << 16) == 0) {
            progress(from, total);
        }
        const qint64 to = std::min(total, from + kBatch);
        for (qint64 i = from; i < to; ++i) {
            const quint64 key = list.keyAt(i);
            const int index = NumberList::IsPacked(key) ? MobileSegmentIndex(key) : -1;
            if (index >= 0) {
                cells[i - from] = &mobileSlots[static_cast<size_t>(index)];
                __builtin_prefetch(cells[i - from]);
            } else {
                cells[i - from] = nullptr;
                otherKeys[i - from] =
                    NumberList::IsPacked(key) ? key >> kSegmentShift : OtherSegmentKey(list.entryOf(key));
                otherSlots.prefetch(otherKeys[i - from]);
            }
        }
        for (qint64 i = from; i < to; ++i) {
            int *cell = cells[i - from];
            int slot = cell ? *cell : otherSlots.find(otherKeys[i - from]);
            const quint64 key = list.keyAt(i);
            if (slot == 0) {
                const NumberEntry entry = list.entryOf(key);
                ++stats.lookups;
                if (!lookup(SegmentOf(entry), &province, &city)) {
                    // Not remembered: a later number of the segment is asked again.
                    ++stats.unknown;
                    unknown.append(entry);
                    continue;
                }
                int &place = slotOfPlace[qMakePair(province.constData(), city.constData())];
                if (place == 0) {
                    place = table.ensure(province + QLatin1Char('#') + city);
                }
                slot = place;
                if (cell) {
                    *cell = slot;
                } else {
                    otherSlots.insert(otherKeys[i - from], slot);
                }
            }
            NumberList &group = table.slot(slot);
            if (NumberList::IsPacked(key)) {
                group.appendKey(key);
            } else {
                group.append(list.entryOf(key));
            }
        }
    }
    // The numbers without a row form their group after every known one, so the known
    // groups keep their slots.
    const QString unknownName = QString::fromUtf8(UnknownLocationGroup);
    const int rowGroup = table.slotOf(unknownName);
    if (stats.unknown > 0 && rowGroup == 0) {
        table.slot(table.ensure(unknownName)).swap(unknown);
    } else if (stats.unknown > 0) {
        // The database (or a table merged into it) has rows for the place 未知/未知: the
        // numbers without a row join that group, which keeps list order. Every segment is
        // in the cache by now, as that group's slot or as 0 (no row).
        NumberList merged;
        merged.reserve(table.slot(rowGroup).size() + unknown.size());
        for (qint64 i = 0; i < total; ++i) {
            const quint64 key = list.keyAt(i);
            const int index = NumberList::IsPacked(key) ? MobileSegmentIndex(key) : -1;
            const int slot = index >= 0
                                 ? mobileSlots[static_cast<size_t>(index)]
                                 : otherSlots.find(NumberList::IsPacked(key) ? key >> kSegmentShift
                                                                             : OtherSegmentKey(list.entryOf(key)));
            if (slot != 0 && slot != rowGroup) {
                continue;
            }
            if (NumberList::IsPacked(key)) {
                merged.appendKey(key);
            } else {
                merged.append(list.entryOf(key));
            }
        }
        table.slot(rowGroup).swap(merged);
    }
    // The group of unknown places stands last in the index, whether rows or missing rows made it.
    if (stats.unknown > 0 || rowGroup != 0) {
        table.setLast(unknownName);
    }
    if (progress) {
        progress(total, total);
    }
    return stats;
}
