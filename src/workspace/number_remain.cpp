/*
 * Filters a number list by leading or trailing digit pieces, groups it by segment (its first seven
 * characters) into a group table, and writes it out as numbered batch files. The long loops pass
 * their optional progress callback through Report. SplitBySegment pairs a fresh SegmentSlots map
 * with the group table, so each number costs one probe.
 */
#include "workspace/number_remain.h"

#include "common/gbk.h"
#include "common/text_utils.h"

#include <QDir>

namespace {
constexpr qint64 kProgressStride = 1 << 16;

// Progress fires only when done is a multiple of 65536 or equals total; for 100000 entries that is
// at 65536 and 100000.
inline void Report(const ProgressFn &progress, qint64 done, qint64 total) {
    if (progress && (done % kProgressStride == 0 || done == total)) {
        progress(done, total);
    }
}
// The group name of a segment: digits (ASCII) read the same in code page 936, so the
// converter is needed only for other bytes; a split may meet hundreds of thousands
// of segments.
QString SegmentName(QByteArrayView segment) {
    for (const char c : segment) {
        if (static_cast<uchar>(c) >= 0x80) {
            return Gbk::decode(segment);
        }
    }
    return QString::fromLatin1(segment);
}
} // namespace

bool MatchesAny(QByteArrayView entry, const QList<QByteArray> &pieces, MatchSide side) {
    for (const QByteArray &piece : pieces) {
        // Returns on the first piece that matches, so an empty piece list never matches.
        if (side == MatchSide::Leading ? entry.startsWith(piece) : entry.endsWith(piece)) {
            return true;
        }
    }
    return false;
}

qint64 FilterByMatch(NumberList &list, const QList<QByteArray> &pieces, MatchSide side, bool keep,
                     const ProgressFn &progress) {
    const qint64 total = list.size();
    return list.compact([&](QByteArrayView entry, qint64 i) {
        Report(progress, i + 1, total);
        // An entry survives when its match result equals keep; with keep false, a matching entry
        // gives true == false and is dropped.
        return MatchesAny(entry, pieces, side) == keep;
    });
}

void SplitBySegment(const NumberList &list, GroupTable &table, const ProgressFn &progress) {
    table.clear();
    SegmentSlots slots;
    const qint64 total = list.size();
    for (qint64 i = 0; i < total; ++i) {
        const NumberEntry entry = list.at(i);
        const QByteArrayView segment = SegmentOf(entry);
        // Because the table was just cleared and slots starts empty, make() runs once per distinct
        // segment, and later entries with the same seven characters reuse the remembered slot.
        const int slot = slots.slotOf(segment, [&] { return table.ensure(SegmentName(segment)); });
        table.slot(slot).append(entry);
        Report(progress, i + 1, total);
    }
}

bool ParseBatchCount(const QString &text, qint64 *value) {
    qint64 v = 0;
    if (!ParseStrictInt(text, &v) || v < 1) {
        return false;
    }
    *value = v;
    return true;
}

QString BatchFolder(const QString &desktop) {
    return desktop + QStringLiteral("/数量分拣");
}

QString BatchFileName(const QString &folder, const QString &base, qint64 k) {
    return folder + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(k) + QStringLiteral(".txt");
}

bool ExportBatches(const NumberList &list, const QString &folder, const QString &base, qint64 perFile, qint64 limit,
                   qint64 *written, QString *error, const ProgressFn &progress) {
    qint64 files = 0;
    // *written is zeroed first and updated after each file, so after a failure it holds the count
    // of completed files.
    if (written) {
        *written = 0;
    }
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("无法创建文件夹 \"%1\"").arg(QDir::toNativeSeparators(folder));
        }
        return false;
    }
    if (perFile < 1) {
        if (error) {
            *error = QStringLiteral("每个文件的号码数必须大于0");
        }
        return false;
    }
    const qint64 total = list.size();
    // Each pass writes entries [from, to); with 10 entries, perFile 4 and no limit, files _1, _2
    // and _3 get 4, 4 and 2 entries, while limit 2 stops after the second file. An empty list
    // writes no file and returns true.
    for (qint64 from = 0; from < total && (limit < 0 || files < limit); from += perFile) {
        const qint64 to = std::min(total, from + perFile);
        if (!WriteNumberFile(BatchFileName(folder, base, files + 1), list, from, to, error)) {
            return false;
        }
        ++files;
        if (written) {
            *written = files;
        }
        if (progress) {
            progress(to, total);
        }
    }
    return true;
}
