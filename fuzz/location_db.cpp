// The location database loader on damaged Jet and SQLite files: Open either refuses the
// file with an error or answers every question consistently.

#include "fuzz_support.h"
#include "storage/location_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The path is built once and reused; each input overwrites the same file before it is opened.
    static const QString path = FuzzTempPath(QStringLiteral("param.dat"));
    FuzzWriteFile(path, FuzzBytes(data, size));
    QString error;
    const std::unique_ptr<LocationDatabase> db = LocationDatabase::Open(path, &error);
    if (!db) {
        // A refused file must always come with a message for the user.
        ND_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    qsizetype seen = 0;
    for (const QString &province : db->Provinces()) {
        for (const QString &city : db->Cities(province)) {
            const QList<LocationRow> rows = db->SegmentsOfCity(city);
            ND_FUZZ_CHECK(!rows.isEmpty());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                ND_FUZZ_CHECK(rows[i].city == city);
                // Rows of a city come sorted by number, ties allowed.
                ND_FUZZ_CHECK(i == 0 || rows[i - 1].number <= rows[i].number);
                const std::optional<LocationRow> first = db->Lookup(rows[i].number);
                // Lookup may return another row with the same number, so only the number is
                // compared.
                ND_FUZZ_CHECK(first && first->number == rows[i].number);
                // Stopping after 2000 rows keeps large valid databases from slowing each run.
                if (++seen > 2000) {
                    return 0;
                }
            }
        }
    }
    // A key made of control bytes must find no row.
    ND_FUZZ_CHECK(!db->Lookup(QStringLiteral("\x01\x02 nothing")));
    return 0;
}
