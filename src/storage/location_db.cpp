/*
 * Loads a read-only table of location rows from an SQLite or Jet/ACE file and answers
 * number-segment queries from memory. Open holds an exclusive flock for the object's whole life,
 * picks the reader by the file's header bytes, then runs BuildIndex once. After that every query
 * reads only the in-memory indexes. Numbers of one to eight ASCII characters go into an
 * open-addressing table of packed integers and all others into a text hash. Provinces and cities
 * are kept in pinyin order, and each city's rows are kept in number order.
 */
#include "storage/location_db.h"

#include "common/gbk.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char SqliteMagic[] = "SQLite format 3"; // followed by a NUL
constexpr char JetMagic[] = "Standard Jet DB";    // at offset 4
constexpr char AceMagic[] = "Standard ACE DB";    // at offset 4

// Packs a number of up to 8 ASCII characters into one integer key; false for anything else.
bool PackNumber(QByteArrayView bytes, quint64 *key) {
    // Empty input is refused and every byte must be nonzero, so a packed key is never 0. The slot
    // table relies on 0 meaning an empty slot.
    if (bytes.isEmpty() || bytes.size() > 8) {
        return false;
    }
    quint64 k = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0 || c >= 0x80) {
            return false;
        }
        // Byte i fills bits 8i to 8i+7, so "12" packs to 0x3231.
        k |= quint64(c) << (8 * i);
    }
    *key = k;
    return true;
}

// Produces the same bytes as the byte version, so Lookup on text and Find on raw bytes get equal
// keys for the same ASCII number. Any non-ASCII character sends the caller to the text index
// instead.
bool PackNumber(const QString &text, quint64 *key) {
    if (text.isEmpty() || text.size() > 8) {
        return false;
    }
    char bytes[8];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c >= 0x80) {
            return false;
        }
        bytes[i] = char(c);
    }
    return PackNumber(QByteArrayView(bytes, text.size()), key);
}

// Slot of a packed number in a table of mask + 1 slots: the multiply spreads the digits,
// the fold brings the high bits down to the slot bits.
size_t PackedSlot(quint64 key, size_t mask) {
    // The mask must be one less than a power of two, which keeps the slot within the table.
    const quint64 h = key * 0x9E3779B97F4A7C15ULL;
    return size_t(h ^ (h >> 29)) & mask;
}

void SortPinyin(QStringList &names) {
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        // Texts the collator ranks equal are ordered by their code units. The sort therefore sees
        // a strict order, and repeated builds give the same list.
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace

std::unique_ptr<LocationDatabase> LocationDatabase::Open(const QString &path, QString *error) {
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString &why, int fd = -1) -> std::unique_ptr<LocationDatabase> {
        if (fd >= 0) {
            ::close(fd);
        }
        if (error) {
            *error = QStringLiteral("无法打开数据库 %1：%2").arg(shown, why);
        }
        return nullptr;
    };

    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(QString::fromLocal8Bit(strerror(errno)));
    }
    // The exclusive hold: flock belongs to this open file, so a second open of the same
    // file, in this process or another, cannot take it while we keep `fd`.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another open file already holds the lock. Any other error is reported
        // as the system describes it.
        const bool held = errno == EWOULDBLOCK;
        return fail(held ? QStringLiteral("文件已被另一个程序独占打开") : QString::fromLocal8Bit(strerror(errno)), fd);
    }
    char head[20] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);

    QList<LocationRow> rows;
    QString why;
    bool ok = false;
    // sizeof SqliteMagic is 16 (the text and its NUL), so 16 bytes must have been read. A Jet or
    // ACE header needs 4 + 15 = 19 bytes.
    if (got >= 16 && memcmp(head, SqliteMagic, sizeof SqliteMagic) == 0) {
        ok = ReadSqliteRows(path, &rows, &why);
    } else if (got >= 19 && (memcmp(head + 4, JetMagic, sizeof JetMagic - 1) == 0 ||
                             memcmp(head + 4, AceMagic, sizeof AceMagic - 1) == 0)) {
        ok = ReadJetRows(path, &rows, &why);
    } else {
        why = QStringLiteral("不是可识别的数据库文件");
    }
    if (!ok) {
        return fail(why, fd);
    }

    // The descriptor passes to the object, whose destructor closes it and so releases the lock. On
    // each failure path, fail closes it instead.
    std::unique_ptr<LocationDatabase> db(new LocationDatabase);
    db->m_path = path;
    db->m_lockFd = fd;
    db->m_rows = std::move(rows);
    db->BuildIndex();
    return db;
}

