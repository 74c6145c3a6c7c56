// The number-file reader on arbitrary file contents, and the write/read round trip.

#include "fuzz_support.h"
#include "workspace/number_list.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString input = FuzzTempPath(QStringLiteral("input.txt"));
    static const QString output = FuzzTempPath(QStringLiteral("output.txt"));
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzWriteFile(input, bytes);

    // The reader appends to what the list holds.
    NumberList list;
    list.append(QByteArrayView("13800138000"));
    QString error;
    ND_FUZZ_CHECK(ReadNumberFile(input, list, &error));
    ND_FUZZ_CHECK(list.at(0) == QByteArrayView("13800138000"));

    // Every entry is one line of the text before the first NUL, line ends excluded.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    qint64 bytesInEntries = 0;
    for (qint64 i = 1; i < list.size(); ++i) {
        const NumberEntry entry = list.at(i);
        ND_FUZZ_CHECK(!entry.view().contains('\r') && !entry.view().contains('\n') && !entry.view().contains('\0'));
        ND_FUZZ_CHECK(text.contains(entry.view()));
        bytesInEntries += entry.size();
    }
    ND_FUZZ_CHECK(bytesInEntries == text.size() - text.count('\r') - text.count('\n'));
    ND_FUZZ_CHECK(list.size() - 1 <= text.size());

    // What is written reads back as the same list.
    ND_FUZZ_CHECK(WriteNumberFile(output, list, &error));
    NumberList back;
    ND_FUZZ_CHECK(ReadNumberFile(output, back, &error));
    ND_FUZZ_CHECK(back == list);
    return 0;
}
