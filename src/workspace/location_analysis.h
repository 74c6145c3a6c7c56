#pragma once

#include "workspace/group_table.h"
#include "workspace/number_list.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// The location database as the analysis sees it: answers whether a segment has a
// row and, when it has, its province and city.
using SegmentLookup = std::function<bool(QByteArrayView segment, QString *province, QString *city)>;

struct LocationAnalysisStats {
    qint64 lookups = 0;   // questions put to the database
    qint64 ungrouped = 0; // numbers whose segment has no row
};

// Replaces `table` by the grouping of `list` by province + "#" + city of each
// number's segment. A segment with a row is asked once and remembered; a segment
// without one is asked again for every number of it, and its numbers join no group.
// Groups get their slots in the order of their first number; each group's list
// keeps list order, duplicates included.
LocationAnalysisStats AnalyseLocations(const NumberList &list, const SegmentLookup &lookup, GroupTable &table,
                                       const ProgressFn &progress = {});