LocationDatabase::~LocationDatabase() {
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

void LocationDatabase::BuildIndex() {
    // The readers share one QString per distinct province, city and card text, so texts
    // are told apart by their data pointer here and hashed only once per distinct value.
    auto id = [](const QString &text) { return reinterpret_cast<quintptr>(text.constData()); };

    size_t capacity = 16;
    // The capacity is a power of two and at least twice the row count: 1000 rows give 2048 slots.
    // The table is then never more than half full, so every probe reaches an empty slot.
    while (capacity < 2 * size_t(m_rows.size())) {
        capacity *= 2;
    }
    m_packedKeys.assign(capacity, 0);
    m_packedRows.assign(capacity, -1);
    const size_t mask = capacity - 1;

    QHash<quintptr, QString> provinces;
    QHash<quintptr, QHash<quintptr, QString>> citiesOf; // province -> cities
    QHash<quintptr, QList<qsizetype>> rowsOf;           // city -> rows
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const LocationRow &row = m_rows[i];
        quint64 key = 0;
        if (PackNumber(row.number, &key)) {
            size_t slot = PackedSlot(key, mask);
            // Linear probing walks forward from the home slot, wrapping at the end, until it finds
            // an empty slot or this key.
            while (m_packedKeys[slot] != 0 && m_packedKeys[slot] != key) {
                slot = (slot + 1) & mask;
            }
            if (m_packedKeys[slot] == 0) { // the first row of a number wins
                m_packedKeys[slot] = key;
                m_packedRows[slot] = qint32(i);
            }
        } else if (!m_byText.contains(row.number)) {
            m_byText.insert(row.number, i);
        }
        provinces.insert(id(row.province), row.province);
        citiesOf[id(row.province)].insert(id(row.city), row.city);
        rowsOf[id(row.city)].append(i);
    }

    // Texts that are equal but were not shared still meet here, under their text.
    for (auto it = provinces.cbegin(); it != provinces.cend(); ++it) {
        if (!m_provinces.contains(it.value())) {
            m_provinces.append(it.value());
        }
        QStringList &cities = m_cities[it.value()];
        for (const QString &city : citiesOf.value(it.key())) {
            if (!cities.contains(city)) {
                cities.append(city);
            }
        }
    }
    SortPinyin(m_provinces);
    for (QStringList &cities : m_cities) {
        SortPinyin(cities);
    }
    for (auto it = rowsOf.begin(); it != rowsOf.end(); ++it) {
        // Rows whose city texts are equal but held in separate strings join one list here. The
        // merged list may then fall out of number order.
        QList<qsizetype> &list = m_ofCity[m_rows[it.value().first()].city];
        list += it.value();
    }
    auto byNumber = [this](qsizetype a, qsizetype b) {
        return m_rows[a].number < m_rows[b].number || (m_rows[a].number == m_rows[b].number && a < b);
    };
    // The rows are ordered by number and then by row index, and the sort is skipped when the list
    // is already in that order.
    for (QList<qsizetype> &list : m_ofCity) {
        if (!std::is_sorted(list.cbegin(), list.cend(), byNumber)) {
            std::sort(list.begin(), list.end(), byNumber);
        }
    }
}

qsizetype LocationDatabase::FindPacked(quint64 key) const {
    // With no table, any key is missing.
    if (m_packedKeys.empty()) {
        return -1;
    }
    const size_t mask = m_packedKeys.size() - 1;
    for (size_t slot = PackedSlot(key, mask);; slot = (slot + 1) & mask) {
        if (m_packedKeys[slot] == key) {
            return m_packedRows[slot];
        }
        if (m_packedKeys[slot] == 0) {
            return -1;
        }
    }
}

QStringList LocationDatabase::Provinces() const {
    return m_provinces;
}

QStringList LocationDatabase::Cities(const QString &province) const {
    return m_cities.value(province);
}

QList<LocationRow> LocationDatabase::SegmentsOfCity(const QString &city) const {
    QList<LocationRow> out;
    const auto it = m_ofCity.constFind(city);
    if (it != m_ofCity.cend()) {
        out.reserve(it->size());
        for (qsizetype i : *it) {
            out.append(m_rows[i]);
        }
    }
    return out;
}

std::optional<LocationRow> LocationDatabase::Lookup(const QString &segment) const {
    quint64 key = 0;
    qsizetype index = -1;
    if (PackNumber(segment, &key)) {
        index = FindPacked(key);
    } else {
        index = m_byText.value(segment, -1);
    }
    if (index < 0) {
        return std::nullopt;
    }
    return m_rows[index];
}

const LocationRow *LocationDatabase::Find(QByteArrayView segment7) const {
    quint64 key = 0;
    if (PackNumber(segment7, &key)) {
        const qsizetype index = FindPacked(key);
        return index < 0 ? nullptr : &m_rows[index];
    }
    // Skips the GBK decode when there is no text index to search.
    if (m_byText.isEmpty()) {
        return nullptr;
    }
    const auto it = m_byText.constFind(Gbk::decode(segment7));
    // The pointer goes into m_rows and stays valid as long as the database object lives.
    return it == m_byText.cend() ? nullptr : &m_rows[*it];
}
