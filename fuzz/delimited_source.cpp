// The delimited-text reader (.csv, .tsv) on arbitrary bytes: every entry it takes is a
// mobile number of 11 digits, and its counts agree with the list.

#include "fuzz_support.h"
#include "workspace/source_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    for (const bool tabs : {false, true}) {
        NumberList list;
        SourceReport report;
        NumberSources::ReadDelimitedText(bytes, tabs, list, report, {});
        ND_FUZZ_CHECK(report.numbers == list.size());
        ND_FUZZ_CHECK(report.fieldSources && !report.cellSources && report.sheets == 0 && report.cards == 0);
        // A record ends at a line end or the end of the text.
        ND_FUZZ_CHECK(report.rows <= bytes.count('\n') + bytes.count('\r') + 1);
        // Every field that is a number holds at least its 11 digits.
        ND_FUZZ_CHECK(report.numbers + report.skipped <= bytes.size());
        for (qint64 i = 0; i < list.size(); ++i) {
            const NumberEntry entry = list.at(i);
            ND_FUZZ_CHECK(entry.isPacked() && entry.size() == 11 && entry.data()[0] == '1');
        }
    }
    return 0;
}
