#pragma once

#include "workspace/carrier.h"
#include "workspace/number_list.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// "导出归属地明细": the per-number location table, one line per entry of the list, the way
// users open it in a spreadsheet.

// What the location database says of a segment: its province, city and carrier text.
struct SegmentDetail {
    QString province, city, carrier;
};
// Answers whether a segment has a row and, when it has, fills `detail`.
using SegmentDetailLookup = std::function<bool(QByteArrayView segment, SegmentDetail *detail)>;

// The first line of the table.
inline constexpr char LocationDetailHeader[] = "号码,省份,城市,运营商";

// Writes the table of `list` to `path`: the header line, then for every entry, in list
// order and duplicates included, "number,province,city,carrier", each line ending in CR LF,
// in code page 936. Province, city and carrier come from the row of the entry's segment
// (its first 7 characters); a segment without a row leaves them empty, and a carrier
// text "未知" counts as none. An entry of 11 digits whose row gives no carrier (or that
// has no row) gets the carrier of its prefix in the carrier table of `plan`, written
// "中国" + 移动/联通/电信/广电, so today's numbers are named even where the location data
// is older than they are. A field holding a comma or a double quote is quoted. The file
// is replaced only when complete; on failure `error` says why and an existing file stays
// as it was. A `path` ending in ".xlsx" (any case) gets the same rows as a spreadsheet
// instead (XlsxWriter): the header row, every cell a text cell, the numbers included;
// beyond a sheet's 1,048,576 rows the rows go on in a second sheet, and so on.
bool WriteLocationDetail(const QString &path, const NumberList &list, const SegmentDetailLookup &lookup,
                         NumberingPlan plan, QString *error, const ProgressFn &progress = {});
