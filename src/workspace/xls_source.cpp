// .xls (BIFF) workbooks through freexl, and the compound files that hold something else.

#include "workspace/source_cells.h"

#include <QFile>

#include <freexl.h>

namespace NumberSources {

namespace {

// An encrypted .xlsx is a compound file holding the package encrypted, beside the
// stream that says how; the stream names are stored in UTF-16.
bool IsEncryptedPackage(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The stream name "EncryptionInfo" as 14 UTF-16 characters, 28 bytes, matched as raw bytes
    // anywhere in the file.
    const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
    QByteArray tail;
    // Reads 1 MiB blocks and carries the last 28 bytes of each into the next, so a name that
    // straddles a boundary is still found: one starting 6 bytes before the end of a block is whole
    // in the tail plus the following block.
    while (!file.atEnd()) {
        const QByteArray block = tail + file.read(1 << 20);
        if (block.contains(name)) {
            return true;
        }
        tail = block.right(name.size());
    }
    return false;
}

// A workbook saved with a password to open has a FILEPASS record among the first
// records of its globals, right after their BOF; everything past it is encrypted. The
// globals start in one sector, so the records are looked for in the file's bytes.
bool HasFilePass(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Only the first 1 MiB is searched; when the globals' BOF is not found there, the workbook
    // counts as having no FILEPASS.
    const QByteArray bytes = file.read(1 << 20);
    const QByteArray globalsBof("\x09\x08\x10\x00\x00\x06\x05\x00", 8);
    qsizetype at = bytes.indexOf(globalsBof);
    if (at < 0) {
        return false;
    }
    // Walks at most 32 records starting with the BOF itself. Each header is a little-endian type
    // and length, and the next record starts 4 + length bytes on: a length of 16 at offset 100
    // puts the next one at 120.
    for (int record = 0; record < 32 && at + 4 <= bytes.size(); ++record) {
        const int type = uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8);
        const int length = uchar(bytes[at + 2]) | (uchar(bytes[at + 3]) << 8);
        if (type == 0x002F) {
            return true;
        }
        if (type == 0x0085) {
            return false; // the sheets' list comes after where FILEPASS would be
        }
        at += 4 + length;
    }
    return false;
}

// Owns the freexl handle for one read. Construction either yields an open handle or throws
// SourceError after closing any half-opened one, and since copies are deleted, the destructor
// closes it exactly once.
class Workbook {
public:
    explicit Workbook(const QString &path) {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            if (m_handle) {
                freexl_close(m_handle);
                m_handle = nullptr;
            }
            throw SourceError{rc == FREEXL_INSUFFICIENT_MEMORY
                                  ? QStringLiteral("内存不足")
                                  : QStringLiteral("不是有效的 Excel 97-2003 工作簿或文件已损坏")};
        }
    }
    ~Workbook() {
        if (m_handle) {
            freexl_close(m_handle);
        }
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    const void *handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

// Turns one freexl cell into a CellClass through CellSink, which also fills `key`. Integers go
// through the same double path as floating values, and a text cell without text counts as empty.
CellClass Classify(const FreeXL_CellValue &cell, quint64 *key) {
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return CellSink::ClassifyValue(double(cell.value.int_value), key);
    case FREEXL_CELL_DOUBLE:
        return CellSink::ClassifyValue(cell.value.double_value, key);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return cell.value.text_value ? CellSink::ClassifyUtf8(QByteArrayView(cell.value.text_value), key)
                                     : CellClass::Empty;
    case FREEXL_CELL_NULL:
        return CellClass::Empty;
    default:
        return CellClass::Other; // dates and times
    }
}

} // namespace

void ReadXlsWorkbook(const QString &path, NumberList &list, SourceReport &report, const ProgressFn &progress) {
    // Set before any check, so the report marks a cell source even when reading throws.
    report.cellSources = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SourceError{file.errorString()};
    }
    if (file.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        throw SourceError{QStringLiteral("不是 Excel 电子表格文件")};
    }
    file.close();
    // Both password checks read the raw file before freexl opens it.
    if (IsEncryptedPackage(path) || HasFilePass(path)) {
        throw SourceError{QStringLiteral("文件受密码保护，请先在表格程序中取消密码再导入")};
    }
    const Workbook workbook(path);
    unsigned int info = 0;
    if (freexl_get_info(workbook.handle(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        throw SourceError{QStringLiteral("文件受密码保护，请先在表格程序中取消密码再导入")};
    }
    unsigned int sheets = 0;
    if (freexl_get_info(workbook.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        throw SourceError{QStringLiteral("不是有效的 Excel 97-2003 工作簿或文件已损坏")};
    }
    CellSink sink(list);
    // Each sheet gets 1,000,000 progress units. Row 250 of 1,000 in the second sheet (s = 1) of
    // three reports 1,250,000 of 3,000,000. A workbook without sheets still has a nonzero total,
    // and a sheet without rows never divides by zero.
    constexpr qint64 kSheetScale = 1000000;
    const qint64 total = kSheetScale * std::max<qint64>(sheets, 1);
    ProgressPacer pacer(progress, 64);
    for (unsigned short s = 0; s < sheets; ++s) {
        ++report.sheets;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(workbook.handle(), s) != FREEXL_OK ||
            freexl_worksheet_dimensions(workbook.handle(), &rows, &columns) != FREEXL_OK) {
            throw SourceError{QStringLiteral("文件已损坏 (第 %1 个工作表无法读取)").arg(s + 1)};
        }
        for (unsigned int r = 0; r < rows; ++r) {
            pacer.step(kSheetScale * s + kSheetScale * qint64(r) / rows, total);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                // A cell freexl cannot return is passed over, not treated as an error.
                if (freexl_get_cell_value(workbook.handle(), r, c, &cell) != FREEXL_OK) {
                    continue;
                }
                quint64 key = 0;
                const CellClass cls = Classify(cell, &key);
                sink.take(cls, key);
            }
        }
    }
    // The last report reaches the total even when the final rows were paced away.
    if (progress) {
        progress(total, total);
    }
    // Added, not assigned, so several sources read into one report sum their counts.
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
}

} // namespace NumberSources
