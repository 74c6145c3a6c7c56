// The code page 936 boundary: arbitrary bytes decode, and what decodes encodes back.
// Input: first byte picks the direction, the rest is the text.

#include "common/gbk.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1) {
        // Bytes from a file or a socket.
        const QString text = Gbk::decode(bytes);
        ND_FUZZ_CHECK(text.size() <= bytes.size());
        const QByteArray back = Gbk::encode(text);
        // Undecodable bytes came in as U+FFFD, which goes out as "?"; the rest returns as it was.
        QString expected = text;
        expected.replace(QChar(0xFFFD), QLatin1Char('?'));
        ND_FUZZ_CHECK(Gbk::decode(back) == expected);
    } else {
        // Text from a widget: any UTF-16, lone surrogates included.
        const QString text(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
        const QByteArray encoded = Gbk::encode(text);
        ND_FUZZ_CHECK(encoded.size() <= 4 * text.size());
        const QString again = Gbk::decode(encoded);
        ND_FUZZ_CHECK(again.size() <= text.size());
    }
    return 0;
}
