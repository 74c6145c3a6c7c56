// How the real main window imports a big spreadsheet: writes an .xlsx of ROWS rows (a
// column of numbers as numeric cells, a column of names and one of cities as shared
// strings, as a spreadsheet program saves them), then imports it through "导入" into
// the workspace (offscreen, the scripted prompter answering), and once more with "取消"
// pressed part way. For each it records the wall time and the longest gap between two
// ticks of a 10 ms timer (a long gap is a frozen window). Writing the file is not timed.
//
//   nd-bench-sheet-import [ROWS] [FOLDER]
//
// One line per step: operation=<name> wall_ms=<n> longest_gap_ms=<n> numbers=<n> peak_mb=<n>

#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "storage/program_folder.h"
#include "widgets/skin.h"
#include "window_steps.h"
#include "workspace/workspace_page.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A zip file of deflated entries, written in one pass (sizes patched in afterwards).
class ZipWriter {
public:
    // Opens the file for binary writing. Callers check ok() before begin(), because the other
    // members write to m_file without testing it.
    explicit ZipWriter(const std::string &path) : m_file(std::fopen(path.c_str(), "wb")) {}
    // finish() returns at once after its first run, so calling finish() and then destroying the
    // writer writes the central directory only once.
    ~ZipWriter() { finish(); }
    bool ok() const { return m_file != nullptr; }

    // Writes a local file header: signature, version needed 2.0, flags 0, method 8 (deflate), time
    // and date 0, then a zeroed CRC and sizes, the name length and an empty extra field. The
    // header's offset is kept so that end() can patch it and finish() can point at it.
    void begin(const std::string &name) {
        m_entry = Entry{name, static_cast<unsigned long>(std::ftell(m_file)), 0, 0, crc32(0, nullptr, 0)};
        put32(0x04034b50);
        put16(20);
        put16(0);
        put16(8);
        put16(0);
        put16(0);
        put32(0); // crc, sizes: patched at end()
        put32(0);
        put32(0);
        put16(static_cast<unsigned>(name.size()));
        put16(0);
        std::fwrite(name.data(), 1, name.size(), m_file);
        std::memset(&m_zs, 0, sizeof m_zs);
        // Negative window bits give a raw deflate stream with no zlib header or trailer, which is
        // the form a zip entry holds.
        deflateInit2(&m_zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    }
    void write(const std::string &text) { deflateChunk(text.data(), text.size(), Z_NO_FLUSH); }
    // Ends the stream, then patches the header. Offset + 14 skips the signature (4 bytes) and the
    // version, flags, method, time and date (2 each) to reach the CRC, compressed size and
    // uncompressed size, in that order. It then seeks back to the end so the next entry is
    // appended.
    void end() {
        deflateChunk(nullptr, 0, Z_FINISH);
        deflateEnd(&m_zs);
        const long here = std::ftell(m_file);
        std::fseek(m_file, static_cast<long>(m_entry.offset) + 14, SEEK_SET);
        put32(m_entry.crc);
        put32(m_entry.compressed);
        put32(m_entry.size);
        std::fseek(m_file, here, SEEK_SET);
        m_entries.push_back(m_entry);
    }
    // Writes one central directory record per entry, in the order the entries were written. Each
    // holds versions 20, method 8, the CRC and sizes, empty extra, comment, disk and attribute
    // fields, and the local header offset. The end record follows, with both entry counts, the
    // directory's size and its start.
    void finish() {
        if (!m_file) {
            return;
        }
        const long directory = std::ftell(m_file);
        for (const Entry &e : m_entries) {
            put32(0x02014b50);
            put16(20);
            put16(20);
            put16(0);
            put16(8);
            put16(0);
            put16(0);
            put32(e.crc);
            put32(e.compressed);
            put32(e.size);
            put16(static_cast<unsigned>(e.name.size()));
            put16(0);
            put16(0);
            put16(0);
            put16(0);
            put32(0);
            put32(e.offset);
            std::fwrite(e.name.data(), 1, e.name.size(), m_file);
        }
        const long size = std::ftell(m_file) - directory;
        put32(0x06054b50);
        put16(0);
        put16(0);
        put16(static_cast<unsigned>(m_entries.size()));
        put16(static_cast<unsigned>(m_entries.size()));
        put32(static_cast<unsigned long>(size));
        put32(static_cast<unsigned long>(directory));
        put16(0);
        std::fclose(m_file);
        m_file = nullptr;
    }

private:
    struct Entry {
        std::string name;
        unsigned long offset;
        unsigned long size;
        unsigned long compressed;
        unsigned long crc;
    };
    // Zip fields are little-endian, low byte first. put32 is two put16 calls, low half first.
    void put16(unsigned v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, m_file);
    }
    void put32(unsigned long v) {
        put16(static_cast<unsigned>(v & 0xFFFF));
        put16(static_cast<unsigned>(v >> 16));
    }
    // Feeds one chunk to the deflater and writes out what it produces. The loop runs again while
    // deflate filled the whole 64 KiB buffer, since more output may be waiting; on Z_FINISH it
    // also runs while input remains. m_entry counts uncompressed bytes in, compressed bytes out,
    // and the CRC of the input.
    void deflateChunk(const char *data, size_t size, int flush) {
        if (size > 0) { // a null buffer would restart the checksum
            m_entry.crc = crc32(m_entry.crc, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size));
        }
        m_entry.size += size;
        m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_zs.avail_in = static_cast<uInt>(size);
        unsigned char out[1 << 16];
        do {
            m_zs.next_out = out;
            m_zs.avail_out = sizeof out;
            deflate(&m_zs, flush);
            const size_t got = sizeof out - m_zs.avail_out;
            std::fwrite(out, 1, got, m_file);
            m_entry.compressed += got;
        } while (m_zs.avail_out == 0 || (flush == Z_FINISH && m_zs.avail_in > 0));
    }

    std::FILE *m_file;
    z_stream m_zs{};
    Entry m_entry{};
    std::vector<Entry> m_entries;
};

