/*
 * Brings a location database up to date from a user's segment table. ParseSegmentTable decodes the
 * bytes, splits lines into cleaned fields, keeps the good rows and counts refused ones,
 * remembering the first. MergeLocationRows applies those rows to an in-memory row list keyed by
 * segment number. MergeSegmentTableFile parses the table first, then opens the database, merges a
 * copy of its rows and writes a new SQLite file while the opened database still holds its lock.
 */
#include "storage/location_merge.h"

#include "common/gbk.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

// Any invalid UTF-8 sequence sets hasError, and only then is the whole text decoded again as GBK;
// a leading byte-order mark is dropped after either decode.
QString DecodeTable(QByteArrayView text, bool *utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(text);
    *utf8 = !decoder.hasError();
    if (!*utf8) {
        decoded = Gbk::decode(text);
    }
    if (decoded.startsWith(QChar(0xFEFF))) {
        decoded.remove(0, 1);
    }
    return decoded;
}

// Trims, strips one pair of enclosing quotes and trims again: `  " 北京 " ` gives `北京`. A lone quote
// stays, and inner quotes are kept as they are.
QString CleanField(QString field) {
    field = field.trimmed();
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"')) {
        field = field.mid(1, field.size() - 2).trimmed();
    }
    return field;
}

QStringList SplitFields(const QString &line) {
    // The separator is chosen per line, tab before "|" before comma: `1300000,北京|北京,联通` splits on
    // "|" into two fields and is refused.
    const QChar separator = line.contains(u'\t') ? u'\t' : line.contains(u'|') ? u'|' : u',';
    QStringList fields = line.split(separator);
    for (QString &field : fields) {
        field = CleanField(field);
    }
    return fields;
}

bool IsSegment(const QString &text) {
    if (text.size() != 7 || text[0] != u'1') {
        return false;
    }
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Why a line is not a segment row, or an empty text when it is one.
QString RowProblem(const QStringList &fields) {
    // The order of the checks decides which reason is reported. The carrier alone may be empty.
    if (fields.size() != 4) {
        return QStringLiteral("应为 4 列（号段、省份、城市、运营商），实为 %1 列 "
                              "(4 fields expected: segment, province, city, carrier; found %1)")
            .arg(fields.size());
    }
    if (!IsSegment(fields[0])) {
        return QStringLiteral("号段\"%1\"不是以 1 开头的 7 位数字 (the segment must be 7 digits starting with 1)")
            .arg(fields[0]);
    }
    if (fields[1].isEmpty() || fields[2].isEmpty()) {
        return QStringLiteral("省份或城市为空 (the province or city is empty)");
    }
    for (const QString &field : fields) {
        // U+FFFD marks bytes the decoder could not map; a field holding it is refused whichever
        // decoding was used.
        if (field.contains(QChar::ReplacementCharacter) ||
            std::any_of(field.cbegin(), field.cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
            return QStringLiteral("含有无法识别的字符 (undecodable bytes or control characters)");
        }
    }
    return {};
}

} // namespace

SegmentTable ParseSegmentTable(QByteArrayView text) {
    SegmentTable table;
    QString decoded = DecodeTable(text, &table.utf8);
    // CR LF is replaced first so it counts as one break, not two: "a\r\nb\rc" gives three lines.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    decoded.replace(u'\r', u'\n');
    const QStringList lines = decoded.split(u'\n');

    QHash<QString, qint64> lineOfSegment;
    bool first = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qint64 lineNo = i + 1;
        if (lines[i].trimmed().isEmpty()) {
            continue;
        }
        QStringList fields = SplitFields(lines[i]);
        // Only the first non-blank line can be a header. split always yields at least one field,
        // so fields[0] exists; an empty first field is no header.
        const bool header = first && !fields[0].isEmpty() && !fields[0][0].isDigit();
        first = false;
        if (header) {
            continue;
        }
        // For example `1300000,北京,北京,联通,` splits into five fields, the last one empty.
        if (fields.size() == 5 && fields[4].isEmpty()) {
            fields.removeLast(); // a trailing separator
        }
        QString problem = RowProblem(fields);
        if (problem.isEmpty()) {
            // Only accepted lines are remembered, so a segment from a refused line may still come
            // later; a second good line of a segment is refused, naming the first.
            const auto earlier = lineOfSegment.constFind(fields[0]);
            if (earlier != lineOfSegment.cend()) {
                problem = QStringLiteral("号段 %1 在第 %2 行已经给出 (segment already given on line %2)")
                              .arg(fields[0])
                              .arg(*earlier);
            }
        }
        if (!problem.isEmpty()) {
            if (table.refused++ == 0) {
                table.firstBadLine = lineNo;
                table.firstBadReason = problem;
            }
            continue;
        }
        lineOfSegment.insert(fields[0], lineNo);
        table.rows.append({fields[0], fields[1], fields[2], fields[3]});
    }
    return table;
}

// firstRow maps each number to the index of its first row. Indices stay valid through the loop,
// which only appends; the sort runs afterwards and only when something was added, so replacements
// alone keep the table order.
LocationMergeCounts MergeLocationRows(QList<LocationRow> &rows, const QList<LocationRow> &incoming) {
    LocationMergeCounts counts;
    QHash<QString, qsizetype> firstRow;
    firstRow.reserve(rows.size());
    // Backwards, so that of several rows of one segment the first one stays in the hash.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        firstRow[rows[i].number] = i;
    }
    bool appended = false;
    for (const LocationRow &row : incoming) {
        const auto at = firstRow.constFind(row.number);
        if (at == firstRow.cend()) {
            // Recorded so that a later incoming row with the same number updates this row instead
            // of adding another.
            firstRow.insert(row.number, rows.size());
            rows.append(row);
            appended = true;
            ++counts.added;
            continue;
        }
        LocationRow &old = rows[*at];
        if (old.province == row.province && old.city == row.city && old.card == row.card) {
            ++counts.unchanged;
        } else {
            old = row;
            ++counts.replaced;
        }
    }
    if (appended) {
        // A stable sort by QString order keeps rows of one number in their old relative order, so
        // the first row stays first.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LocationRow &a, const LocationRow &b) { return a.number < b.number; });
    }
    return counts;
}

bool MergeSegmentTableFile(const QString &databasePath, const QString &tablePath, bool dryRun,
                           LocationMergeReport *report, QString *error) {
    *report = LocationMergeReport{};
    QFile tableFile(tablePath);
    if (!tableFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取号段表 %1：%2 (cannot read the segment table)")
                     .arg(tablePath, tableFile.errorString());
        return false;
    }
    const QByteArray text = tableFile.readAll();
    tableFile.close();
    report->table = ParseSegmentTable(text);

    // Held for the whole merge: no other copy of the program reads a half-merged state,
    // and a running program makes the merge fail rather than change under it.
    const std::unique_ptr<LocationDatabase> database = LocationDatabase::Open(databasePath, error);
    if (!database) {
        return false;
    }
    QList<LocationRow> rows = database->Rows();
    report->counts = MergeLocationRows(rows, report->table.rows);
    // A dry run still fills the report; when nothing is added or replaced, the file is left alone
    // and written stays false.
    if (dryRun || (report->counts.added == 0 && report->counts.replaced == 0)) {
        return true;
    }
    QString why;
    if (!LocationDatabase::WriteSqliteFile(databasePath, rows, &why)) {
        *error = QStringLiteral("无法写入数据库 %1：%2，原文件未改动 (cannot write the database; the old file is "
                                "unchanged)")
                     .arg(databasePath, why);
        return false;
    }
    report->written = true;
    return true;
}
