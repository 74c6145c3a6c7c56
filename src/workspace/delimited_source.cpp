// Delimited text (.csv, .tsv): comma, semicolon or tab; UTF-8 with or without its
// byte order mark, UTF-16 with one, otherwise code page 936; fields quoted as
// spreadsheet programs quote them (a quote inside a quoted field is doubled; quoted
// fields may hold delimiters and line ends).

#include "workspace/source_cells.h"

#include <QString>

#include <string>

namespace NumberSources {

namespace {

// True when `bytes` are well-formed UTF-8.
bool IsUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto c = static_cast<uchar>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uint code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= n) {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            const auto t = static_cast<uchar>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (t & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

char GuessDelimiter(QByteArrayView bytes) {
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 1 << 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\r' || c == '\n') {
            if (commas + semicolons + tabs > 0) {
                break;
            }
        } else if (c == ',') {
            ++commas;
        } else if (c == ';') {
            ++semicolons;
        } else if (c == '\t') {
            ++tabs;
        }
    }
    if (semicolons > commas && semicolons >= tabs) {
        return ';';
    }
    if (tabs > commas && tabs > semicolons) {
        return '\t';
    }
    return ',';
}

} // namespace

void ReadDelimitedText(QByteArrayView bytes, bool tabs, NumberList &list, SourceReport &report,
                       const ProgressFn &progress) {
    report.fieldSources = true;
    QByteArray converted;
    bool utf8 = true;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<uchar>(bytes[i]);
            const auto b = static_cast<uchar>(bytes[i + 1]);
            text.append(QChar(little ? ushort(a | (b << 8)) : ushort((a << 8) | b)));
        }
        converted = text.toUtf8();
        bytes = converted;
    } else {
        utf8 = IsUtf8(bytes);
    }
    const char delimiter = tabs ? '\t' : GuessDelimiter(bytes);

    CellSink sink(list);
    const qint64 size = std::max<qint64>(bytes.size(), 1);
    ProgressPacer pacer(progress, 4096);
    std::string field;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    bool recordHasText = false;
    auto takeField = [&] {
        const QByteArrayView text(field.data(), qsizetype(field.size()));
        if (!text.isEmpty()) {
            recordHasText = true;
        }
        if (utf8) {
            sink.utf8(text);
        } else {
            sink.gbk(text);
        }
        field.clear();
    };
    auto endRecord = [&] {
        if (recordHasText) {
            ++report.rows;
        }
        recordHasText = false;
        pacer.step(size / 4 + qint64(i) * 3 / 4, size);
    };
    while (i < n) {
        // One field.
        if (bytes[i] == '"') {
            ++i;
            while (i < n) {
                if (bytes[i] == '"') {
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += bytes[i++];
            }
        }
        // Unquoted text, or what follows a closing quote before the delimiter.
        while (i < n && bytes[i] != delimiter && bytes[i] != '\r' && bytes[i] != '\n') {
            field += bytes[i++];
        }
        takeField();
        if (i >= n) {
            break;
        }
        if (bytes[i] == delimiter) {
            ++i;
            if (i == n) {
                break;
            }
            continue;
        }
        // A line end: CR, LF or CR LF.
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            ++i;
        }
        ++i;
        endRecord();
    }
    endRecord();
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
    if (progress) {
        progress(size, size);
    }
}

} // namespace NumberSources
