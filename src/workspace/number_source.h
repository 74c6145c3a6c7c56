#pragma once

#include "workspace/number_list.h"

#include <QString>

// Where numbers come from: every place numbers enter the program (import, drop, the
// phone book, segment files, the command line, the batch tool) reads through here.
//
// A number text file (one entry a line) is read exactly as ReadNumberFile reads it.
// Spreadsheets (.xlsx, .ods, .xls), delimited text (.csv, .tsv) and vCard phone books
// (.vcf) are read cell by cell: every cell, field or TEL value whose text, brought to
// its 11 digits as NormalizedNumber brings an entry, is one mobile number becomes one
// entry (sheet by sheet, row by row, column by column); everything else is skipped.
// Numeric cells count by their exact digits, formulas by their stored results.

// What a number source is, by its content where that is cheap (a zip or compound file
// is a spreadsheet whatever its name) and otherwise by the ending of its name.
enum class SourceKind { Text, Xlsx, Ods, Xls, Delimited, VCard };
SourceKind NumberSourceKind(const QString &path);

// What was read from one or more sources that are not text files.
struct SourceReport {
    qint64 sheets = 0;             // worksheets of spreadsheets
    qint64 rows = 0;               // records (lines) of delimited files
    qint64 cards = 0;              // vCards
    qint64 numbers = 0;            // entries taken
    qint64 skipped = 0;            // non-empty cells, fields or TEL values that are no mobile number
    bool cellSources = false;      // a spreadsheet was read
    bool fieldSources = false;     // a delimited file was read
    bool phoneBookSources = false; // a vCard file was read

    bool any() const { return cellSources || fieldSources || phoneBookSources; }
    void add(const SourceReport &other);
    // "从 3 个工作表读取 1,000,000 个号码，跳过 12,345 个单元格"; empty when only text
    // files were read.
    QString summary() const;
};

// Appends the numbers of the source at `path` to `list`. On failure the list keeps
// what it had and `error` names the file and the reason. `report` (may be null) hears
// what a source other than a text file gave. `progress` hears how far the reading has
// come; when it throws, the exception passes through and the list keeps what it had.
bool ReadNumberSource(const QString &path, NumberList &list, SourceReport *report, QString *error,
                      const ProgressFn &progress = {});

// The open dialogs' filter for number files, spreadsheets and phone books under the
// name `label`, followed by "所有文件 (*)".
QString NumberSourceFilter(const QString &label = QStringLiteral("号码文件"));

// Reads a segment file: a text file's lines as they are; of a spreadsheet, delimited
// file or phone book, the segment (first seven digits) of every number it holds,
// each segment once, in the order first met.
bool ReadSegmentSource(const QString &path, NumberList &segments, QString *error, const ProgressFn &progress = {});
