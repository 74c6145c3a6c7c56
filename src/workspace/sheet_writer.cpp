/*
 * Writes tabular rows into an .xlsx workbook through libxlsxwriter, with helpers that complete
 * save-dialog names and measure cell text width. The constructor reserves a temporary file beside
 * the target, opens a constant-memory workbook on it and starts the first sheet. AddRow hands each
 * row to Book::put and starts a new sheet, with the header repeated, when the row limit is
 * reached. Commit fits the column widths, closes the workbook and renames the temporary over the
 * target. Book holds all the state: only the first failure message is kept, and it makes IsOpen
 * false from then on.
 */
#include "workspace/sheet_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool IsXlsxName(const QString &path) {
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

QString CompleteSheetName(const QString &chosen) {
    if (IsXlsxName(chosen) || chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        return chosen;
    }
    // For example, "report.txt" becomes "report.txt.csv" and "data" becomes "data.csv".
    return chosen + QStringLiteral(".csv");
}

namespace {

// East Asian wide and full-width characters: the ranges a spreadsheet draws two columns wide.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

int SheetTextWidth(QStringView text) {
    int width = 0;
    // toUcs4 joins surrogate pairs, so a character above U+FFFF, such as one in the 0x20000 range,
    // is counted once, as wide.
    for (char32_t c : text.toUcs4()) {
        width += IsWide(c) ? 2 : 1;
    }
    return width;
}

int SheetTextWidth(QByteArrayView utf8) {
    int width = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++width;
            ++p;
            continue;
        }
        // The lead byte sets the sequence length. For "中" (E4 B8 AD), length is 3 and c goes 0x04,
        // then 0x138, then 0x4E2D, which is wide, so it adds 2. A stray continuation byte (0x80 to
        // 0xBF) gets length 1 and counts as one narrow character.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        // A sequence cut short by the end of the data stops decoding there, and the outer loop
        // ends because p then passes end.
        for (int i = 1; i < length && p + i < end; ++i) {
            c = (c << 6) | (p[i] & 0x3F);
        }
        width += IsWide(c) ? 2 : 1;
        p += length;
    }
    return width;
}

struct XlsxWriter::Book {
    QString path;
    QString temporary; // the workbook is written here and renamed over `path` when complete
    QByteArray temporaryFolder;
    QByteArray sheetName;
    QList<QByteArray> header;
    QList<Column> columns;
    qint64 rowsPerSheet = RowsPerSheet;

    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *text = nullptr;
    lxw_format *headerText = nullptr;
    lxw_format *share = nullptr;
    int sheets = 0;
    lxw_row_t row = 0; // the next row of the current sheet
    QList<int> widest; // per column, in the current sheet
    QString error;

    ~Book() {
        if (workbook) {
            // Never committed: the library still owns its temporary files; closing writes the
            // workbook to our temporary name, which then goes.
            workbook_close(workbook);
        }
        if (!temporary.isEmpty()) {
            QFile::remove(temporary);
        }
    }

    // Only the first reason is kept, so a later failure cannot hide the cause. It always returns
    // false, so callers can write `return fail(...)`.
    bool fail(const QString &why) {
        if (error.isEmpty()) {
            error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, why);
        }
        return false;
    }

    static QString reason(lxw_error code) { return QString::fromUtf8(lxw_strerror(code)); }

    // Sets the widths of the current sheet's columns from the widest cells seen in it.
    void fitColumns() {
        for (int c = 0; c < widest.size(); ++c) {
            // Adds two units of padding and keeps the width between 8 and 255. An 11-digit phone
            // number gives 13; a cell 300 units wide gives 255.
            const double width = std::clamp(widest.at(c) + 2, 8, 255);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        }
    }

    bool startSheet() {
        if (sheet) {
            fitColumns();
        }
        ++sheets;
        // With a sheetName of "号码", the third sheet is named "号码 (3)".
        const QByteArray name = sheets == 1 ? sheetName : sheetName + QStringLiteral(" (%1)").arg(sheets).toUtf8();
        sheet = workbook_add_worksheet(workbook, name.constData());
        if (!sheet) {
            return fail(QStringLiteral("无法添加工作表"));
        }
        row = 0;
        // widest is reset for each sheet, so each sheet's columns fit only its own cells.
        widest = QList<int>(header.size(), 0);
        if (!header.isEmpty()) {
            worksheet_freeze_panes(sheet, 1, 0);
            if (!put(header, true)) {
                return false;
            }
        }
        return true;
    }

    bool put(const QList<QByteArray> &cells, bool isHeader) {
        if (widest.size() < cells.size()) {
            widest.resize(cells.size(), 0);
        }
        for (int c = 0; c < cells.size(); ++c) {
            const QByteArray &cell = cells.at(c);
            // Header cells are always text, and so are columns beyond the end of `columns`.
            const Column kind = isHeader ? Column::Text : columns.value(c, Column::Text);
            lxw_error code = LXW_NO_ERROR;
            int width = 0;
            if (kind == Column::Text || cell.isEmpty()) {
                code = worksheet_write_string(sheet, row, lxw_col_t(c), cell.constData(), isHeader ? headerText : text);
                width = SheetTextWidth(QByteArrayView(cell));
            } else if (kind == Column::Count) {
                code = worksheet_write_number(sheet, row, lxw_col_t(c), cell.toDouble(), nullptr);
                // For example, "12345" gives a width of 6.
                width = int(cell.size()) + 1;
            } else {
                code = worksheet_write_number(sheet, row, lxw_col_t(c), cell.toDouble(), share);
                width = 8; // "100.00%"
            }
            if (code != LXW_NO_ERROR) {
                return fail(reason(code));
            }
            widest[c] = std::max(widest.at(c), width);
        }
        // The row advances only after every cell of it was written.
        ++row;
        return true;
    }
};

