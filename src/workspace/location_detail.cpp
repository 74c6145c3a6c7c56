/*
 * Writes a list's per-number location table either as a GBK CSV file or, for an ".xlsx" name, as a
 * UTF-8 spreadsheet. Both paths look up each segment only once through SegmentSlots and keep what
 * the lookup gave in a vector. That vector starts with one placeholder, so the first looked-up
 * segment gets slot 1. An eleven-digit all-digit number whose row names no carrier gets the
 * carrier of the numbering plan. Both paths finish with a commit (QSaveFile or XlsxWriter), and a
 * failure before it reaches `fail`.
 */
#include "workspace/location_detail.h"

#include "common/gbk.h"
#include "workspace/csv_field.h"
#include "workspace/number_remain.h"
#include "workspace/sheet_writer.h"

#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// What follows the number on a segment's lines: ",province,city," and, when the row
// names one, the carrier.
struct SegmentPart {
    QByteArray text;
    bool hasCarrier = false;
};

// A null detail gives ",,,", so an unknown segment still fills the province, city and carrier
// columns, all empty. A carrier that is "未知" or empty leaves hasCarrier false, so the line gets
// the plan's carrier instead when the number qualifies.
SegmentPart PartOf(const SegmentDetail *detail) {
    SegmentPart part;
    part.text.append(',');
    if (detail) {
        AppendCsvField(part.text, Gbk::encode(detail->province));
        part.text.append(',');
        AppendCsvField(part.text, Gbk::encode(detail->city));
        part.text.append(',');
        // Some rows of the shipped data say "未知": that is no carrier either.
        if (detail->carrier != QString::fromUtf8(Carrier::UnknownName)) {
            AppendCsvField(part.text, Gbk::encode(detail->carrier));
            part.hasCarrier = !detail->carrier.isEmpty();
        }
    } else {
        part.text.append(",,");
    }
    return part;
}

// The spreadsheet form of the table: the same rows as cells, every one a text cell.
bool WriteLocationDetailSheet(const QString &path, const NumberList &list, const SegmentDetailLookup &lookup,
                              NumberingPlan plan, QString *error, const ProgressFn &progress) {
    const qint64 total = list.size();
    XlsxWriter sheet(path, QStringLiteral("归属地明细"), QString::fromUtf8(LocationDetailHeader).split(u','), {},
                     total);
    auto fail = [&] {
        if (error) {
            *error = sheet.Error();
        }
        return false;
    };
    if (!sheet.IsOpen()) {
        return fail();
    }
    // Index 0 stays empty, so carrier code 0 gives an empty carrier cell.
    QByteArray planCarrier[5];
    for (int code = 1; code <= 4; ++code) {
        planCarrier[code] = (QStringLiteral("中国") + CarrierName(code)).toUtf8();
    }
    // Segment -> province, city and carrier cells, asked once per segment.
    struct SegmentCells {
        QByteArray province, city, carrier;
    };
    SegmentSlots slots;
    // The placeholder at index 0 makes each looked-up segment's slot equal to its index here.
    std::vector<SegmentCells> cells(1);
    SegmentDetail detail;
    QList<QByteArray> row(4);
    for (qint64 i = 0; i < total; ++i) {
        const NumberEntry entry = list.at(i);
        const QByteArrayView segment = SegmentOf(entry);
        const int slot = slots.slotOf(segment, [&] {
            // The detail is reset before each lookup so fields from an earlier segment cannot leak
            // into this one.
            detail = {};
            SegmentCells found;
            if (lookup(segment, &detail)) {
                found.province = detail.province.toUtf8();
                found.city = detail.city.toUtf8();
                if (detail.carrier != QString::fromUtf8(Carrier::UnknownName)) {
                    found.carrier = detail.carrier.toUtf8();
                }
            }
            cells.push_back(std::move(found));
            return static_cast<int>(cells.size() - 1);
        });
        const SegmentCells &known = cells[static_cast<size_t>(slot)];
        // ASCII entries are copied as they are; any other entry is read as GBK and converted to
        // UTF-8 for the sheet.
        const bool ascii = std::all_of(entry.begin(), entry.end(), [](char c) { return uchar(c) < 0x80; });
        row[0] = ascii ? QByteArray(entry.data(), entry.size()) : Gbk::decode(entry).toUtf8();
        row[1] = known.province;
        row[2] = known.city;
        // The plan's carrier is used only when the row gave none and the entry is eleven digits.
        row[3] = known.carrier.isEmpty() && entry.size() == 11 && IsAllDigits(entry)
                     ? planCarrier[CarrierCodeOf(entry, plan)]
                     : known.carrier;
        if (!sheet.AddRow(row)) {
            return fail();
        }
        // Reports every 65536 rows: at i = 65535, for example, it reports 65536 done.
        if (progress && (i & 0xFFFF) == 0xFFFF) {
            progress(i + 1, total);
        }
    }
    if (progress) {
        progress(total, total); // before the commit: a cancel here still leaves no file
    }
    // A failed commit also goes through fail, which copies the writer's error text.
    return sheet.Commit() || fail();
}

} // namespace

