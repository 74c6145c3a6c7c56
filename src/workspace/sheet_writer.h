#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Tables written as spreadsheets (.xlsx) for users who open our exports in Excel or
// LibreOffice: the same rows a CSV export holds, with a header row, phone numbers as text
// cells (a number cell would show 13800138000 as 1.38E+10 and lose leading zeros), and
// column widths that fit the longest cell.

// Whether `path` names a spreadsheet file: it ends in ".xlsx", in any case.
bool IsXlsxName(const QString &path);
// Completes a name chosen in a save dialog: a name ending in ".xlsx" or ".csv" (any case)
// stays as it is, any other gets ".csv".
QString CompleteSheetName(const QString &chosen);

// The width of `text` in a spreadsheet's character units: a wide (CJK, full-width) character
// counts as two, any other as one.
int SheetTextWidth(QStringView text);
// The same for UTF-8 bytes, without converting them first.
int SheetTextWidth(QByteArrayView utf8);

// A spreadsheet being written, row after row, with constant memory whatever its length.
// Rows beyond what one sheet holds (RowsPerSheet, header included) go on to a new sheet
// named "<name> (2)", "<name> (3)"... that starts with the header again. The file at `path`
// is replaced only by Commit(); until then (and after a failure) an existing file stays.
class XlsxWriter {
public:
    // The row count of one sheet in Excel and LibreOffice.
    static constexpr qint64 RowsPerSheet = 1048576;
    // How many sheets `rows` rows below a header take.
    static int SheetsFor(qint64 rows, qint64 rowsPerSheet = RowsPerSheet) {
        return rows <= 0 ? 1 : int((rows + rowsPerSheet - 2) / (rowsPerSheet - 1));
    }

    enum class Column {
        Text,  // a text cell
        Count, // a whole number, written as a number cell
        Share, // a fraction, written as a number cell shown as a percentage ("66.67%")
    };

    // `sheetName` names the first sheet; `columns` says how each column is written (all
    // text when empty); `expectedRows` is a hint (a very large file needs ZIP64);
    // `rowsPerSheet` is the sheet's row limit (the spreadsheet's own unless a smaller one
    // is asked for).
    XlsxWriter(const QString &path, const QString &sheetName, const QStringList &header, QList<Column> columns = {},
               qint64 expectedRows = 0, qint64 rowsPerSheet = RowsPerSheet);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // Whether the workbook could be started; `Error()` says why not.
    bool IsOpen() const;
    // Appends one row; the cells are UTF-8. Count and Share cells hold the number as text
    // ("12", "0.6667"). False once writing failed.
    bool AddRow(const QList<QByteArray> &utf8Cells);
    bool AddRow(const QStringList &cells);
    // Writes the file and puts it in place of `path`. False, with Error() set, on failure.
    bool Commit();
    // How many sheets the rows took so far.
    int SheetCount() const;
    QString Error() const;

private:
    struct Book;
    std::unique_ptr<Book> m_book;
};
