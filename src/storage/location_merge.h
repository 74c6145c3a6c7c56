#pragma once

#include "storage/location_db.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// Bringing the location database up to date from a segment table the user supplies.
//
// A segment table is text with one segment a line: the 7-digit segment (starting with 1),
// its province, its city and its carrier, separated by commas, tabs or "|" (each line
// by the first of tab, "|", "," it contains). The text is UTF-8 when it decodes as UTF-8
// without error (a byte-order mark is dropped), else GBK. Lines end in LF, CR LF or CR;
// blank lines are skipped; the first non-blank line is a header and skipped when its
// first field does not begin with a digit. Fields are trimmed of blanks and of one pair
// of enclosing double quotes; a line may end with an empty field (a trailing separator).

struct SegmentTable {
    QList<LocationRow> rows; // the good lines, in table order
    bool utf8 = false;       // how the text was read
    qint64 refused = 0;      // lines that are not a segment row
    qint64 firstBadLine = 0; // 1-based line number of the first refused line, 0 when none
    QString firstBadReason;  // why it was refused
};

// Reads the lines of a segment table. A line is refused when it does not have four
// fields, its segment is not 7 digits starting with 1, its province or city is empty,
// a field holds bytes that do not decode, or its segment was given on an earlier line.
SegmentTable ParseSegmentTable(QByteArrayView text);

struct LocationMergeCounts {
    qint64 added = 0;     // segments the database did not have
    qint64 replaced = 0;  // segments whose province, city or carrier changed
    qint64 unchanged = 0; // segments the database already had exactly so
};

// Merges `incoming` into `rows`: a segment already there has its first row (the one
// every lookup reads) replaced, a new one is added; the result is ordered by segment.
LocationMergeCounts MergeLocationRows(QList<LocationRow> &rows, const QList<LocationRow> &incoming);

struct LocationMergeReport {
    SegmentTable table;         // rows, refused lines and the first bad line
    LocationMergeCounts counts; // what the merge changed
    bool written = false;       // the database file was replaced
};

// Merges the segment table at `tablePath` into the location database at
// `databasePath` (SQLite, or a Jet file of the older program; the result is always
// SQLite). The database is held exclusively while it is merged, so a running program
// that holds it makes the merge fail. The new database is written beside the old one as
// `databasePath` + ".part" and renamed over it only when complete, so on any failure
// the old file stays as it was. Nothing is written when nothing changes or when
// `dryRun` is set. Returns false with `error` set when the table or the database cannot
// be read or the new file cannot be written; refused lines are no failure (they are
// counted in the report).
bool MergeSegmentTableFile(const QString &databasePath, const QString &tablePath, bool dryRun,
                           LocationMergeReport *report, QString *error);
