// .xlsx and .ods: a zip package of XML parts. The parts are taken from the package
// with liborcus's zip reader one at a time and streamed through its SAX parser, so
// that no document model is built: each cell is classified as it passes and only the
// entries taken are kept.

#include "common/gbk.h"
#include "workspace/source_cells.h"
#include "workspace/zip_part_stream.h"

#include <orcus/parser_base.hpp>
#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace NumberSources {

namespace {

// The largest sheet a spreadsheet program makes; repeated rows and cells stop there.
constexpr qint64 kMaxRows = 1048576;
// Only the .ods reader applies these caps: endCell clips column repeats to kMaxColumns per row,
// and endRow clips row repeats to kMaxRows per table.
constexpr qint64 kMaxColumns = 16384;
// At most this many non-empty cells are taken from an .ods, repetitions counted.
constexpr qint64 kMaxRepeatedCells = qint64(1) << 27;
// Progress is told as sheets done plus the share of the current sheet's part.
constexpr qint64 kSheetScale = 1000000;

using Element = orcus::sax::parser_element;
using Attribute = orcus::sax::parser_attribute;

// The do-nothing handler the SAX parser needs; the part handlers below override what they use.
struct PartHandler {
    // The members are not virtual: sax_parser is a template over the concrete handler, so a member
    // of the same name in a derived handler hides this one and is the one called.
    void doctype(const orcus::sax::doctype_declaration &) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void start_element(const Element &) {}
    void end_element(const Element &) {}
    void characters(std::string_view, bool) {}
    void attribute(std::string_view, std::string_view) {}
    void attribute(const Attribute &) {}
};

// The orcus parse_error a malformed part raises passes through here; ReadSheetPackage turns it
// into a SourceError.
template <typename Handler> void ParsePart(const std::vector<unsigned char> &bytes, Handler &handler) {
    if (bytes.empty()) {
        throw SourceError{QStringLiteral("文件已损坏 (工作表内容为空)")};
    }
    // The parser reads straight from `bytes`, which the caller keeps alive for the whole parse.
    orcus::sax_parser<Handler> parser(reinterpret_cast<const char *>(bytes.data()), bytes.size(), handler);
    parser.parse();
}

class Package {
public:
    // m_stream is built before m_archive, which takes its address, because the members are
    // declared in that order; load() reads the archive's directory and throws orcus::zip_error on
    // a broken archive.
    explicit Package(const QString &path)
        : m_path(path), m_stream(QFile::encodeName(path).constData()), m_archive(&m_stream) {
        m_archive.load();
        const size_t n = m_archive.get_file_entry_count();
        for (size_t i = 0; i < n; ++i) {
            // The names go into a set so has() is a lookup; a name that occurs twice is kept once.
            m_names.insert(std::string(m_archive.get_file_entry_name(i)));
        }
    }
    bool has(const std::string &name) const { return m_names.count(name) > 0; }
    std::vector<unsigned char> read(const std::string &name) const {
        std::vector<unsigned char> bytes;
        // A missing part or one that cannot be read throws a SourceError that names the part.
        if (!has(name) || !m_archive.read_file_entry(name, bytes)) {
            throw SourceError{QStringLiteral("文件已损坏 (缺少 %1)").arg(QString::fromStdString(name))};
        }
        return bytes;
    }

