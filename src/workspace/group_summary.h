#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// "导出汇总": the table of an analysis result dialog as a file of its own, for reports:
// one row per group with its name columns, its number count and its share of all numbers,
// then a row "合计" with the sum.

struct SummaryRow {
    QStringList names; // the group's name columns (carrier; or province and city)
    qint64 count = 0;
};

// Writes `rows` to `path` under the header `nameHeaders` + "记录数", "占比". A path ending in
// ".xlsx" (any case) gets a spreadsheet (counts as number cells, shares as percentage
// cells, names as text cells); any other a CSV file in code page 936 with CR LF line ends,
// the share written "66.67%" and a field holding a comma or double quote quoted. Shares are
// of the sum of all counts (0 when it is 0). The file is replaced only when complete; on
// failure `error` says why.
bool WriteGroupSummary(const QString &path, const QStringList &nameHeaders, const QList<SummaryRow> &rows,
                       QString *error);
