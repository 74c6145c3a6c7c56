#include "workspace/number_list.h"

#include "common/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {
// Asks for large pages under a big buffer: ten million entries fill some 150 MB, and
// faulting that in 4 KB pages costs more than reading the file.
void PreferLargePages(const void *data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = 2u << 20;
    if (bytes < 4 * kLarge) {
        return;
    }
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLarge - 1);
    if (to > from) {
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
} // namespace

template <typename T> void RawArray<T>::reallocate(size_t n) {
    void *moved = std::realloc(m_data, n * sizeof(T));
    if (moved == nullptr) {
        throw std::bad_alloc();
    }
    m_data = static_cast<T *>(moved);
    m_capacity = n;
    PreferLargePages(m_data, n * sizeof(T));
}
template class RawArray<char>;
template class RawArray<quint64>;

void NumberList::appendText(QByteArrayView entry) {
    const size_t n = static_cast<size_t>(entry.size());
    // The entry may point into our own buffer, which growing can move.
    const char *from = entry.data();
    const char *base = m_text.data();
    const bool own = base != nullptr && from >= base && from < base + m_text.size();
    const size_t at = own ? static_cast<size_t>(from - base) : 0;
    const size_t start = m_text.size();
    const size_t prefix = n >= kLongText ? 8 : 0;
    m_text.ensureRoom(prefix + n);
    if (own) {
        from = m_text.data() + at;
    }
    if (prefix != 0) {
        const quint64 length = n;
        m_text.append(reinterpret_cast<const char *>(&length), 8);
    }
    if (n > 0) {
        m_text.append(from, n);
    }
    m_keys.push_back(TextKey(start, n));
    ++m_texts;
}

quint64 NumberList::placeText(size_t &write, QByteArrayView text) {
    const size_t n = static_cast<size_t>(text.size());
    const size_t start = write;
    if (n >= kLongText) {
        // The text stood at least eight bytes behind `write` (its own length came first).
        const quint64 stored = n;
        std::memcpy(m_text.data() + write, &stored, 8);
        write += 8;
    }
    if (n > 0 && m_text.data() + write != text.data()) {
        std::memmove(m_text.data() + write, text.data(), n);
    }
    write += n;
    return TextKey(start, n);
}

void NumberList::append(const NumberList &other) {
    if (&other == this) {
        const NumberList copy = other;
        append(copy);
        return;
    }
    if (!other.hasText()) {
        m_keys.append(other.m_keys.data(), other.m_keys.size());
        return;
    }
    reserve(other.size(), other.textBytes());
    for (qint64 i = 0; i < other.size(); ++i) {
        append(other.at(i));
    }
}

void NumberList::reserve(qint64 entries, qint64 textBytes) {
    m_keys.reserve(m_keys.size() + static_cast<size_t>(entries));
    if (textBytes > 0) {
        m_text.reserve(m_text.size() + static_cast<size_t>(textBytes) + kSlack);
    }
}

void NumberList::clear() {
    // Give the memory back: a cleared list of ten million entries should not linger.
    m_keys.release();
    m_text.release();
    m_texts = 0;
}

void NumberList::removeAt(qint64 i) {
    compact([i](QByteArrayView, qint64 index) { return index != i; });
}

void NumberList::settleText() {
    if (!hasText()) {
        return;
    }
    RawArray<char> text;
    text.reserve(m_text.size() + kSlack);
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const quint64 key = m_keys[i];
        if (IsPacked(key)) {
            continue;
        }
        const size_t from = TextStart(key);
        const size_t bytes = TextFrom(key) - from + static_cast<size_t>(TextLength(key));
        m_keys[i] = TextKey(text.size(), static_cast<size_t>(TextLength(key)));
        text.append(m_text.data() + from, bytes);
    }
    m_text.swap(text);
}

bool operator==(const NumberList &a, const NumberList &b) {
    if (a.size() != b.size() || a.m_texts != b.m_texts) {
        return false;
    }
    if (!a.hasText()) {
        return a.isEmpty() || std::memcmp(a.m_keys.data(), b.m_keys.data(), a.m_keys.size() * sizeof(quint64)) == 0;
    }
    for (qint64 i = 0; i < a.size(); ++i) {
        const quint64 ka = a.keyAt(i);
        const quint64 kb = b.keyAt(i);
        if (NumberList::IsPacked(ka) || NumberList::IsPacked(kb) ? ka != kb : a.at(i) != b.at(i)) {
            return false;
        }
    }
    return true;
}