    // Parses the part `name` with `handler`: a piece of whole <item> elements at a time
    // where the part can be streamed (its text from the first item to the end of the last
    // one; `moved` hears how far), else the whole part at once.
    template <typename Handler>
    void parse(const std::string &name, std::string_view item, Handler &handler,
               const std::function<void(qint64 done, qint64 size)> &moved) const {
        // Streaming is used only when ZipPartStream can open the entry; otherwise the whole part
        // is read, and read() throws when the part is absent.
        ZipPartStream stream;
        if (!has(name) || !stream.open(m_path, name)) {
            ParsePart(read(name), handler);
            return;
        }
        // Progress is measured against the compressed size, at least 1 so the share computed in
        // `moved` never divides by zero.
        const qint64 size = std::max<qint64>(stream.compressedSize(), 1);
        std::string wrapped;
        const bool read = stream.run(item, [&](std::string_view piece, qint64 consumed) {
            // A piece holds many sibling elements, so it is wrapped in one <part> root to make a
            // single document. Each piece gets a fresh parser but the same handler, so the
            // handler's state (for example the shared string classes) builds up across pieces. No
            // handler acts on the extra "part" element.
            wrapped.assign("<part>");
            wrapped.append(piece);
            wrapped.append("</part>");
            orcus::sax_parser<Handler> parser(wrapped.data(), wrapped.size(), handler);
            parser.parse();
            if (moved) {
                moved(consumed, size);
            }
        });
        // A false return from run() means the entry could not be inflated.
        if (!read) {
            throw SourceError{QStringLiteral("文件已损坏 (%1 无法解压)").arg(QString::fromStdString(name))};
        }
    }

private:
    QString m_path;
    orcus::zip_archive_stream_fd m_stream;
    orcus::zip_archive m_archive;
    std::set<std::string> m_names;
};

// --- .xlsx ---------------------------------------------------------------------------

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

// The SAX parser reports an element's attributes before the element itself: handlers
// keep what they need of them until start_element.
struct RelsHandler : PartHandler {
    std::vector<Relationship> rels;
    Relationship pending;
    // Id, Type and Target arrive before their element starts and are gathered in `pending`.
    void attribute(const Attribute &a) {
        if (a.name == "Id") {
            pending.id = a.value;
        } else if (a.name == "Type") {
            pending.type = a.value;
        } else if (a.name == "Target") {
            pending.target = a.value;
        }
    }
    void start_element(const Element &e) {
        if (e.name == "Relationship") {
            rels.push_back(pending);
        }
        // Reset at every element start, so attributes of one element never carry over to the next.
        pending = {};
    }
};

// "xl/workbook.xml" gives "xl/"; a name without a slash gives "".
std::string FolderOf(const std::string &part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: absolute from the package root, or relative
// to the folder of the part that names it.
std::string ResolveTarget(const std::string &from, const std::string &target) {
    // Examples: from "xl/workbook.xml", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml"; from "xl/worksheets/sheet1.xml", "../media/a.png" becomes
    // "xl/media/a.png"; "/xl/workbook.xml" becomes "xl/workbook.xml".
    const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : FolderOf(from) + target;
    std::vector<std::string> parts;
    size_t start = 0;
    // Running while start <= size also visits the piece after the last slash; a ".." above the
    // root is dropped, and empty and "." pieces are skipped.
    while (start <= joined.size()) {
        const size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string piece = joined.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        // When no slash is left, slash equals the size and start passes it, which ends the loop.
        start = slash + 1;
    }
    std::string name;
    for (const std::string &piece : parts) {
        name += (name.empty() ? "" : "/") + piece;
    }
    return name;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::vector<Relationship> ReadRels(const Package &package, const std::string &part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the package root "" gives
    // "_rels/.rels".
    const std::string relsName = FolderOf(part) + "_rels/" + part.substr(FolderOf(part).size()) + ".rels";
    RelsHandler handler;
    // A part without a relationships part has no relationships; that is not an error.
    if (package.has(relsName)) {
        ParsePart(package.read(relsName), handler);
    }
    return handler.rels;
}

struct WorkbookHandler : PartHandler {
    std::vector<std::string> sheetIds; // relationship ids of the sheets, in the workbook's order
    std::string pendingId;
    void attribute(const Attribute &a) {
        // Only a namespaced "id" (the relationship id of a sheet) counts; a plain id attribute is
        // ignored.
        if (a.name == "id" && !a.ns.empty()) {
            pendingId = a.value;
        }
    }
    // Set only when the part's root element is a workbook; ReadXlsx refuses the file otherwise.
    bool isWorkbook = false;
    void start_element(const Element &e) {
        if (e.name == "workbook") {
            isWorkbook = true;
        } else if (e.name == "sheet") {
            // A sheet without a namespaced id pushes an empty id, which matches no relationship,
            // so the sheet is counted but gives no cells.
            sheetIds.push_back(pendingId);
        }
        pendingId.clear();
    }
};

// Shared strings, classified once each: 0 empty, 1 not a number, else the packed number.
struct SharedStringsHandler : PartHandler {
    // One entry for every <si>, in order, so a cell's shared string index is also its index here.
    std::vector<quint64> classes;
    std::string text;
    bool inText = false;
    // The depth of open <rPh> elements; while it is above zero, phonetic text stays out of the
    // string.
    int phonetic = 0;
    void start_element(const Element &e) {
        if (e.name == "si") {
            // The text of several <t> runs in one rich-text <si> is joined; the string is
            // classified at </si>.
            text.clear();
        } else if (e.name == "t") {
            inText = true;
        } else if (e.name == "rPh") {
            ++phonetic;
        }
    }
    void end_element(const Element &e) {
        if (e.name == "si") {
            quint64 key = 0;
            const CellClass cls = CellSink::ClassifyUtf8(QByteArrayView(text.data(), qsizetype(text.size())), &key);
            // An <si> without text classifies as empty and still pushes an entry, so the indices
            // stay aligned.
            classes.push_back(cls == CellClass::Number ? key : cls == CellClass::Empty ? 0 : 1);
        } else if (e.name == "t") {
            inText = false;
        } else if (e.name == "rPh") {
            --phonetic;
        }
    }
    void characters(std::string_view value, bool) {
        if (inText && phonetic == 0) {
            text += value;
        }
    }
};

struct XlsxSheetHandler : PartHandler {
    XlsxSheetHandler(CellSink &sink, const std::vector<quint64> &shared) : sink(sink), shared(shared) {}

    CellSink &sink;
    const std::vector<quint64> &shared;

    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inText = false;
    int phonetic = 0;
    std::string pendingType;
    std::string type;
    std::string value;
    std::string inlineText;

    void start_element(const Element &e) {
        if (e.name == "c") {
            inCell = true;
            // The cell's t attribute arrived before start_element; a cell without one gets an
            // empty type, because pendingType is cleared at every start.
            type.swap(pendingType);
            value.clear();
            inlineText.clear();
        } else if (inCell && e.name == "v") {
            inValue = true;
        } else if (inCell && e.name == "is") {
            inInline = true;
        } else if (inCell && e.name == "t") {
            // Only a <t> inside an inline string <is> collects text.
            inText = inInline;
        } else if (inCell && e.name == "rPh") {
            ++phonetic;
        }
        // Cleared here, so a "t" attribute of any other element never reaches a later cell.
        pendingType.clear();
    }
    void attribute(const Attribute &a) {
        if (a.name == "t") {
            pendingType = a.value;
        }
    }
    void characters(std::string_view text, bool) {
        // Only the <v> text is kept and the formula's <f> text is not, so a formula cell counts by
        // its stored result.
        if (inValue) {
            value += text;
        } else if (inText && phonetic == 0) {
            inlineText += text;
        }
    }
    void end_element(const Element &e) {
        if (e.name == "v") {
            inValue = false;
        } else if (e.name == "is") {
            inInline = false;
        } else if (e.name == "t") {
            inText = false;
        } else if (e.name == "rPh") {
            --phonetic;
        } else if (e.name == "c" && inCell) {
            inCell = false;
            takeCell();
        }
    }
    void takeCell() {
        // In an "s" cell, <v> holds an index into the shared strings: an empty <v> is an empty
        // cell, and text that is not all digits or an index past the end counts as not a number.
        if (type == "s") {
            if (value.empty()) {
                return;
            }
            char *end = nullptr;
            const unsigned long long index = std::strtoull(value.c_str(), &end, 10);
            if (*end != '\0' || index >= shared.size()) {
                sink.other();
                return;
            }
            const quint64 cls = shared[index];
            // Rebuilds the class from the 0 / 1 / key encoding of SharedStringsHandler.
            sink.take(cls == 0 ? CellClass::Empty : cls == 1 ? CellClass::Other : CellClass::Number, cls);
        } else if (type == "inlineStr") {
            // "inlineStr" is classified by its <is> text, "str" (a formula's text result) by its
            // <v>.
            sink.utf8(QByteArrayView(inlineText.data(), qsizetype(inlineText.size())));
        } else if (type == "str") {
            sink.utf8(QByteArrayView(value.data(), qsizetype(value.size())));
        } else if (type.empty() || type == "n") {
            quint64 key = 0;
            const CellClass cls = CellSink::ClassifyNumeral(value, &key);
            sink.take(cls, key);
        } else if (!value.empty()) {
            sink.other(); // a truth value, an error or a date
        }
    }
};

void ReadXlsx(const Package &package, NumberList &list, SourceReport &report, const ProgressFn &progress) {
    // Used when the root relationships name no officeDocument; when several do, the last one wins.
    std::string workbook = "xl/workbook.xml";
    for (const Relationship &rel : ReadRels(package, "")) {
        if (EndsWith(rel.type, "/officeDocument")) {
            workbook = ResolveTarget("", rel.target);
        }
    }
    if (EndsWith(workbook, ".bin")) {
        throw SourceError{QStringLiteral("不支持二进制工作簿 (.xlsb)，请在表格程序中另存为 .xlsx")};
    }
    WorkbookHandler sheets;
    ParsePart(package.read(workbook), sheets);
    // Reading a part whose root is not a workbook is refused with the same message as a package
    // that has none.
    if (!sheets.isWorkbook) {
        throw SourceError{QStringLiteral("不是电子表格文件 (压缩包里没有工作簿)")};
    }
    const std::vector<Relationship> rels = ReadRels(package, workbook);

    // Progress is told after each piece of a part (some ten thousand rows).
    const qint64 total = kSheetScale * qint64(std::max<size_t>(sheets.sheetIds.size(), 1));
    SharedStringsHandler shared;
    // The shared strings are read before any sheet because cells refer to them by index. A
    // sharedStrings relationship whose part is absent is skipped, and "s" cells then count as not
    // a number.
    for (const Relationship &rel : rels) {
        if (EndsWith(rel.type, "/sharedStrings")) {
            const std::string part = ResolveTarget(workbook, rel.target);
            if (package.has(part)) {
                // Told as the start of the first sheet: so 取消 is heard while the strings are read.
                package.parse(part, "si", shared, [&](qint64, qint64) {
                    if (progress) {
                        progress(0, total);
                    }
                });
            }
        }
    }

    // One sink serves every sheet, so its totals are added to the report once, at the end.
    CellSink sink(list);
    qint64 index = 0;
    for (const std::string &id : sheets.sheetIds) {
        // A sheet whose relationship is missing, or is not a worksheet (for example a chart
        // sheet), is counted in report.sheets but gives no cells.
        auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship &r) { return r.id == id; });
        ++report.sheets;
        if (rel != rels.end() && EndsWith(rel->type, "/worksheet")) {
            XlsxSheetHandler handler(sink, shared.classes);
            // Each sheet owns a span of kSheetScale: with three sheets the total is 3,000,000, and
            // halfway through the second sheet (index 1) progress is 1,000,000 + 500,000 =
            // 1,500,000.
            const qint64 base = kSheetScale * index;
            package.parse(ResolveTarget(workbook, rel->target), "row", handler, [&](qint64 done, qint64 size) {
                if (progress) {
                    progress(base + kSheetScale * done / size, total);
                }
            });
        }
        ++index;
        // Told at the end of every sheet, skipped ones too, so progress still reaches the total.
        if (progress) {
            progress(kSheetScale * index, total);
        }
    }
    // Added rather than assigned, so one report can sum several sources.
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
}

// --- .ods ----------------------------------------------------------------------------

struct OdsCell {
    // A run of equal non-empty cells in one row; `repeat` is how many columns it covers.
    CellClass cls;
    quint64 key;
    qint64 repeat;
};

struct OdsContentHandler : PartHandler {
    OdsContentHandler(CellSink &sink, SourceReport &report, ProgressPacer &pacer, qint64 size)
        : sink(sink), report(report), pacer(pacer), size(size) {}