// ROWS rows: A a number (numeric cell), B a name, C a city (shared strings), under a
// header row.
bool WriteWorkbook(const std::string &path, long rows) {
    // The entries go in this order: content types, package relationships, workbook, workbook
    // relationships, shared strings and the sheet.
    ZipWriter zip(path);
    if (!zip.ok()) {
        return false;
    }
    const char *ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    zip.begin("[Content_Types].xml");
    const std::string sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    zip.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
              sml +
              "sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
              sml +
              "worksheet+xml\"/>"
              "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
              sml + "sharedStrings+xml\"/></Types>");
    zip.end();
    zip.begin("_rels/.rels");
    zip.write("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
              rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.end();
    zip.begin("xl/workbook.xml");
    // The relationships namespace is rel without its trailing slash.
    zip.write(std::string("<workbook ") + ns + " xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
              "\"><sheets><sheet name=\"客户\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.end();
    zip.begin("xl/_rels/workbook.xml.rels");
    zip.write("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
              rel +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" +
              rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    zip.end();

    static const char *const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "西安"};
    // Must equal the length of kCities, because the names' shared string indices start at 3 +
    // kCityCount.
    constexpr long kCityCount = 8;
    // Shared strings: 0 "手机", 1 "姓名", 2 "城市", 3.. the cities, then one name per row.
    zip.begin("xl/sharedStrings.xml");
    std::string text = std::string("<sst ") + ns + "><si><t>手机</t></si><si><t>姓名</t></si><si><t>城市</t></si>";
    for (const char *city : kCities) {
        text += std::string("<si><t>") + city + "</t></si>";
    }
    char buffer[256];
    // For example, r = 42 gives 客户0000042 at index 3 + 8 + 42 = 53. The text goes to the zip
    // whenever it passes 1 MiB, so memory stays bounded for a million rows.
    for (long r = 0; r < rows; ++r) {
        std::snprintf(buffer, sizeof buffer, "<si><t>客户%07ld</t></si>", r);
        text += buffer;
        if (text.size() > (1 << 20)) {
            zip.write(text);
            text.clear();
        }
    }
    zip.write(text + "</sst>");
    zip.end();

    zip.begin("xl/worksheets/sheet1.xml");
    // The dimension counts the header row: 1000000 rows give A1:C1000001. The header cells are
    // shared strings 0 to 2.
    text = std::string("<worksheet ") + ns + "><dimension ref=\"A1:C" + std::to_string(rows + 1) +
           "\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
           "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    for (long r = 0; r < rows; ++r) {
        const long row = r + 2;
        // Row r sits on sheet row r + 2. Its number is 13000000000 + r * 7919 % 6000000000, with
        // the product reduced first, so it stays within 13000000000..18999999999; r = 2 gives
        // 13000015838. Its name is shared string 11 + r and its city is 3 + r % 8, so r = 9 points
        // at 4, 上海.
        std::snprintf(buffer, sizeof buffer,
                      "<row r=\"%ld\"><c r=\"A%ld\"><v>%lld</v></c><c r=\"B%ld\" t=\"s\"><v>%ld</v></c>"
                      "<c r=\"C%ld\" t=\"s\"><v>%ld</v></c></row>",
                      row, row, 13000000000LL + r * 7919 % 6000000000LL, row, 3 + kCityCount + r, row,
                      3 + r % kCityCount);
        text += buffer;
        if (text.size() > (1 << 20)) {
            zip.write(text);
            text.clear();
        }
    }
    zip.write(text + "</sheetData></worksheet>");
    zip.end();
    // Writes the directory now; the destructor then finds the file closed and does nothing.
    zip.finish();
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // The offscreen platform runs the window without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    // HOME points into a temporary folder that is removed when home goes out of scope at the end
    // of main.
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // When FOLDER is given, a workbook of the same row count left there by an earlier run is
    // reused rather than written again.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : home.path();
    const QString sheet = folder + QStringLiteral("/list-%1.xlsx").arg(rows);
    if (!QFileInfo::exists(sheet) && !WriteWorkbook(sheet.toStdString(), rows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(sheet));
        return 1;
    }
    std::printf("file=%s bytes=%lld rows=%ld\n", qPrintable(sheet), static_cast<long long>(QFileInfo(sheet).size()),
                rows);
    // The program's install and skin folders come from the build's ND_PROGRAM_DIR.
    SetInstallFolderForTesting(QStringLiteral(ND_PROGRAM_DIR));
    SetSkinFolder(QStringLiteral(ND_PROGRAM_DIR "/image"));

    ScriptedPrompter prompter;
    ProgramBody body;
    WorkspacePage *page = body.Workspace;
    body.FrmMain->show();
    body.FrmMain->LabButton2Click();

    RunWindowSteps(app, *page, {
        {"import_xlsx",
         [&] {
             // The list is queued before the click, which takes the answer to its file dialog from
             // this queue.
             prompter.fileLists.enqueue({sheet});
             page->LabMagicOpenClick();
         }},
        {"import_xlsx_cancelled_after_1s",
         [&] {
             // The one-shot timer is armed before the import starts, and it can fire only while
             // the import lets events run. With page as its context, the timer is dropped if the
             // page is destroyed first.
             QTimer::singleShot(1000, page, [page] { page->CancelWork(); });
             prompter.fileLists.enqueue({sheet});
             page->LabMagicOpenClick();
         }},
    });
    // Prints the read-count label's tooltip if it has one, otherwise its text, after both steps
    // have run.
    std::printf("status=%s\n",
                qPrintable(page->LabListViewReadCnt->toolTip().isEmpty() ? page->LabListViewReadCnt->text()
                                                                         : page->LabListViewReadCnt->toolTip()));
    return 0;
}
