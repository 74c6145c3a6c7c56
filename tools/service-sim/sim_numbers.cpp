/*
 * Keeps a table of seven-digit number segments, each with province, city and carrier. The table is
 * loaded from a SQLite or Jet location database, or else built in. Each segment also gets a
 * repeatable set of live numbers. SetRows replaces the rows and rebuilds the segment index, and
 * lookups return pointers into those rows. LiveSet draws a segment's live suffixes from a
 * generator seeded with its FNV-1a hash and caches them, and LiveNumbers and IsLive read that
 * cache.
 */
#include "sim_numbers.h"

#include "storage/location_db.h"

#include <QFile>

#include <array>
#include <numeric>
#include <random>

namespace {

// 32-bit FNV-1a over the UTF-8 bytes, so the same segment always seeds and sizes the same live
// set.
quint32 fnv1a(const QString &text) {
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace

// Returns a label for the source: the path on success, otherwise a built-in table note with the
// reason. The first 16 bytes choose the reader. A read error or an empty result also falls back to
// the built-in rows.
QString NumberBank::Load(const QString &databasePath) {
    if (!databasePath.isEmpty() && QFile::exists(databasePath)) {
        // The rows are read without holding the file, so the client can open it too.
        QList<LocationRow> rows;
        QString error;
        QFile probe(databasePath);
        const bool sqlite = probe.open(QIODevice::ReadOnly) && probe.read(16).startsWith("SQLite format 3");
        probe.close();
        const bool ok = sqlite ? LocationDatabase::ReadSqliteRows(databasePath, &rows, &error)
                               : LocationDatabase::ReadJetRows(databasePath, &rows, &error);
        if (ok && !rows.isEmpty()) {
            QList<SimSegment> segments;
            segments.reserve(rows.size());
            for (const LocationRow &r : rows) {
                segments.append({r.number, r.province, r.city, r.card});
            }
            SetRows(std::move(segments));
            return databasePath;
        }
        SetRows(BuiltInRows());
        return QStringLiteral("built-in table (%1: %2)").arg(databasePath, error.isEmpty() ? "no rows" : error);
    }
    SetRows(BuiltInRows());
    return databasePath.isEmpty() ? QStringLiteral("built-in table")
                                  : QStringLiteral("built-in table (%1 not readable here)").arg(databasePath);
}

// Also empties the live-set cache, which belonged to the old rows. Pointers from Find and
// SegmentsOf point into m_rows and are valid only until the next call.
void NumberBank::SetRows(QList<SimSegment> rows) {
    m_rows = std::move(rows);
    m_index.clear();
    m_live.clear();
    // Backwards, so that the first row of a number is the one kept.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        // insert replaces the stored value. If rows 0 and 5 share a segment, row 5 goes in first
        // and row 0 overwrites it.
        m_index.insert(m_rows.at(i).number, i);
    }
}

// Eight places, each with 12 mobile segments and 6 for each other carrier, counting up from the
// block's first segment: 192 rows. Beijing mobile, for example, runs 1380100 to 1380111.
QList<SimSegment> NumberBank::BuiltInRows() {
    struct Place {
        const char *province;
        const char *city;
        int mobile, unicom, telecom; // first segment of each carrier's block
    };
    const Place places[] = {
        {"北京", "北京", 1380100, 1300100, 1330100}, {"上海", "上海", 1380210, 1300210, 1330210},
        {"广东", "广州", 1392000, 1302000, 1332000}, {"广东", "深圳", 1392500, 1302500, 1332500},
        {"浙江", "杭州", 1395710, 1305710, 1335710}, {"浙江", "宁波", 1395740, 1305740, 1335740},
        {"四川", "成都", 1398000, 1308000, 1338000}, {"湖北", "武汉", 1397100, 1307100, 1337100},
    };
    QList<SimSegment> rows;
    for (const Place &p : places) {
        const struct {
            int first;
            int count;
            const char *card;
        } blocks[] = {{p.mobile, 12, "移动"}, {p.unicom, 6, "联通"}, {p.telecom, 6, "电信"}};
        for (const auto &b : blocks) {
            for (int i = 0; i < b.count; ++i) {
                rows.append({QString::number(b.first + i), QString::fromUtf8(p.province), QString::fromUtf8(p.city),
                             QString::fromUtf8(b.card)});
            }
        }
    }
    return rows;
}

const SimSegment *NumberBank::Find(const QString &segment) const {
    const auto it = m_index.constFind(segment);
    return it == m_index.constEnd() ? nullptr : &m_rows.at(it.value());
}

// A linear scan. carrier matches as a substring of the card, and an empty carrier matches every
// row.
QList<const SimSegment *> NumberBank::SegmentsOf(bool city, const QString &place, const QString &carrier) const {
    QList<const SimSegment *> found;
    for (const SimSegment &row : m_rows) {
        if ((city ? row.city : row.province) == place && (carrier.isEmpty() || row.card.contains(carrier))) {
            found << &row;
        }
    }
    return found;
}

bool NumberBank::HasPlace(bool city, const QString &place) const {
    for (const SimSegment &row : m_rows) {
        if ((city ? row.city : row.province) == place) {
            return true;
        }
    }
    return false;
}

QStringList NumberBank::Provinces() const {
    QStringList names;
    for (const SimSegment &row : m_rows) {
        if (!names.contains(row.province)) {
            names << row.province;
        }
    }
    return names;
}

int NumberBank::LiveCount(const QString &segment) {
    // Gives 1500 to 4499 live numbers per segment.
    return 1500 + int(fnv1a(segment) % 3000);
}

const QBitArray &NumberBank::LiveSet(const QString &segment) const {
    auto it = m_live.find(segment);
    if (it == m_live.end()) {
        // At 20000 cached segments the whole cache is emptied before the new set is added.
        if (m_live.size() >= 20000) {
            m_live.clear(); // bounded: a whole province would not fit otherwise
        }
        // A partial shuffle driven by a generator started from the segment: the same
        // numbers every time, spread like real ones.
        std::mt19937 random(fnv1a(segment));
        std::array<quint16, 10000> order;
        std::iota(order.begin(), order.end(), quint16(0));
        QBitArray bits(10000);
        const int count = LiveCount(segment);
        // Partial Fisher–Yates: step i swaps a random position from i to 9999 into place i and
        // marks it. This picks count distinct suffixes, the same ones for a given segment.
        for (int i = 0; i < count; ++i) {
            const int j = i + int(random() % quint32(10000 - i));
            std::swap(order[i], order[j]);
            bits.setBit(order[i]);
        }
        it = m_live.insert(segment, bits);
    }
    return it.value();
}

// Lists numbers in ascending order as segment plus a four-digit suffix: segment 1380100 with bit
// 42 gives 13801000042.
QStringList NumberBank::LiveNumbers(const QString &segment) const {
    const QBitArray &bits = LiveSet(segment);
    QStringList numbers;
    numbers.reserve(LiveCount(segment));
    for (int k = 0; k < 10000; ++k) {
        if (bits.testBit(k)) {
            numbers << segment + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
        }
    }
    return numbers;
}

// Only 11 digits whose first seven form a known segment can be live. The last four pick the bit,
// so 13801000042 tests bit 42 of 1380100.
bool NumberBank::IsLive(const QString &number) const {
    if (number.size() != 11) {
        return false;
    }
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    const QString segment = number.left(7);
    if (!Find(segment)) {
        return false;
    }
    return LiveSet(segment).testBit(number.mid(7).toInt());
}