QStringList NumberList::texts(qint64 from, qint64 to) const {
    QStringList result;
    result.reserve(to > from ? to - from : 0);
    for (qint64 i = from; i < to; ++i) {
        const NumberEntry entry = at(i);
        result.append(Gbk::decode(entry));
    }
    return result;
}

namespace {

// The first CR or LF in [p, end), or end. Number text rarely holds bytes below 14, so
// eight bytes are tested at a time for either (the lowest flagged byte of the classic
// zero-byte test is always a true match).
inline const char *FindLineEnd(const char *p, const char *end) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHigh = 0x8080808080808080ull;
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        const quint64 lf = word ^ (kOnes * '\n');
        const quint64 cr = word ^ (kOnes * '\r');
        const quint64 hit = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHigh;
        if (hit != 0) {
            return p + (qCountTrailingZeroBits(hit) >> 3);
        }
        p += 8;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

// Splits a file's bytes into lines as they arrive, a block at a time, so that a file
// of any size costs only its entries plus one block. A line may straddle two blocks,
// and so may a CR LF pair.
class LineSplitter {
public:
    void feed(NumberList &list, const char *data, qint64 size) {
        const char *p = data;
        const char *const end = data + size;
        if (m_skipLf && p < end) {
            m_skipLf = false;
            if (*p == '\n') {
                ++p;
            }
        }
        while (p < end) {
            const char *q = FindLineEnd(p, end);
            if (q == end) {
                m_pending.insert(m_pending.end(), p, end);
                return;
            }
            if (m_pending.empty()) {
                list.append(QByteArrayView(p, q - p)); // a number is packed straight from the block
            } else {
                m_pending.insert(m_pending.end(), p, q);
                list.append(QByteArrayView(m_pending.data(), static_cast<qsizetype>(m_pending.size())));
                m_pending.clear();
            }
            if (*q == '\r') {
                if (q + 1 == end) {
                    m_skipLf = true; // the LF of a CR LF may open the next block
                } else if (q[1] == '\n') {
                    ++q;
                }
            }
            p = q + 1;
        }
    }
    // A last line without a line end is still an entry.
    void finish(NumberList &list) {
        if (!m_pending.empty()) {
            list.append(QByteArrayView(m_pending.data(), static_cast<qsizetype>(m_pending.size())));
            m_pending.clear();
        }
    }

private:
    std::vector<char> m_pending;
    bool m_skipLf = false;
};

constexpr qint64 kReadBlock = 128 << 10; // small enough to stay in cache while it is split

} // namespace

struct NumberFileReader::State {
    QFile file;
    QString path;
    LineSplitter splitter;
    std::vector<char> block = std::vector<char>(static_cast<size_t>(kReadBlock));
    qint64 size = 0; // 0 for a pipe
    qint64 read = 0;
    bool atEnd = false;
};

NumberFileReader::NumberFileReader() : m_state(std::make_unique<State>()) {}
NumberFileReader::~NumberFileReader() = default;

bool NumberFileReader::open(const QString &path, QString *error) {
    m_state = std::make_unique<State>();
    m_state->path = path;
    m_state->file.setFileName(path);
    if (!m_state->file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("无法打开文件 \"%1\"：%2").arg(path, m_state->file.errorString());
        }
        m_state->atEnd = true;
        return false;
    }
    m_state->size = m_state->file.size();
    return true;
}

qint64 NumberFileReader::fileSize() const {
    return m_state->size;
}

bool NumberFileReader::atEnd() const {
    return m_state->atEnd;
}

bool NumberFileReader::read(NumberList &list, qint64 limit, QString *error, const ProgressFn &progress) {
    State &s = *m_state;
    while (!s.atEnd && list.textBytes() + 8 * list.size() < limit) {
        const qint64 got = s.file.read(s.block.data(), kReadBlock);
        if (got < 0) {
            if (error) {
                *error = QStringLiteral("无法读取文件 \"%1\"：%2").arg(s.path, s.file.errorString());
            }
            return false;
        }
        if (got == 0) {
            s.atEnd = true;
            break;
        }
        // Everything from the first NUL on is not part of the list.
        if (const void *nul = std::memchr(s.block.data(), '\0', static_cast<size_t>(got))) {
            s.splitter.feed(list, s.block.data(), static_cast<const char *>(nul) - s.block.data());
            s.atEnd = true;
            break;
        }
        s.splitter.feed(list, s.block.data(), got);
        s.read += got;
        if (progress) {
            progress(s.read, std::max(s.read, s.size));
        }
    }
    if (s.atEnd) {
        s.splitter.finish(list);
    }
    return true;
}

