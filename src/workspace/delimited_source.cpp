// Delimited text (.csv, .tsv): comma, semicolon or tab; UTF-8 with or without its
// byte order mark, UTF-16 with one, otherwise code page 936; fields quoted as
// spreadsheet programs quote them (a quote inside a quoted field is doubled; quoted
// fields may hold delimiters and line ends).

#include "workspace/source_cells.h"

#include <QString>
#include <QStringDecoder>

#include <string>

namespace NumberSources {

namespace {

// Counts commas, semicolons and tabs outside quotes in the first 64 KiB and stops at the first
// line end after any of them, so in practice it samples the first line that holds a delimiter.
char GuessDelimiter(QByteArrayView bytes) {
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 1 << 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '"') {
            // A doubled quote toggles twice and so leaves the state unchanged.
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\r' || c == '\n') {
            // Blank lines before any delimiter do not end the sample.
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
    // Ties go to the semicolon over the tab and to the comma over both; with no delimiter seen at
    // all, the result is a comma. For example, 2 semicolons and 2 tabs give ';'.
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
    // UTF-16 is re-encoded as UTF-8, so the byte parser below handles only UTF-8 or code page 936;
    // `converted` owns those bytes for the whole parse.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        converted = QString(decode(bytes.sliced(2))).toUtf8();
        bytes = converted;
    } else {
        // Validity is checked once, and the answer decides the decoding of every field.
        utf8 = bytes.isValidUtf8();
    }
    const char delimiter = tabs ? '\t' : GuessDelimiter(bytes);

    CellSink sink(list);
    // At least 1, so the progress total is never zero for an empty input.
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
        // Maps the parse position onto the last three quarters of the total; with size 1000 and i
        // 400, this gives 250 + 300 = 550.
        pacer.step(size / 4 + qint64(i) * 3 / 4, size);
    };
    while (i < n) {
        // One field.
        if (bytes[i] == '"') {
            ++i;
            while (i < n) {
                if (bytes[i] == '"') {
                    // Inside quotes, a doubled quote stands for one literal quote.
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
            // Text after a closing quote joins the same field, so "ab"c gives abc.
            field += bytes[i++];
        }
        takeField();
        if (i >= n) {
            break;
        }
        if (bytes[i] == delimiter) {
            ++i;
            // A delimiter at the very end adds no empty field after it, so "a,b," yields two
            // fields.
            if (i == n) {
                break;
            }
            continue;
        }
        // A line end: CR, LF or CR LF.
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            // CR LF is taken as one line end.
            ++i;
        }
        ++i;
        endRecord();
    }
    // Ends a last record that has no line end. After a trailing line end, this record has no text,
    // so rows does not grow.
    endRecord();
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
    if (progress) {
        progress(size, size);
    }
}

} // namespace NumberSources
