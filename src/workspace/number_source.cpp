/*
 * Decides whether text or numeric cells hold an 11-digit number starting with 1 and stores its
 * packed digits through key; UTF-8 and numeric cells are brought down to the GBK path.
 * NumberSourceKind picks a reader from the file's first bytes, then its suffix. ReadNumberSource
 * runs that reader into local results and appends them to the caller's list and report only when
 * no SourceError was thrown. SourceReport sums counts across files and builds the summary line,
 * and ReadSegmentSource reduces a source to its distinct seven-character segments.
 */
#include "workspace/number_source.h"

#include "common/gbk.h"
#include "workspace/carrier.h"
#include "workspace/normalize.h"
#include "workspace/source_cells.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace NumberSources {

namespace {

bool IsMobileDigits(QByteArrayView text) {
    return text.size() == 11 && text[0] == '1' && IsAllDigits(text);
}

bool IsBlank(QByteArrayView text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

bool IsAscii(QByteArrayView text) {
    for (const char c : text) {
        if (static_cast<uchar>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

CellClass CellSink::ClassifyGbk(QByteArrayView text, quint64 *key) {
    if (IsBlank(text)) {
        return CellClass::Empty;
    }
    // An already clean number such as 13800138000 is packed as is, skipping the normalization
    // below.
    if (IsMobileDigits(text)) {
        PackedDigits::Pack(text, key);
        return CellClass::Number;
    }
    // Hand-written numbers are short; a long text is never one.
    if (text.size() > 64) {
        return CellClass::Other;
    }
    // Other texts of up to 64 bytes are normalized first and must then pass the same 11-digit
    // test.
    const QByteArray number = NormalizedNumber(text);
    if (!IsMobileDigits(number)) {
        return CellClass::Other;
    }
    PackedDigits::Pack(number, key);
    return CellClass::Number;
}

// True when every non-ASCII character of the UTF-8 `text` is one a hand-written number
// may hold: a full-width digit, "＋", "－", "．", "（", "）" or the ideographic space.
bool OnlyNumberCharacters(QByteArrayView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<uchar>(text[i]);
        if (c < 0x80) {
            continue;
        }
        // A non-ASCII lead byte needs two bytes after it; a character cut off at the end of the
        // text makes the cell not a number.
        if (i + 2 >= n) {
            return false;
        }
        const auto b = static_cast<uchar>(text[i + 1]);
        const auto d = static_cast<uchar>(text[i + 2]);
        const bool fullWidth =
            c == 0xEF && b == 0xBC &&
            ((d >= 0x90 && d <= 0x99) || d == 0x8B || d == 0x8D || d == 0x8E || d == 0x88 || d == 0x89);
        const bool ideographicSpace = c == 0xE3 && b == 0x80 && d == 0x80;
        if (!fullWidth && !ideographicSpace) {
            return false;
        }
        i += 2;
    }
    return true;
}

CellClass CellSink::ClassifyUtf8(QByteArrayView text, quint64 *key) {
    // Pure ASCII reads the same in GBK, so such text goes straight to the GBK classifier without
    // conversion.
    if (IsAscii(text)) {
        return ClassifyGbk(text, key);
    }
    // A non-ASCII cell is a number only with full-width digits, signs or blanks, three
    // bytes a character in UTF-8.
    if (text.size() > 3 * 64 || !OnlyNumberCharacters(text)) {
        return IsBlank(text) ? CellClass::Empty : CellClass::Other;
    }
    // The accepted characters are converted to GBK so that ClassifyGbk and its normalization see
    // them in the same encoding as other cells.
    const QByteArray gbk = Gbk::encode(QString::fromUtf8(text));
    return ClassifyGbk(gbk, key);
}

CellClass CellSink::ClassifyValue(double value, quint64 *key) {
    // Only whole values from 10000000000 up to but not including 20000000000 pass, which are
    // exactly the 11-digit integers beginning with 1; a NaN fails both comparisons and is
    // rejected.
    if (!(value >= 1e10 && value < 2e10) || value != std::floor(value)) {
        return CellClass::Other;
    }
    char digits[24];
    // For 13800138000.0 this prints "13800138000", and n is 11.
    const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    PackedDigits::Pack(digits, n, key);
    return CellClass::Number;
}

CellClass CellSink::ClassifyNumeral(std::string_view text, quint64 *key) {
    if (text.empty()) {
        return CellClass::Empty;
    }
    if (text.size() > 40) {
        return CellClass::Other;
    }
    // strtod needs a NUL-terminated string, which a string_view need not be, hence the copy.
    const std::string copy(text);
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must parse: "13800138000" is consumed completely, while "138abc" leaves end
    // at 'a' and is Other.
    if (end == copy.c_str() || *end != '\0') {
        return CellClass::Other;
    }
    return ClassifyValue(value, key);
}

} // namespace NumberSources

using namespace NumberSources;

namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kEmptyZipMagic("PK\x05\x06", 4);
const QByteArray kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString LowerSuffix(const QString &path) {
    return QFileInfo(path).suffix().toLower();
}

// Delimited text and vCards are read whole; their files are text of modest size.
QByteArray ReadWhole(const QString &path, const ProgressFn &progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Open and read failures are thrown as SourceError, which ReadNumberSource turns into its
        // error message.
        throw SourceError{file.errorString()};
    }
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(size);
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), kBlock);
        if (got < 0) {
            throw SourceError{file.errorString()};
        }
        if (got == 0) {
            break;
        }
        bytes.append(block.constData(), got);
        if (progress) {
            progress(bytes.size() / 4, size); // reading is the first quarter of the work
        }
    }
    return bytes;
}

} // namespace

