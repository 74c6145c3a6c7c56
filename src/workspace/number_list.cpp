#include "workspace/number_list.h"

#include "common/gbk.h"

#include <QFile>
#include <QSaveFile>

void NumberList::append(const NumberList &other) {
    if (&other == this) {
        const NumberList copy = other;
        append(copy);
        return;
    }
    const qint64 shift = static_cast<qint64>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
    m_offsets.reserve(m_offsets.size() + other.m_offsets.size() - 1);
    for (size_t i = 1; i < other.m_offsets.size(); ++i) {
        m_offsets.push_back(other.m_offsets[i] + shift);
    }
}

void NumberList::reserve(qint64 entries, qint64 bytes) {
    m_offsets.reserve(m_offsets.size() + static_cast<size_t>(entries));
    m_bytes.reserve(m_bytes.size() + static_cast<size_t>(bytes));
}

void NumberList::clear() {
    // Give the memory back: a cleared list of ten million entries should not linger.
    std::vector<char>().swap(m_bytes);
    std::vector<qint64>(1, 0).swap(m_offsets);
}

void NumberList::removeAt(qint64 i) {
    compact([i](QByteArrayView, qint64 index) { return index != i; });
}

QStringList NumberList::texts(qint64 from, qint64 to) const {
    QStringList result;
    result.reserve(to > from ? to - from : 0);
    for (qint64 i = from; i < to; ++i) {
        result.append(Gbk::decode(at(i)));
    }
    return result;
}

namespace {

// Splits `data` (already cut at the first NUL) into lines and appends them.
void SplitLines(const char *data, qint64 size, NumberList &list) {
    const char *end = data + size;
    const char *p = data;
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\r' && *q != '\n') {
            ++q;
        }
        list.append(QByteArrayView(p, q - p));
        if (q == end) {
            break;
        }
        if (*q == '\r' && q + 1 < end && q[1] == '\n') {
            ++q;
        }
        p = q + 1;
    }
}

} // namespace

bool ReadNumberFile(const QString &path, NumberList &list, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("无法打开文件 \"%1\"：%2").arg(path, file.errorString());
        }
        return false;
    }
    const qint64 size = file.size();
    QByteArray owned;
    const char *data = nullptr;
    qint64 length = 0;
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped) {
        data = reinterpret_cast<const char *>(mapped);
        length = size;
    } else {
        owned = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            if (error) {
                *error = QStringLiteral("无法读取文件 \"%1\"：%2").arg(path, file.errorString());
            }
            return false;
        }
        data = owned.constData();
        length = owned.size();
    }
    if (const void *nul = std::memchr(data, '\0', static_cast<size_t>(length))) {
        length = static_cast<const char *>(nul) - data;
    }
    // About 13 bytes per line for mobile numbers with CR LF; a rough reserve is enough.
    list.reserve(length / 12 + 1, length);
    SplitLines(data, length, list);
    if (mapped) {
        file.unmap(mapped);
    }
    return true;
}

bool WriteNumberFile(const QString &path, const NumberList &list, qint64 from, qint64 to, QString *error) {
    QSaveFile file(path);
    auto fail = [&](const QString &why) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, why);
        }
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }
    constexpr qsizetype chunk = 1 << 20;
    QByteArray buffer;
    buffer.reserve(chunk + 4096);
    for (qint64 i = from; i < to; ++i) {
        const QByteArrayView entry = list.at(i);
        buffer.append(entry.data(), entry.size());
        buffer.append("\r\n", 2);
        if (buffer.size() >= chunk) {
            if (file.write(buffer) != buffer.size()) {
                return fail(file.errorString());
            }
            buffer.resize(0); // keeps the capacity
        }
    }
    if (!buffer.isEmpty() && file.write(buffer) != buffer.size()) {
        return fail(file.errorString());
    }
    // A write the disk refuses can still sit in the file's buffer here, and commit()
    // would then replace the old file with a short one: flush and check first.
    if (!file.flush()) {
        return fail(file.errorString());
    }
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
