#include "common/gbk.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// iconv descriptors are not thread-safe, so every call opens its own. The cost is
// negligible next to the file and socket work around each conversion.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; an input sequence that cannot be converted is
    // replaced by `replacement` (already in the target encoding) and skipped by
    // `skip` bytes.
    QByteArray run(QByteArrayView in, QByteArrayView replacement, size_t skip, bool *failed) {
        QByteArray out;
        out.reserve(in.size() * 2 + 16);
        char *src = const_cast<char *>(in.data());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buffer[4096];
        while (srcLeft > 0) {
            char *dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<qsizetype>(dst - buffer));
            if (rc == static_cast<size_t>(-1)) {
                if (errno == E2BIG) {
                    continue;
                }
                // EILSEQ or EINVAL (truncated sequence at the end): replace and go on.
                if (failed) {
                    *failed = true;
                }
                out.append(replacement.data(), replacement.size());
                size_t step = std::min(skip, srcLeft);
                src += step;
                srcLeft -= step;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

namespace Gbk {

QString decode(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    // Pure ASCII is by far the commonest case (numbers): skip iconv for it.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    Converter conv("UTF-8", "CP936");
    if (!conv.valid()) {
        return QString::fromLocal8Bit(bytes.data(), bytes.size());
    }
    return QString::fromUtf8(conv.run(bytes, "\xEF\xBF\xBD", 1, nullptr));
}

QByteArray encode(QStringView text) {
    if (text.isEmpty()) {
        return {};
    }
    const QByteArray utf8 = text.toUtf8();
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return utf8;
    }
    Converter conv("CP936", "UTF-8");
    if (!conv.valid()) {
        return utf8;
    }
    bool failed = false;
    QByteArray out = conv.run(utf8, "?", 1, &failed);
    if (!failed) {
        return out;
    }
    // Some character has no GBK form: encode character by character so that each
    // such character becomes exactly one "?".
    out.clear();
    const QList<uint> ucs4 = text.toString().toUcs4();
    for (uint u : ucs4) {
        const char32_t cp = static_cast<char32_t>(u);
        const QByteArray one = QString::fromUcs4(&cp, 1).toUtf8();
        out.append(conv.run(one, "?", static_cast<size_t>(one.size()), nullptr));
    }
    return out;
}

} // namespace Gbk
