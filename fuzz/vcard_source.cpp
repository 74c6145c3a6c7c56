// The vCard reader on arbitrary bytes: every entry it takes is a mobile number of 11
// digits, and its counts agree with the list.

#include "fuzz_support.h"
#include "workspace/source_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    NumberList list;
    SourceReport report;
    NumberSources::ReadVCardText(bytes, list, report, {});
    ND_FUZZ_CHECK(report.numbers == list.size());
    ND_FUZZ_CHECK(report.phoneBookSources && report.sheets == 0 && report.rows == 0);
    // "BEGIN:VCARD" is 11 bytes; a TEL property at least 5 ("TEL:" and one byte).
    ND_FUZZ_CHECK(report.cards * 11 <= bytes.size());
    ND_FUZZ_CHECK((report.numbers + report.skipped) * 5 <= bytes.size());
    for (qint64 i = 0; i < list.size(); ++i) {
        const NumberEntry entry = list.at(i);
        ND_FUZZ_CHECK(entry.isPacked() && entry.size() == 11 && entry.data()[0] == '1');
    }
    return 0;
}