bool ReadNumberFile(const QString &path, NumberList &list, QString *error, const ProgressFn &progress) {
    NumberFileReader reader;
    if (!reader.open(path, error)) {
        return false;
    }
    const qint64 before = list.size();
    // About 13 bytes per line for mobile numbers with CR LF, which are packed; a rough
    // reserve is enough.
    list.reserve(reader.fileSize() / 12 + 1);
    if (!reader.read(list, std::numeric_limits<qint64>::max(), error, progress)) {
        list.compact([before](QByteArrayView, qint64 i) { return i < before; });
        return false;
    }
    return true;
}

namespace {

// Opens a new file beside `path` under a name nobody uses.
bool OpenBeside(const QString &path, QFile &file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.setFileName(
            path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return true;
        }
        if (!file.exists()) {
            return false; // the folder is missing or not writable
        }
    }
    return false;
}

constexpr size_t kWriteBlock = 128 << 10;

} // namespace

// A target that does not exist yet is written in place (a failed write removes it
// again). An existing target is replaced only once everything is written and closed:
// the entries go to a new file beside it, renamed over it at the end, so a failed write
// (disk full, no permission) leaves the earlier file as it was. Files are not forced to
// disk (no fsync): that costs tens of milliseconds per file and made the batch export
// of ten thousand files take minutes.
bool NumberFileWriter::open(const QString &path, QString *error) {
    abandon();
    m_path = path;
    m_failed = false;
    m_failure.clear();
    m_used = 0;
    m_inPlace = false;
    auto fail = [&]() {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, m_file.errorString());
        }
        m_file.setFileName(QString()); // nothing of ours to remove
        return false;
    };
    if (!QFileInfo::exists(path)) {
        m_file.setFileName(path);
        m_inPlace = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!m_inPlace && !QFileInfo::exists(path)) {
            return fail();
        }
    }
    if (!m_inPlace && !OpenBeside(path, m_file)) {
        return fail();
    }
    return true;
}

bool NumberFileWriter::flush() {
    if (m_used > 0 && !m_failed && m_file.write(m_buffer.data(), static_cast<qint64>(m_used)) != static_cast<qint64>(m_used)) {
        m_failed = true;
        m_failure = m_file.errorString();
    }
    m_used = 0;
    return !m_failed;
}

// The buffer starts small and doubles up to a block, so that the ten thousand small
// files of a batch export do not each allocate and clear a whole block.
void NumberFileWriter::makeRoom(size_t n) {
    const size_t need = m_used + n + NumberList::kSlack;
    if (m_buffer.size() < kWriteBlock) {
        size_t grown = std::max<size_t>(m_buffer.size() * 2, 4096);
        while (grown < need && grown < kWriteBlock) {
            grown *= 2;
        }
        if (grown >= need) {
            m_buffer.resize(grown);
            return;
        }
    }
    flush();
    if (n + NumberList::kSlack > m_buffer.size()) {
        m_buffer.resize(n + NumberList::kSlack);
    }
}

bool NumberFileWriter::commit(QString *error) {
    auto fail = [&](const QString &why) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(m_path, why);
        }
        abandon();
        return false;
    };
    if (!m_file.isOpen()) {
        return fail(QStringLiteral("not open"));
    }
    // A write the disk refuses can still sit in the file's buffer here: flush and check
    // before the new file replaces anything.
    if (!flush() || !m_file.flush()) {
        return fail(m_failed ? m_failure : m_file.errorString());
    }
    if (!m_inPlace) {
        m_file.setPermissions(QFile::permissions(m_path));
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        return fail(m_file.errorString());
    }
    if (!m_inPlace &&
        ::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_file.setFileName(QString());
    return true;
}

void NumberFileWriter::abandon() {
    if (m_file.isOpen()) {
        m_file.close();
    }
    if (!m_file.fileName().isEmpty()) {
        m_file.remove();
        m_file.setFileName(QString());
    }
    m_used = 0;
}

bool WriteNumberFile(const QString &path, const NumberList &list, qint64 from, qint64 to, QString *error,
                     const ProgressFn &progress) {
    NumberFileWriter writer;
    if (!writer.open(path, error)) {
        return false;
    }
    constexpr qint64 kProgressEvery = 8192;
    for (qint64 i = from; i < to; ++i) {
        if (progress && (i - from) % kProgressEvery == 0) {
            progress(i - from, to - from); // a throw abandons the new file on the way out
        }
        const quint64 key = list.keyAt(i);
        if (NumberList::IsPacked(key)) {
            writer.writeKey(key);
        } else {
            const NumberEntry entry = list.entryOf(key);
            writer.write(entry);
        }
    }
    return writer.commit(error);
}