    CellSink &sink;
    SourceReport &report;
    ProgressPacer &pacer;
    qint64 size;

    qint64 repeated = 0; // cells taken so far, repetitions counted
    // The nesting depth of <annotation> elements; comment text inside cells is ignored while it is
    // above zero.
    int annotation = 0;
    // Only the outermost table counts as a sheet; a table nested inside it does not.
    int tableDepth = 0;
    qint64 rowsOfTable = 0;
    qint64 rowRepeat = 1;
    std::vector<OdsCell> row;
    qint64 columnsOfRow = 0;
    bool inCell = false;
    qint64 cellRepeat = 1;
    std::string valueType;
    std::string value;
    std::string text;
    int paragraphs = 0;

    // The attributes of the element about to start.
    qint64 pendingRows = 1;
    qint64 pendingColumns = 1;
    qint64 pendingSpaces = 1;
    std::string pendingType;
    std::string pendingValue;

    // "3" gives 3; text that is not a whole number, zero or a negative number gives 1.
    static qint64 Count(std::string_view text) {
        const std::string copy(text);
        char *end = nullptr;
        const long long n = std::strtoll(copy.c_str(), &end, 10);
        return *end == '\0' && n > 0 ? qint64(n) : 1;
    }

    void attribute(const Attribute &a) {
        if (a.name == "number-rows-repeated") {
            pendingRows = Count(a.value);
        } else if (a.name == "number-columns-repeated") {
            pendingColumns = Count(a.value);
        } else if (a.name == "value-type" && a.ns == "office") {
            pendingType = a.value;
        } else if (a.name == "value" && a.ns == "office") {
            pendingValue = a.value;
        } else if (a.name == "c" && a.ns == "text") {
            // text:c is the space count of <text:s>, capped at 1024 spaces.
            pendingSpaces = std::min<qint64>(Count(a.value), 1024);
        }
    }
    void start_element(const Element &e) {
        // The pending attributes are reset after every start, so they apply only to their own
        // element.
        startElement(e);
        pendingRows = 1;
        pendingColumns = 1;
        pendingSpaces = 1;
        pendingType.clear();
        pendingValue.clear();
    }
    void startElement(const Element &e) {
        if (e.name == "annotation") {
            ++annotation;
        }
        if (annotation > 0) {
            return;
        }
        if (e.name == "table" && e.ns == "table") {
            // rowsOfTable starts again for each sheet, so kMaxRows limits every sheet on its own.
            if (tableDepth++ == 0) {
                ++report.sheets;
                rowsOfTable = 0;
            }
        } else if (e.name == "table-row") {
            // Progress is the row's byte offset in content.xml scaled to kSheetScale, passed
            // through the pacer.
            pacer.step(kSheetScale * qint64(e.begin_pos) / size, kSheetScale);
            rowRepeat = pendingRows;
            row.clear();
            columnsOfRow = 0;
        } else if (e.name == "table-cell" || e.name == "covered-table-cell") {
            inCell = true;
            cellRepeat = pendingColumns;
            // Swapping moves the pending attributes into the cell; start_element clears what is
            // left in the pending fields.
            valueType.swap(pendingType);
            value.swap(pendingValue);
            text.clear();
            paragraphs = 0;
        } else if (inCell && e.name == "p") {
            // Paragraphs are joined by newlines; text is collected only after the first <p>, so
            // whitespace between the cell's elements stays out.
            if (paragraphs++ > 0) {
                text += '\n';
            }
        } else if (inCell && e.name == "s") {
            text.append(size_t(pendingSpaces), ' ');
        } else if (inCell && e.name == "tab") {
            text += '\t';
        } else if (inCell && e.name == "line-break") {
            text += '\n';
        }
    }
    void characters(std::string_view chars, bool) {
        if (inCell && annotation == 0 && paragraphs > 0) {
            text += chars;
        }
    }
    void end_element(const Element &e) {
        if (e.name == "annotation") {
            --annotation;
            return;
        }
        if (annotation > 0) {
            return;
        }
        if (e.name == "table" && e.ns == "table") {
            --tableDepth;
        } else if ((e.name == "table-cell" || e.name == "covered-table-cell") && inCell) {
            inCell = false;
            endCell();
        } else if (e.name == "table-row") {
            endRow();
        }
    }
    void endCell() {
        // Clipped so a row never passes kMaxColumns; empty runs still use up columns but are not
        // stored.
        const qint64 repeat = std::min(cellRepeat, kMaxColumns - columnsOfRow);
        if (repeat <= 0) {
            return;
        }
        columnsOfRow += repeat;
        OdsCell cell{CellClass::Empty, 0, repeat};
        // Numeric types are classified by office:value, their exact stored value; strings and
        // untyped cells by their displayed text.
        if (valueType == "float" || valueType == "percentage" || valueType == "currency") {
            cell.cls = CellSink::ClassifyNumeral(value, &cell.key);
        } else if (valueType == "string" || valueType.empty()) {
            cell.cls = CellSink::ClassifyUtf8(QByteArrayView(text.data(), qsizetype(text.size())), &cell.key);
        } else {
            cell.cls = CellClass::Other; // a truth value, a date or a time
        }
        if (cell.cls != CellClass::Empty) {
            row.push_back(cell);
        }
    }
    void endRow() {
        // Example: with 1,048,570 rows already in the table, a row repeated 100 times is taken
        // only 6 times.
        const qint64 repeat = std::min(rowRepeat, kMaxRows - rowsOfTable);
        if (repeat <= 0) {
            return;
        }
        rowsOfTable += repeat;
        qint64 cells = 0;
        for (const OdsCell &cell : row) {
            cells += cell.repeat;
        }
        // Repetition makes many cells of few bytes; a document asking for more than any
        // spreadsheet program holds in memory is refused rather than followed.
        repeated += cells * repeat;
        // Only non-empty cells count: a row of 16,384 non-empty cells repeated 10,000 times makes
        // 163,840,000, more than 2^27 = 134,217,728, and is refused before any of its cells are
        // taken.
        if (repeated > kMaxRepeatedCells) {
            throw SourceError{QStringLiteral("文件中的单元格过多 (超过 %1 个)").arg(kMaxRepeatedCells)};
        }
        // A run covering 3 columns in a row repeated twice reaches the sink as two takes of repeat
        // 3, that is 6 cells.
        for (qint64 r = 0; r < repeat && !row.empty(); ++r) {
            for (const OdsCell &cell : row) {
                sink.take(cell.cls, cell.key, cell.repeat);
            }
        }
    }
};

void ReadOds(const Package &package, NumberList &list, SourceReport &report, const ProgressFn &progress) {
    if (package.has("META-INF/manifest.xml")) {
        const std::vector<unsigned char> manifest = package.read("META-INF/manifest.xml");
        const std::string_view text(reinterpret_cast<const char *>(manifest.data()), manifest.size());
        // A plain text search of the manifest for the element that marks encrypted entries.
        if (text.find("encryption-data") != std::string_view::npos) {
            throw SourceError{QStringLiteral("文件受密码保护，请先在表格程序中取消密码再导入")};
        }
    }
    // content.xml is read whole and parsed at once; read() throws when it is missing.
    const std::vector<unsigned char> content = package.read("content.xml");
    CellSink sink(list);
    ProgressPacer pacer(progress, 256);
    OdsContentHandler handler(sink, report, pacer, std::max<qint64>(qint64(content.size()), 1));
    ParsePart(content, handler);
    // Reports the part as done, whatever the pacer last passed on.
    if (progress) {
        progress(kSheetScale, kSheetScale);
    }
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
}

} // namespace

