#include "workspace/location_analysis.h"

#include "workspace/special_sort.h"

#include <QHash>

LocationAnalysisStats AnalyseLocations(const NumberList &list, const SegmentLookup &lookup, GroupTable &table,
                                       const ProgressFn &progress) {
    table.clear();
    LocationAnalysisStats stats;
    // Segment cache: segment -> slot of its group, only for segments with a row.
    QHash<quint64, int> known;
    QString province;
    QString city;
    const qint64 total = list.size();
    for (qint64 i = 0; i < total; ++i) {
        const QByteArrayView entry = list.at(i);
        const QByteArrayView segment = SegmentOf(entry);
        const quint64 key = SegmentKey(segment);
        auto it = known.constFind(key);
        if (it == known.constEnd()) {
            ++stats.lookups;
            if (!lookup(segment, &province, &city)) {
                ++stats.ungrouped;
                if (progress && ((i + 1) % (1 << 16) == 0 || i + 1 == total)) {
                    progress(i + 1, total);
                }
                continue;
            }
            it = known.insert(key, table.ensure(province + QLatin1Char('#') + city));
        }
        table.slot(it.value()).append(entry);
        if (progress && ((i + 1) % (1 << 16) == 0 || i + 1 == total)) {
            progress(i + 1, total);
        }
    }
    return stats;
}
