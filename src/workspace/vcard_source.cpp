// vCard phone books (.vcf), versions 2.1, 3.0 and 4.0 as phones export them: every TEL
// property of every card; folded lines (a line starting with a blank continues the one
// before); quoted-printable values (soft line ends included) and their CHARSET; TEL
// values written as "tel:" URIs.

#include "workspace/source_cells.h"

#include <string>
#include <string_view>

namespace NumberSources {

namespace {

// Compares with ASCII-only case folding: only A–Z are lowered, so any byte outside that range,
// including UTF-8 or GBK bytes, must match exactly, and strings of different lengths never match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && EqualsNoCase(text.substr(0, head.size()), head);
}

// Returns -1 for any character that is not a hex digit, so callers test for >= 0 before using the
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Decodes "=XX" escapes only. An '=' not followed by two hex digits is copied as it stands. Soft
// line ends were already joined by CardReader::run, so for example "=31=32" gives "12".
std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One logical line of a card: "[group.]NAME[;PARAM...]:VALUE".
struct Property {
    std::string_view name;
    std::string_view params; // from the first ';' of the name part, or empty
    std::string_view value;
    bool valid = false;
};

// A ':' inside double quotes does not end the name part. Without an unquoted ':' the property
// stays invalid. For example, "item1.TEL;TYPE=CELL:+86 138" gives name "TEL", params ";TYPE=CELL"
// and value "+86 138". The group is dropped by the last '.' before the first ';'.
Property Split(std::string_view line) {
    Property p;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            std::string_view head = line.substr(0, i);
            p.value = line.substr(i + 1);
            const size_t semicolon = head.find(';');
            if (semicolon != std::string_view::npos) {
                p.params = head.substr(semicolon);
                head = head.substr(0, semicolon);
            }
            const size_t dot = head.rfind('.');
            p.name = dot == std::string_view::npos ? head : head.substr(dot + 1);
            p.valid = true;
            return p;
        }
    }
    return p;
}

// Whether the parameters say quoted-printable, and the character set they name.
void ReadParams(std::string_view params, bool *qp, std::string_view *charset) {
    *qp = false;
    *charset = {};
    // Each piece begins at its own ';'. The search starts one past it so that the same ';' is not
    // found again. CHARSET's value runs to the end of its piece and stays a view into the caller's
    // line.
    size_t start = 0;
    while (start < params.size()) {
        size_t end = params.find(';', start + 1);
        if (end == std::string_view::npos) {
            end = params.size();
        }
        std::string_view param = params.substr(start, end - start);
        if (!param.empty() && param[0] == ';') {
            param.remove_prefix(1);
        }
        if (EqualsNoCase(param, "QUOTED-PRINTABLE") || EqualsNoCase(param, "ENCODING=QUOTED-PRINTABLE")) {
            *qp = true;
        } else if (StartsWithNoCase(param, "CHARSET=")) {
            *charset = param.substr(8);
        }
        start = end;
    }
}

class CardReader {
public:
    // m_utf8Default records whether the whole file is valid UTF-8. It decides the encoding of
    // every TEL that names no CHARSET.
    CardReader(QByteArrayView bytes, CellSink &sink, SourceReport &report, const ProgressFn &progress)
        : m_bytes(bytes), m_sink(sink), m_report(report), m_pacer(progress, 4096), m_utf8Default(bytes.isValidUtf8()) {}

    void run() {
        const qsizetype n = m_bytes.size();
        qsizetype i = 0;
        // A UTF-8 byte order mark is skipped so that it does not become part of the first
        // property's name.
        if (m_bytes.startsWith("\xEF\xBB\xBF")) {
            i = 3;
        }
        std::string logical;
        bool have = false;
        while (i < n) {
            qsizetype end = i;
            while (end < n && m_bytes[end] != '\r' && m_bytes[end] != '\n') {
                ++end;
            }
            const std::string_view line(m_bytes.data() + i, size_t(end - i));
            i = end;
            // A CRLF pair ends one line. A lone CR or a lone LF each ends a line too.
            if (i < n && m_bytes[i] == '\r' && i + 1 < n && m_bytes[i + 1] == '\n') {
                ++i;
            }
            if (i < n) {
                ++i;
            }
            // Reports start at a quarter of the total and reach the total at the end. For example,
            // with 1000 bytes and i = 400, done = 250 + 300 = 550.
            m_pacer.step(qint64(m_bytes.size()) / 4 + qint64(i) * 3 / 4, qint64(m_bytes.size()));
            // Only the first blank of a folded line is removed. Folding is tested before a soft
            // break, so a folded line joins even when the line before ends in '='.
            if (have && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
                logical += line.substr(1); // a folded line
                continue;
            }
            if (have && SoftBreak(logical)) {
                logical.pop_back(); // quoted-printable: the line goes on in the next
                logical += line;
                continue;
            }
            // A logical line is complete only once the next one starts. So take() runs one line
            // behind, and the last line is taken after the loop.
            if (have) {
                take(logical);
            }
            logical.assign(line);
            have = true;
        }
        if (have) {
            take(logical);
        }
    }

private:
    // Splits the whole logical line again each time. Only a property whose parameters say
    // quoted-printable joins its next line, so a plain value ending in '=' stays whole.
    static bool SoftBreak(const std::string &logical) {
        if (logical.empty() || logical.back() != '=') {
            return false;
        }
        const Property p = Split(logical);
        bool qp = false;
        std::string_view charset;
        ReadParams(p.params, &qp, &charset);
        return p.valid && qp;
    }

    void take(const std::string &line) {
        const Property p = Split(line);
        if (!p.valid) {
            return;
        }
        // Cards are counted only from BEGIN:VCARD. TEL lines are taken wherever they appear,
        // inside a card or not.
        if (EqualsNoCase(p.name, "BEGIN") && EqualsNoCase(p.value, "VCARD")) {
            ++m_report.cards;
            return;
        }
        if (!EqualsNoCase(p.name, "TEL")) {
            return;
        }
        bool qp = false;
        std::string_view charset;
        ReadParams(p.params, &qp, &charset);
        // Decoding comes before the "tel:" check, so an encoded prefix is also removed. For
        // example, "tel:+8613800000000" becomes "+8613800000000".
        std::string value = qp ? DecodeQuotedPrintable(p.value) : std::string(p.value);
        if (StartsWithNoCase(value, "tel:")) {
            value.erase(0, 4);
        }
        const QByteArrayView text(value.data(), qsizetype(value.size()));
        // With no CHARSET, GBK is used unless the file was valid UTF-8. A CHARSET beginning "GB"
        // or equal to "CP936" means GBK, and any other named charset means UTF-8.
        const bool gbk =
            charset.empty() ? !m_utf8Default : (StartsWithNoCase(charset, "GB") || EqualsNoCase(charset, "CP936"));
        if (gbk) {
            m_sink.gbk(text);
        } else {
            m_sink.utf8(text);
        }
    }

    QByteArrayView m_bytes;
    CellSink &m_sink;
    SourceReport &m_report;
    ProgressPacer m_pacer;
    bool m_utf8Default;
};

} // namespace

// The sink's counts are added to the report, and a final report of total over total marks the
// source as fully read.
void ReadVCardText(QByteArrayView bytes, NumberList &list, SourceReport &report, const ProgressFn &progress) {
    report.phoneBookSources = true;
    CellSink sink(list);
    CardReader(bytes, sink, report, progress).run();
    report.numbers += sink.numbers();
    report.skipped += sink.skipped();
    if (progress) {
        progress(bytes.size(), bytes.size());
    }
}

} // namespace NumberSources
