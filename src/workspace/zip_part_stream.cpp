/*
 * Streams one member of a zip file without reading it whole. open finds the member through the
 * central directory at the file's end, accepts it only when it is stored or deflated with 32-bit
 * sizes, and seeks to its data. run then reads that data in 256 KB blocks, inflates it when it is
 * deflated, and hands the caller text cut at the start tags of a named element. The shared State
 * carries the open file, the method, the stored size and the data offset from open to run, so run
 * depends on a successful open. The tag helpers find element names, with or without a namespace
 * prefix, by plain text search and do not parse XML.
 */
#include "workspace/zip_part_stream.h"

#include <QFile>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace NumberSources {

namespace {

// Reads a little-endian 32-bit value from four bytes, the byte order zip headers use; the caller
// makes sure four bytes are there.
quint32 Le32(const unsigned char *p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
// The 16-bit form, used for the name, extra-field and comment lengths and for the method.
quint16 Le16(const unsigned char *p) {
    return quint16(p[0] | (p[1] << 8));
}

// Bytes accepted in a namespace prefix while TagAt walks back from a colon; any other byte ends
// the walk.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// When the `item` found at `at` in `text` is the name of a tag <item ...> (or
// <prefix:item ...>; with `closing`, </item> or </prefix:item>), where the tag starts;
// npos otherwise, and also when the text ends before the name does.
size_t TagAt(std::string_view text, size_t at, std::string_view item, bool closing) {
    const size_t after = at + item.size();
    if (after >= text.size()) {
        return std::string_view::npos;
    }
    const char next = text[after];
    // The name must end at whitespace, '>' or '/', so a search for one name never matches a longer
    // name that begins with it.
    if (next != ' ' && next != '>' && next != '/' && next != '\t' && next != '\r' && next != '\n') {
        return std::string_view::npos;
    }
    size_t start = at;
    // A colon right before the match means a prefix: step back over it and its name characters.
    // For "<x:row " with the match at 3, start moves to 2 and then to 1, and the tag is found at
    // 0.
    if (start > 0 && text[start - 1] == ':') {
        --start;
        while (start > 0 && IsNameChar(text[start - 1])) {
            --start;
        }
    }
    // A closing tag needs "</" right before the name or prefix and an opening tag only '<', so
    // "</row>" is never taken for an opening tag.
    if (closing) {
        return start >= 2 && text[start - 1] == '/' && text[start - 2] == '<' ? start - 2 : std::string_view::npos;
    }
    return start >= 1 && text[start - 1] == '<' ? start - 1 : std::string_view::npos;
}

// The first tag of `item` at or after `from`. A text match that is not a tag, such as the name
// inside text content, is skipped by searching again one byte further on.
size_t FindTag(std::string_view text, size_t from, std::string_view item, bool closing) {
    for (size_t at = text.find(item, from); at != std::string_view::npos; at = text.find(item, at + 1)) {
        const size_t tag = TagAt(text, at, item, closing);
        if (tag != std::string_view::npos) {
            return tag;
        }
    }
    return std::string_view::npos;
}

// The last opening tag in the whole text, found by searching backwards. A match at 0 is never
// tried, which loses nothing because an opening tag needs a '<' before its name.
size_t LastTag(std::string_view text, std::string_view item) {
    for (size_t at = text.rfind(item); at != std::string_view::npos && at > 0; at = text.rfind(item, at - 1)) {
        const size_t tag = TagAt(text, at, item, false);
        if (tag != std::string_view::npos) {
            return tag;
        }
    }
    return std::string_view::npos;
}

} // namespace

// What open leaves for run: the file positioned at the member's data, its method (0 is copied as
// it is, 8 is inflated), its stored byte count and the offset where the data begins.
struct ZipPartStream::State {
    QFile file;
    quint16 method = 0;
    qint64 compressed = 0;
    qint64 dataStart = 0;
};

ZipPartStream::ZipPartStream() : m_state(std::make_unique<State>()) {}
ZipPartStream::~ZipPartStream() = default;

// The stored byte count taken from the matching directory entry.
qint64 ZipPartStream::compressedSize() const {
    return m_state->compressed;
}

bool ZipPartStream::open(const QString &path, const std::string &name) {
    State &s = *m_state;
    s.file.setFileName(path);
    if (!s.file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = s.file.size();
    // The end of the central directory: in the last 22 bytes plus a comment of up to 64 KB.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    // When the file is shorter than the tail size, this reads from offset 0, so the whole file is
    // searched.
    s.file.seek(size - tailSize);
    const QByteArray tail = s.file.read(tailSize);
    // Scans backwards from the last place where a 22-byte record fits, so the record nearest the
    // end wins. A file shorter than 22 bytes starts below zero and fails.
    qsizetype end = tail.size() - 22;
    while (end >= 0 && Le32(reinterpret_cast<const unsigned char *>(tail.constData()) + end) != 0x06054b50) {
        --end;
    }
    if (end < 0) {
        return false;
    }
    const auto *eocd = reinterpret_cast<const unsigned char *>(tail.constData()) + end;
    // Offsets 12 and 16 of the end record hold the central directory's size and its start.
    const quint32 directorySize = Le32(eocd + 12);
    const quint32 directoryOffset = Le32(eocd + 16);
    if (directoryOffset == 0xFFFFFFFFu || qint64(directoryOffset) + directorySize > size) {
        return false; // zip64 or damaged: read whole through the library
    }
    s.file.seek(directoryOffset);
    const QByteArray directory = s.file.read(directorySize);
    const auto *p = reinterpret_cast<const unsigned char *>(directory.constData());
    qsizetype at = 0;
    // Walks the entries while each one has room for its 46-byte fixed header and carries the entry
    // signature. A directory read short simply ends the walk, and open returns false.
    while (at + 46 <= directory.size() && Le32(p + at) == 0x02014b50) {
        const quint16 nameLength = Le16(p + at + 28);
        const quint16 extra = Le16(p + at + 30);
        const quint16 comment = Le16(p + at + 32);
        // The name must lie inside the directory buffer before a view is made over it.
        if (at + 46 + nameLength > directory.size()) {
            return false;
        }
        const std::string_view entry(reinterpret_cast<const char *>(p + at + 46), nameLength);
        // Names are compared byte for byte, case included.
        if (entry == name) {
            s.method = Le16(p + at + 10);
            s.compressed = Le32(p + at + 20);
            const quint32 local = Le32(p + at + 42);
            // Only stored and deflated members with 32-bit size and offset fields are streamed.
            // Anything else returns false, and the caller then reads the part whole.
            if ((s.method != 0 && s.method != 8) || s.compressed == 0xFFFFFFFF || local == 0xFFFFFFFFu) {
                return false;
            }
            unsigned char header[30];
            if (!s.file.seek(local) || s.file.read(reinterpret_cast<char *>(header), 30) != 30 ||
                Le32(header) != 0x04034b50) {
                return false;
            }
            // The data follows the 30-byte local header and the name and extra-field lengths
            // stored in that header, not those of the directory entry. For example, a header at
            // 100 with a 19-byte name and no extra field puts the data at 149.
            s.dataStart = qint64(local) + 30 + Le16(header + 26) + Le16(header + 28);
            // Fails when the stored bytes would run past the end of the file. On success the file
            // is left at the data, where run begins reading.
            return s.dataStart + s.compressed <= size && s.file.seek(s.dataStart);
        }
        // Steps over the fixed header, the name, the extra field and the comment to reach the next
        // entry.
        at += 46 + nameLength + extra + comment;
    }
    return false;
}

bool ZipPartStream::run(std::string_view item, const std::function<void(std::string_view, qint64)> &piece) {
    State &s = *m_state;
    // Each pass reads up to 256 KB of stored data and inflates it into 4 MB output blocks.
    constexpr qint64 kInBlock = 1 << 18;
    constexpr size_t kOutBlock = 1 << 22;
    z_stream zs{};
    // Window bits of -15 make zlib read raw deflate data with no zlib header. Stored members set
    // up no stream.
    if (s.method == 8 && inflateInit2(&zs, -15) != Z_OK) {
        return false;
    }
    // Ends the inflate stream on every return path, but only when one was set up.
    struct Ender {
        z_stream *zs;
        bool active;
        ~Ender() {
            if (active) {
                inflateEnd(zs);
            }
        }
    } ender{&zs, s.method == 8};

    std::string text;     // inflated text not yet handed on
    bool started = false; // the first item has been met
    qint64 consumed = 0;  // stored bytes read
    std::vector<char> in(static_cast<size_t>(kInBlock));
    std::vector<char> out(kOutBlock);
    bool ended = false;
    while (!ended) {
        // Never asks for more than the member's stored size. Once everything has been read, `want`
        // is 0 and the pass only drains the inflater.
        const qint64 want = std::min(kInBlock, s.compressed - consumed);
        qint64 got = 0;
        if (want > 0) {
            got = s.file.read(in.data(), want);
            // A read of zero bytes, or an error, before the stored size is reached means the file
            // is short.
            if (got <= 0) {
                return false;
            }
            consumed += got;
        }
        // Stored data is the text itself; the pass that reads the last byte ends the loop. An
        // empty stored member ends on its first pass.
        if (s.method == 0) {
            text.append(in.data(), size_t(got));
            ended = consumed >= s.compressed;
        } else {
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(got);
            // Inflates again whenever a call fills the whole output block, since zlib may hold
            // more output for the same input.
            do {
                zs.next_out = reinterpret_cast<Bytef *>(out.data());
                zs.avail_out = uInt(out.size());
                const int rc = inflate(&zs, Z_NO_FLUSH);
                // Z_BUF_ERROR only reports that no progress was possible and is handled below; any
                // other code means the data is damaged.
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                    return false;
                }
                text.append(out.data(), out.size() - zs.avail_out);
                if (rc == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (rc == Z_BUF_ERROR && zs.avail_in == 0 && want == 0) {
                    return false; // the stored data ends before the part does
                }
            } while (zs.avail_out == 0);
        }
        // Hand on the whole items gathered so far.
        if (!started) {
            // Until the first item appears, nothing is handed on.
            const size_t first = FindTag(text, 0, item, false);
            if (first == std::string_view::npos) {
                // Keep only a tail that could hold the start of a tag cut in two.
                if (text.size() > 4096) {
                    // For example, 10000 bytes with no item keep only their last 4096.
                    text.erase(0, text.size() - 4096);
                }
                // continue returns to the loop test, so a part that ends without any item leaves
                // the loop with `started` still false.
                continue;
            }
            // Drops everything before the first item, such as the part's leading elements.
            text.erase(0, first);
            started = true;
        }
        // While data remains, the last opening tag may begin an item that is still cut off. So
        // only the text before that tag is handed on, and the rest waits for more input.
        if (!ended) {
            const size_t last = LastTag(text, item);
            // last > 0 avoids handing on an empty piece when the only tag found is at the very
            // start.
            if (last != std::string_view::npos && last > 0) {
                // `consumed` is the count of stored bytes read by the time this piece is handed
                // on.
                piece(std::string_view(text.data(), last), consumed);
                text.erase(0, last);
            }
        }
    }
    if (!started) {
        return true; // a part without items
    }
    // The last item ends with its closing tag, or is one empty-element tag.
    const size_t last = LastTag(text, item);
    if (last == std::string_view::npos) {
        return false;
    }
    // The first '>' after the last item's start ends its start tag. A '/' just before that '>'
    // marks an empty-element tag such as <row/>.
    size_t end = text.find('>', last);
    if (end == std::string::npos) {
        return false;
    }
    if (text[end - 1] != '/') {
        // Otherwise the item ends at the '>' of its closing tag; if that tag never arrived, the
        // data is cut short.
        const size_t close = FindTag(text, last, item, true);
        end = close == std::string_view::npos ? std::string::npos : text.find('>', close);
        if (end == std::string::npos) {
            return false;
        }
    }
    // The final piece ends right after the last item, so the elements that follow it are not
    // handed on.
    piece(std::string_view(text.data(), end + 1), consumed);
    return true;
}

} // namespace NumberSources