XlsxWriter::XlsxWriter(const QString &path, const QString &sheetName, const QStringList &header, QList<Column> columns,
                       qint64 expectedRows, qint64 rowsPerSheet)
    : m_book(std::make_unique<Book>()) {
    Book &b = *m_book;
    b.path = path;
    b.sheetName = sheetName.toUtf8();
    for (const QString &title : header) {
        b.header.append(title.toUtf8());
    }
    b.columns = std::move(columns);
    // With a header, each sheet needs room for at least one data row. At a limit of 1, every new
    // sheet would be full with its header alone, and AddRow would open sheets without end.
    b.rowsPerSheet = std::max<qint64>(rowsPerSheet, header.isEmpty() ? 1 : 2);

    // A temporary name beside the target, so the finished file is renamed into place.
    const QFileInfo target(path);
    // QTemporaryFile replaces XXXXXX with a unique suffix, so "/home/u/list.xlsx" gets a name like
    // "/home/u/.list.xlsx.ab12Cd". Auto-removal is off, so the file outlives `reserve`, and Book's
    // destructor deletes it unless Commit succeeded.
    QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        b.fail(reserve.errorString());
        return;
    }
    b.temporary = reserve.fileName();
    reserve.close();

    lxw_workbook_options options{};
    // In constant-memory mode, rows are written out as they come, which is why put only ever moves
    // forward row by row.
    options.constant_memory = LXW_TRUE;
    // A sheet of a million rows is near the ZIP format's 4 GB limits only for very long lists.
    options.use_zip64 = expectedRows > 4 * RowsPerSheet ? LXW_TRUE : LXW_FALSE;
    // The library's own temporary files (a sheet of a million rows is some 300 MB) go
    // beside the target too, where there is room for the file, not into /tmp.
    b.temporaryFolder = QFile::encodeName(target.absolutePath()); // lives as long as the workbook
    options.tmpdir = b.temporaryFolder.data();
    const QByteArray name = QFile::encodeName(b.temporary);
    b.workbook = workbook_new_opt(name.constData(), &options);
    if (!b.workbook) {
        b.fail(QStringLiteral("无法创建工作簿"));
        return;
    }
    b.text = workbook_add_format(b.workbook);
    format_set_num_format(b.text, "@");
    b.headerText = workbook_add_format(b.workbook);
    format_set_num_format(b.headerText, "@");
    format_set_bold(b.headerText);
    b.share = workbook_add_format(b.workbook);
    format_set_num_format(b.share, "0.00%");
    // A failure here is recorded in error, which IsOpen then reports.
    b.startSheet();
}

XlsxWriter::~XlsxWriter() = default;

bool XlsxWriter::IsOpen() const {
    // IsOpen is also false after Commit, because Commit clears workbook.
    return m_book->workbook && m_book->sheet && m_book->error.isEmpty();
}

bool XlsxWriter::AddRow(const QList<QByteArray> &utf8Cells) {
    Book &b = *m_book;
    if (!IsOpen()) {
        return false;
    }
    // row counts the header. With the default limit and a header, each sheet takes 1048575 data
    // rows, which matches SheetsFor.
    if (qint64(b.row) >= b.rowsPerSheet && !b.startSheet()) {
        return false;
    }
    return b.put(utf8Cells, false);
}

bool XlsxWriter::AddRow(const QStringList &cells) {
    QList<QByteArray> utf8;
    utf8.reserve(cells.size());
    for (const QString &cell : cells) {
        utf8.append(cell.toUtf8());
    }
    return AddRow(utf8);
}

bool XlsxWriter::Commit() {
    Book &b = *m_book;
    if (!IsOpen()) {
        // Also reached on a second Commit. fail keeps an earlier message if there is one.
        return b.fail(QStringLiteral("无法创建工作簿"));
    }
    b.fitColumns();
    const lxw_error code = workbook_close(b.workbook);
    // Cleared at once, so the destructor never closes the workbook a second time, even when this
    // close failed.
    b.workbook = nullptr;
    if (code != LXW_NO_ERROR) {
        return b.fail(Book::reason(code));
    }
    // An existing file keeps its permissions; a new one gets those of a file the user creates.
    QFile::Permissions permissions = QFileInfo::exists(b.path)
                                         ? QFile::permissions(b.path)
                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(b.temporary, permissions);
    // The temporary is in the target's own folder, so rename replaces the target in one step,
    // without copying. If rename fails, the temporary is kept in `temporary` and the destructor
    // deletes it.
    if (std::rename(QFile::encodeName(b.temporary).constData(), QFile::encodeName(b.path).constData()) != 0) {
        return b.fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Cleared so that the destructor does not delete the file that now sits at `path`.
    b.temporary.clear();
    return true;
}

int XlsxWriter::SheetCount() const {
    return m_book->sheets;
}

QString XlsxWriter::Error() const {
    return m_book->error;
}
