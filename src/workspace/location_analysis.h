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
    qint64 lookups = 0; // questions put to the database
    qint64 unknown = 0; // numbers whose segment has no row
};

// The group of the numbers whose segment has no row: province "未知", city "未知",
// saved as 归属地分析/未知/未知_<count>.txt.
inline constexpr char UnknownLocationGroup[] = "未知#未知";

// Replaces `table` by the grouping of `list` by province + "#" + city of each
// number's segment. A segment with a row is asked once and remembered; a segment
// without one is asked again for every number of it, and its numbers go to the group
// UnknownLocationGroup, so every number of the list is in exactly one group. Groups
// get their slots in the order of their first number, the unknown group after all
// others, and it stands last in the name index; each group's list keeps list order,
// duplicates included. When rows of the database name the place 未知/未知 themselves,
// their numbers and those without a row make one group, in that group's slot.
LocationAnalysisStats AnalyseLocations(const NumberList &list, const SegmentLookup &lookup, GroupTable &table,
                                       const ProgressFn &progress = {});
