#include "workspace/location_analysis.h"

#include "workspace/number_remain.h"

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
    // First the group of every number (0: none), with each group's size, so that the
    // group lists are allocated once at their final size rather than grown by copying.
    std::vector<int> slotOfEntry(static_cast<size_t>(total), 0);
    std::vector<qint64> entries(1, 0);
    std::vector<qint64> bytes(1, 0);
    for (qint64 i = 0; i < total; ++i) {
        const QByteArrayView entry = list.at(i);
        const QByteArrayView segment = SegmentOf(entry);
        const quint64 key = SegmentKey(segment);
        int slot = known.find(key);
        if (slot == 0) {
            ++stats.lookups;
            if (!lookup(segment, &province, &city)) {
                ++stats.ungrouped;
                report((i + 1) / 2);
                continue;
            }
            slot = table.ensure(province + QLatin1Char('#') + city);
            known.insert(key, slot);
            if (static_cast<size_t>(slot) >= entries.size()) {
                entries.resize(static_cast<size_t>(slot) + 1, 0);
                bytes.resize(static_cast<size_t>(slot) + 1, 0);
            }
        }
        slotOfEntry[static_cast<size_t>(i)] = slot;
        ++entries[static_cast<size_t>(slot)];
        bytes[static_cast<size_t>(slot)] += entry.size();
        report((i + 1) / 2);
    }
    for (int k = 1; k <= table.groupCount(); ++k) {
        table.slot(k).reserve(entries[static_cast<size_t>(k)], bytes[static_cast<size_t>(k)]);
    }
    for (qint64 i = 0; i < total; ++i) {
        if (const int slot = slotOfEntry[static_cast<size_t>(i)]) {
            table.slot(slot).append(list.at(i));
        }
        report((total + i + 1) / 2);
    }
    return stats;
}
