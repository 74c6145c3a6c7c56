#include "workspace/location_analysis.h"

#include "workspace/number_remain.h"

#include <algorithm>
#include <vector>

LocationAnalysisStats AnalyseLocations(const NumberList &list, const SegmentLookup &lookup, GroupTable &table,
                                       const ProgressFn &progress) {
    table.clear();
    LocationAnalysisStats stats;
    // Segment cache: segment -> slot of its group, only for segments with a row.
    SegmentSlots known;
    QString province;
    QString city;
    const qint64 total = list.size();
    auto report = [&](qint64 done) {
        if (progress && (done % (1 << 16) == 0 || done == total)) {
            progress(done, total);
        }
    };
    // First the group of every number (0: no row), with each group's size, so that the
    // group lists are allocated once at their final size rather than grown by copying.
    std::vector<int> slotOfEntry(static_cast<size_t>(total), 0);
    std::vector<qint64> entries(1, 0);
    std::vector<qint64> bytes(1, 0);
    auto tally = [&](int slot, qint64 numbers, qint64 size) {
        if (static_cast<size_t>(slot) >= entries.size()) {
            entries.resize(static_cast<size_t>(slot) + 1, 0);
            bytes.resize(static_cast<size_t>(slot) + 1, 0);
        }
        entries[static_cast<size_t>(slot)] += numbers;
        bytes[static_cast<size_t>(slot)] += size;
    };
    qint64 unknownBytes = 0;
    // A segment's cache key: of a packed entry its first seven nibbles (a shorter entry
    // has zero nibbles there), of a text whose segment is digits the same, of any other
    // text its SegmentKey, which is larger than every packed one.
    constexpr int kSegmentShift = 4 * (PackedDigits::kMaxDigits - 7);
    auto segmentKey = [](const NumberEntry &entry) {
        const QByteArrayView segment = SegmentOf(entry);
        quint64 packed;
        return PackedDigits::Pack(segment, &packed) ? packed >> kSegmentShift : SegmentKey(segment);
    };
    // The segment cache is larger than the processor's caches: its cells are fetched
    // for a batch of numbers at a time.
    constexpr qint64 kBatch = 16;
    quint64 keys[kBatch];
    for (qint64 from = 0; from < total; from += kBatch) {
        const qint64 to = std::min(total, from + kBatch);
        for (qint64 i = from; i < to; ++i) {
            const quint64 entryKey = list.keyAt(i);
            keys[i - from] =
                NumberList::IsPacked(entryKey) ? entryKey >> kSegmentShift : segmentKey(list.entryOf(entryKey));
            known.prefetch(keys[i - from]);
        }
        for (qint64 i = from; i < to; ++i) {
            const quint64 entryKey = list.keyAt(i);
            const quint64 key = keys[i - from];
            int slot = known.find(key);
            const qint64 textSize = NumberList::IsPacked(entryKey) ? 0 : list.entryOf(entryKey).size();
            if (slot == 0) {
                ++stats.lookups;
                const NumberEntry entry = list.entryOf(entryKey);
                if (!lookup(SegmentOf(entry), &province, &city)) {
                    // Not remembered: a later number of the segment is asked again.
                    ++stats.unknown;
                    unknownBytes += textSize;
                    report((i + 1) / 2);
                    continue;
                }
                slot = table.ensure(province + QLatin1Char('#') + city);
                known.insert(key, slot);
            }
            slotOfEntry[static_cast<size_t>(i)] = slot;
            tally(slot, 1, textSize);
            report((i + 1) / 2);
        }
    }
    // The numbers without a row form their group after every known one, so the known
    // groups keep their slots.
    int unknownSlot = 0;
    if (stats.unknown > 0) {
        const QString unknownName = QString::fromUtf8(UnknownLocationGroup);
        unknownSlot = table.ensure(unknownName);
        table.setLast(unknownName);
        tally(unknownSlot, stats.unknown, unknownBytes);
    }
    for (int k = 1; k <= table.groupCount(); ++k) {
        table.slot(k).reserve(entries[static_cast<size_t>(k)], bytes[static_cast<size_t>(k)]);
    }
    for (qint64 i = 0; i < total; ++i) {
        const int slot = slotOfEntry[static_cast<size_t>(i)];
        NumberList &group = table.slot(slot != 0 ? slot : unknownSlot);
        const quint64 entryKey = list.keyAt(i);
        if (NumberList::IsPacked(entryKey)) {
            group.appendKey(entryKey);
        } else {
            group.append(list.entryOf(entryKey));
        }
        report((total + i + 1) / 2);
    }
    return stats;
}
