// A list read from arbitrary file contents, sorted in pieces through temporary runs and
// merged, against the sort and the de-duplication in memory.

#include "fuzz_support.h"
#include "workspace/external_sort.h"
#include "workspace/list_ops.h"
#include "workspace/number_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString input = FuzzTempPath(QStringLiteral("input.txt"));
    FuzzWriteFile(input, FuzzBytes(data, size));
    NumberList list;
    QString error;
    ND_FUZZ_CHECK(ReadNumberFile(input, list, &error));

    // Cut in three pieces, sorted into runs and merged, the list comes out as the sort
    // and the de-duplication in memory leave it, the removed copies included.
    static const QString merged = FuzzTempPath(QStringLiteral("merged.txt"));
    static const QString removedPath = FuzzTempPath(QStringLiteral("removed.txt"));
    for (const bool dedupe : {false, true}) {
        ExternalSort runs(FuzzTempPath(QString()));
        ND_FUZZ_CHECK(runs.isValid(&error));
        const qint64 n = list.size();
        const qint64 cuts[] = {0, n / 3, n - n / 3, n};
        for (int k = 0; k < 3; ++k) {
            NumberList piece;
            for (qint64 i = cuts[k]; i < cuts[k + 1]; ++i) {
                piece.append(list.at(i));
            }
            ND_FUZZ_CHECK(runs.addPiece(piece, &error));
        }
        ExternalSort::Result result;
        ND_FUZZ_CHECK(runs.merge(merged, dedupe, dedupe ? removedPath : QString(), &result, &error));
        NumberList expected = list;
        NumberList removed;
        if (dedupe) {
            RemoveDuplicates(expected, removed);
        } else {
            SortText(expected);
        }
        NumberList got;
        ND_FUZZ_CHECK(ReadNumberFile(merged, got, &error));
        ND_FUZZ_CHECK(got == expected);
        ND_FUZZ_CHECK(result.written == expected.size() && result.removed == removed.size());
        if (dedupe) {
            NumberList gotRemoved;
            ND_FUZZ_CHECK(ReadNumberFile(removedPath, gotRemoved, &error));
            ND_FUZZ_CHECK(gotRemoved == removed);
        }
    }
    return 0;
}
