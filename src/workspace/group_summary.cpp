/*
 * Writes an analysis summary: it first sums all counts, then builds one row of cells per group
 * plus a 合计 row, each ending in its count and its share as a fraction. The same cell table then
 * feeds either XlsxWriter, for ".xlsx" paths, or a code page 936 CSV written through QSaveFile.
 */
#include "workspace/group_summary.h"

#include "common/gbk.h"
#include "workspace/csv_field.h"
#include "workspace/sheet_writer.h"

#include <QSaveFile>

bool WriteGroupSummary(const QString &path, const QStringList &nameHeaders, const QList<SummaryRow> &rows,
                       QString *error) {
    qint64 total = 0;
    for (const SummaryRow &row : rows) {
        total += row.count;
    }
    const QStringList header = nameHeaders + QStringList{QStringLiteral("记录数"), QStringLiteral("占比")};
    const int names = int(nameHeaders.size());
    // Every row as cells: the names, the count, and the share as a fraction.
    QList<QStringList> table;
    auto add = [&](QStringList cells, qint64 count) {
        // Pads or cuts the names to the header's name columns; the 合计 row fills its later name
        // columns with blanks.
        cells.resize(names);
        // For example, counts 2 and 1 give a total of 3 and shares 0.666667 and 0.333333; 合计 gets
        // 1.000000.
        const double share = total > 0 ? double(count) / double(total) : 0.0;
        table.append(cells + QStringList{QString::number(count), QString::number(share, 'f', 6)});
    };
    for (const SummaryRow &row : rows) {
        add(row.names, row.count);
    }
    add({QStringLiteral("合计")}, total);

    if (IsXlsxName(path)) {
        QList<XlsxWriter::Column> columns(names, XlsxWriter::Column::Text);
        columns << XlsxWriter::Column::Count << XlsxWriter::Column::Share;
        XlsxWriter sheet(path, QStringLiteral("汇总"), header, columns);
        for (const QStringList &cells : table) {
            sheet.AddRow(cells);
        }
        if (!sheet.Commit()) {
            if (error) {
                *error = sheet.Error();
            }
            return false;
        }
        return true;
    }

    QByteArray bytes = Gbk::encode(header.join(u',')) + "\r\n";
    for (const QStringList &cells : table) {
        for (int c = 0; c < names; ++c) {
            AppendCsvField(bytes, Gbk::encode(cells.at(c)));
            bytes.append(',');
        }
        // A count is plain digits, so Latin-1 is enough. The share is read back and printed as a
        // percentage: 0.666667 becomes "66.67%".
        bytes.append(cells.at(names).toLatin1()).append(',');
        bytes.append(QByteArray::number(cells.at(names + 1).toDouble() * 100.0, 'f', 2)).append("%\r\n");
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