SourceKind NumberSourceKind(const QString &path) {
    const QString suffix = LowerSuffix(path);
    // Only a regular file is looked into: a pipe (standard input) would lose what is read.
    QFile file(path);
    // Content wins over the suffix: a file starting with either zip signature is a package even
    // when named .xls, and it is read as ODS only with the .ods suffix; a file that is not regular
    // or cannot be opened is judged by its suffix alone.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(8);
        if (head.startsWith(kZipMagic) || head.startsWith(kEmptyZipMagic)) {
            return suffix == QLatin1String("ods") ? SourceKind::Ods : SourceKind::Xlsx;
        }
        if (head == kCompoundMagic) {
            return SourceKind::Xls;
        }
    }
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
        return SourceKind::Xlsx;
    }
    if (suffix == QLatin1String("ods")) {
        return SourceKind::Ods;
    }
    if (suffix == QLatin1String("xls")) {
        return SourceKind::Xls;
    }
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv")) {
        return SourceKind::Delimited;
    }
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard")) {
        return SourceKind::VCard;
    }
    // Any other suffix, including none, is read as plain text.
    return SourceKind::Text;
}

bool ReadNumberSource(const QString &path, NumberList &list, SourceReport *report, QString *error,
                      const ProgressFn &progress) {
    const SourceKind kind = NumberSourceKind(path);
    if (kind == SourceKind::Text) {
        return ReadNumberFile(path, list, error, progress);
    }
    // Results go into the local read and got, so a reader that throws halfway leaves the caller's
    // list and report unchanged.
    NumberList read;
    SourceReport got;
    try {
        // A zero-byte regular file is reported as empty instead of being handed to a reader.
        if (QFileInfo::exists(path) && QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
            throw SourceError{QStringLiteral("文件是空的 (0 字节)")};
        }
        switch (kind) {
        case SourceKind::Xlsx:
        case SourceKind::Ods:
            ReadSheetPackage(path, kind, read, got, progress);
            break;
        case SourceKind::Xls:
            ReadXlsWorkbook(path, read, got, progress);
            break;
        case SourceKind::Delimited:
            ReadDelimitedText(ReadWhole(path, progress), LowerSuffix(path) == QLatin1String("tsv"), read, got,
                              progress);
            break;
        case SourceKind::VCard:
            ReadVCardText(ReadWhole(path, progress), read, got, progress);
            break;
        case SourceKind::Text:
            break;
        }
    } catch (const SourceError &failure) {
        if (error) {
            *error = QStringLiteral("无法读取文件 \"%1\"：%2").arg(path, failure.reason);
        }
        return false;
    }
    // Numbers are appended, so reading several files into one list accumulates them.
    list.append(read);
    if (report) {
        report->add(got);
    }
    return true;
}

void SourceReport::add(const SourceReport &other) {
    sheets += other.sheets;
    rows += other.rows;
    cards += other.cards;
    numbers += other.numbers;
    skipped += other.skipped;
    // Counts are summed and the source flags ORed, so a report built over several files marks
    // every kind of source any of them used.
    cellSources = cellSources || other.cellSources;
    fieldSources = fieldSources || other.fieldSources;
    phoneBookSources = phoneBookSources || other.phoneBookSources;
}

QString SourceReport::summary() const {
    if (!any()) {
        return {};
    }
    // The English locale groups digits with commas, so 1234567 becomes "1,234,567".
    const QLocale grouped(QLocale::English);
    QStringList from;
    if (cellSources) {
        from.append(QStringLiteral("%1 个工作表").arg(grouped.toString(sheets)));
    }
    if (fieldSources) {
        from.append(QStringLiteral("%1 行").arg(grouped.toString(rows)));
    }
    if (phoneBookSources) {
        from.append(QStringLiteral("%1 张名片").arg(grouped.toString(cards)));
    }
    QString what = QStringLiteral("项");
    // When exactly one kind of source contributed, skipped items are named by that kind; mixed
    // sources use the generic word.
    if (from.size() == 1) {
        what = cellSources ? QStringLiteral("单元格") : fieldSources ? QStringLiteral("字段") : QStringLiteral("电话");
    }
    return QStringLiteral("从 %1读取 %2 个号码，跳过 %3 个%4")
        .arg(from.join(QStringLiteral("、")), grouped.toString(numbers), grouped.toString(skipped), what);
}

QString NumberSourceFilter(const QString &label) {
    // ";;" separates the file-dialog entries: the label with the readable suffixes, then all
    // files.
    return label + QStringLiteral(" (*.txt *.xlsx *.xls *.ods *.csv *.tsv *.vcf);;所有文件 (*)");
}

bool ReadSegmentSource(const QString &path, NumberList &segments, QString *error, const ProgressFn &progress) {
    if (NumberSourceKind(path) == SourceKind::Text) {
        return ReadNumberFile(path, segments, error, progress);
    }
    NumberList numbers;
    if (!ReadNumberSource(path, numbers, nullptr, error, progress)) {
        return false;
    }
    // Each number is cut to its first seven bytes, and only the first occurrence is appended, in
    // list order: 13800138000 and 13800139999 both give "1380013", which is added once. A failed
    // read returns before segments is touched.
    QSet<QByteArray> seen;
    for (qint64 i = 0; i < numbers.size(); ++i) {
        const QByteArray segment = numbers.at(i).toByteArray().left(7);
        if (!seen.contains(segment)) {
            seen.insert(segment);
            segments.append(segment);
        }
    }
    return true;
}