bool WriteLocationDetail(const QString &path, const NumberList &list, const SegmentDetailLookup &lookup,
                         NumberingPlan plan, QString *error, const ProgressFn &progress) {
    if (IsXlsxName(path)) {
        return WriteLocationDetailSheet(path, list, lookup, plan, error, progress);
    }
    QSaveFile file(path);
    // Cancelling the QSaveFile keeps the target file from being replaced; the message names the
    // path and the reason.
    auto fail = [&](const QString &why) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, why);
        }
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }

    // Carriers by numbering plan, indexed by carrier code (0: none).
    QByteArray planCarrier[5];
    for (int code = 1; code <= 4; ++code) {
        planCarrier[code] = Gbk::encode(QStringLiteral("中国") + CarrierName(code));
    }

    // Segment -> its part of the line, asked once per segment.
    SegmentSlots slots;
    std::vector<SegmentPart> parts(1);
    SegmentDetail detail;

    // The buffer is written out once it passes 1 MiB, and the extra 256 bytes of reserve cover the
    // line that crosses that mark. Progress is reported only at these flushes.
    constexpr qsizetype Chunk = 1 << 20;
    QByteArray buffer;
    buffer.reserve(Chunk + 256);
    buffer.append(Gbk::encode(QString::fromUtf8(LocationDetailHeader)));
    buffer.append("\r\n");
    const qint64 total = list.size();
    for (qint64 i = 0; i < total; ++i) {
        const NumberEntry entry = list.at(i);
        const QByteArrayView segment = SegmentOf(entry);
        const int slot = slots.slotOf(segment, [&] {
            detail = {};
            const bool known = lookup(segment, &detail);
            parts.push_back(PartOf(known ? &detail : nullptr));
            return static_cast<int>(parts.size() - 1);
        });
        const SegmentPart &part = parts[static_cast<size_t>(slot)];
        // The entry's own bytes go into the CSV, already in GBK, so no conversion is needed here.
        AppendCsvField(buffer, entry);
        buffer.append(part.text);
        if (!part.hasCarrier && entry.size() == 11 && IsAllDigits(entry)) {
            buffer.append(planCarrier[CarrierCodeOf(entry, plan)]);
        }
        buffer.append("\r\n");
        if (buffer.size() >= Chunk) {
            if (file.write(buffer) != buffer.size()) {
                return fail(file.errorString());
            }
            // resize(0) keeps the reserved capacity for the next chunk.
            buffer.resize(0);
            if (progress) {
                progress(i + 1, total);
            }
        }
    }
    if (progress) {
        progress(total, total); // before the commit: a cancel here still leaves no file
    }
    // The rest of the buffer is written before the commit, and a failure of either step cancels
    // the file.
    if (file.write(buffer) != buffer.size() || !file.commit()) {
        return fail(file.errorString());
    }
    return true;
}
