#include "workspace/external_sort.h"

#include "workspace/list_ops.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kRunBuffer = 1 << 20;

QString ReadError(const QFile &file) {
    return QStringLiteral("无法读取文件 \"%1\"：%2").arg(file.fileName(), file.errorString());
}

// Reads a run back line by line. The runs are the list's own files, so every line
// ends in CR LF and no entry holds a CR or an LF.
class RunReader {
public:
    bool open(const QString &path, QString *error) {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            *error = ReadError(m_file);
            return false;
        }
        m_buffer.resize(kRunBuffer);
        return true;
    }
    // The next entry, valid until the next call. False at the end of the run, or on a
    // read error (then `error` says why).
    bool next(QByteArrayView *entry, QString *error) {
        for (;;) {
            const char *from = m_buffer.data() + m_pos;
            if (const void *found = std::memchr(from, '\n', m_end - m_pos)) {
                const char *lf = static_cast<const char *>(found);
                qsizetype length = lf - from;
                if (length > 0 && lf[-1] == '\r') {
                    --length;
                }
                *entry = QByteArrayView(from, length);
                m_pos = static_cast<size_t>(lf + 1 - m_buffer.data());
                return true;
            }
            if (m_atEnd) {
                return false;
            }
            // Move the unfinished line to the front (growing the buffer for a line longer
            // than it) and read more behind it.
            std::memmove(m_buffer.data(), from, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
            if (m_end == m_buffer.size()) {
                m_buffer.resize(m_buffer.size() * 2);
            }
            const qint64 got = m_file.read(m_buffer.data() + m_end, static_cast<qint64>(m_buffer.size() - m_end));
            if (got < 0) {
                *error = ReadError(m_file);
                return false;
            }
            if (got == 0) {
                m_atEnd = true;
                if (m_end > 0) { // a last line without a line end
                    *entry = QByteArrayView(m_buffer.data(), static_cast<qsizetype>(m_end));
                    m_pos = m_end;
                    return true;
                }
                return false;
            }
            m_end += static_cast<size_t>(got);
        }
    }

private:
    QFile m_file;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
};

// Writes the lines of the run `from` to `to` last first, reading the run backwards a
// block at a time.
bool CopyLinesReversed(const QString &from, NumberFileWriter &to, QString *error) {
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = ReadError(file);
        return false;
    }
    qint64 position = file.size(); // the bytes from here on are written
    std::vector<char> region;      // [position, position + region.size()) not yet written
    while (position > 0 || !region.empty()) {
        const qint64 take = std::min<qint64>(position, kRunBuffer);
        if (take > 0) {
            std::vector<char> block(static_cast<size_t>(take));
            if (!file.seek(position - take) || file.read(block.data(), take) != take) {
                *error = ReadError(file);
                return false;
            }
            block.insert(block.end(), region.begin(), region.end());
            region.swap(block);
            position -= take;
        }
        // `region` ends at the end of a line. Every line that starts inside it after an
        // LF is whole; the piece before the first LF waits for the block before it.
        size_t end = region.size();
        while (end > 0) {
            const void *found = end >= 2 ? memrchr(region.data(), '\n', end - 1) : nullptr;
            if (found == nullptr && position > 0) {
                break;
            }
            const size_t start = found ? static_cast<size_t>(static_cast<const char *>(found) - region.data()) + 1 : 0;
            size_t length = end - start;
            if (length > 0 && region[start + length - 1] == '\n') {
                --length;
            }
            if (length > 0 && region[start + length - 1] == '\r') {
                --length;
            }
            to.write(QByteArrayView(region.data() + start, static_cast<qsizetype>(length)));
            end = start;
        }
        region.resize(end);
    }
    return true;
}

} // namespace

ExternalSort::ExternalSort(const QString &tempFolder)
    : m_folder(std::make_unique<QTemporaryDir>(QDir(tempFolder).filePath(QStringLiteral("numberdesk-sort-XXXXXX")))) {}

ExternalSort::~ExternalSort() = default;

bool ExternalSort::isValid(QString *error) const {
    if (!m_folder->isValid()) {
        *error = QStringLiteral("无法创建临时文件夹：%1").arg(m_folder->errorString());
        return false;
    }
    return true;
}

QString ExternalSort::runPath(int run) const {
    return m_folder->filePath(QStringLiteral("run-%1.txt").arg(run));
}

bool ExternalSort::addPiece(NumberList &piece, QString *error) {
    NumberFileWriter run;
    if (!run.open(runPath(m_runs), error)) {
        piece.clear();
        return false;
    }
    WriteSorted(piece, false, run);
    if (!run.commit(error)) {
        return false;
    }
    ++m_runs;
    return true;
}

bool ExternalSort::merge(const QString &output, bool dedupe, const QString &removedPath, Result *result,
                         QString *error) {
    *result = Result();
    std::vector<RunReader> readers(static_cast<size_t>(m_runs));
    std::vector<QByteArrayView> heads(readers.size());
    std::vector<int> heap; // runs with an entry left; the run with the first entry on top
    for (int r = 0; r < m_runs; ++r) {
        if (!readers[r].open(runPath(r), error)) {
            return false;
        }
        QString readError;
        if (readers[r].next(&heads[r], &readError)) {
            heap.push_back(r);
        } else if (!readError.isEmpty()) {
            *error = readError;
            return false;
        }
    }
    // A min-heap on the heads' text order; ties (equal bytes) in any order.
    auto later = [&heads](int a, int b) { return TextLess(heads[b], heads[a]); };
    std::make_heap(heap.begin(), heap.end(), later);

    NumberFileWriter out;
    if (!out.open(output, error)) {
        return false;
    }
    NumberFileWriter dropped; // the dropped copies in ascending order, reversed at the end
    const bool keepDropped = dedupe && !removedPath.isEmpty();
    const QString droppedPath = m_folder->filePath(QStringLiteral("removed.txt"));
    if (keepDropped && !dropped.open(droppedPath, error)) {
        return false;
    }
    std::string previous; // the last entry written, for the de-duplication
    bool first = true;
    while (!heap.empty()) {
        const int r = heap.front();
        const QByteArrayView entry = heads[r];
        const bool copy = dedupe && !first && static_cast<size_t>(entry.size()) == previous.size() &&
                          std::memcmp(entry.data(), previous.data(), previous.size()) == 0;
        if (copy) {
            ++result->removed;
            if (keepDropped) {
                dropped.write(entry);
            }
        } else {
            out.write(entry);
            ++result->written;
            if (dedupe) {
                previous.assign(entry.data(), static_cast<size_t>(entry.size()));
            }
        }
        first = false;
        std::pop_heap(heap.begin(), heap.end(), later);
        QString readError;
        if (readers[r].next(&heads[r], &readError)) {
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            if (!readError.isEmpty()) {
                *error = readError;
                return false;
            }
            heap.pop_back();
        }
    }
    if (keepDropped) {
        if (!dropped.commit(error)) {
            return false;
        }
        NumberFileWriter removed;
        if (!removed.open(removedPath, error) || !CopyLinesReversed(droppedPath, removed, error) ||
            !removed.commit(error)) {
            return false;
        }
    }
    return out.commit(error);
}
