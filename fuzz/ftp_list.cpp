// One line of an FTP directory listing, as a server sends it.

#include "common/ftp_client.h"
#include "common/gbk.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString line = Gbk::decode(FuzzBytes(data, size));
    const QString name = ParseFtpListLine(line);
    // The name is a part of the line and never carries the line end.
    ND_FUZZ_CHECK(line.contains(name));
    ND_FUZZ_CHECK(!name.endsWith(QLatin1Char('\n')) && !name.endsWith(QLatin1Char('\r')));
    return 0;
}