void ReadSheetPackage(const QString &path, SourceKind kind, NumberList &list, SourceReport &report,
                      const ProgressFn &progress) {
    // Set first, so the report says a spreadsheet was read even when reading it fails.
    report.cellSources = true;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw SourceError{file.errorString()};
        }
        const QByteArray head = file.read(4);
        // The two zip signatures: a local file header, or the end record of an archive with no
        // entries.
        if (head != QByteArray("PK\x03\x04", 4) && head != QByteArray("PK\x05\x06", 4)) {
            throw SourceError{kind == SourceKind::Ods ? QStringLiteral("不是 OpenDocument 电子表格文件")
                                                      : QStringLiteral("不是 Excel 电子表格文件")};
        }
        // Closed before Package opens the file through its own stream.
        file.close();
        const Package package(path);
        // A package that looks like both formats is read as .xlsx.
        const bool xlsx = package.has("[Content_Types].xml") || package.has("xl/workbook.xml");
        const bool ods = package.has("content.xml");
        if (xlsx) {
            ReadXlsx(package, list, report, progress);
        } else if (ods) {
            ReadOds(package, list, report, progress);
        } else {
            throw SourceError{QStringLiteral("不是电子表格文件 (压缩包里没有工作簿)")};
        }
    } catch (const orcus::zip_error &e) {
        throw SourceError{QStringLiteral("文件已损坏 (压缩包无法解开：%1)").arg(QString::fromUtf8(e.what()))};
    } catch (const orcus::parse_error &e) {
        throw SourceError{QStringLiteral("文件已损坏 (工作表内容有误：%1)").arg(QString::fromUtf8(e.what()))};
    } catch (const orcus::general_error &e) {
        throw SourceError{QStringLiteral("文件已损坏 (%1)").arg(QString::fromUtf8(e.what()))};
    }
}

} // namespace NumberSources
