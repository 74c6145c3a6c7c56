#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One row of the table `mobile`: a 7-digit segment and its province, city and carrier text.
struct LocationRow {
    QString number, province, city, card;
};

// The location database param.dat: the table `mobile(number, province, city, card)` of a
// Jet (Access) file or of an SQLite file, told apart by the file's header.
//
// The file is held exclusively for the life of the object (an flock on it): a second
// opener, another process or another Open in this one, is refused with the database error,
// as no two copies of the program may use the file at once. The whole table is read once
// at Open into memory; every question below is then answered from there, without
// statements and without touching the file again:
//
//   Provinces()        the distinct provinces        (select distinct province from mobile)
//   Cities(p)          the distinct cities of p      (select distinct city ... where province=p)
//   SegmentsOfCity(c)  number and card of city c     (select number,card ... where city=c order by number)
//   Lookup(s) / Find   the first row of segment s    (select * from mobile where number=s)
//
// Values are compared exactly as given, so quotes or any other characters in them are
// plain text. Provinces and cities come in pinyin order (QCollator with QLocale("zh_CN"):
// 安徽 北京 广东 上海), the order the trees show them in.
class LocationDatabase {
public:
    // Opens `path` and reads its table `mobile`. On failure returns nullptr and sets *error
    // to the database layer's text: the file is missing or unreadable, is held by another
    // opener, is neither a Jet nor an SQLite file, or has no table `mobile` with the four
    // text columns.
    static std::unique_ptr<LocationDatabase> Open(const QString &path, QString *error);
    ~LocationDatabase();
    LocationDatabase(const LocationDatabase &) = delete;
    LocationDatabase &operator=(const LocationDatabase &) = delete;

    QStringList Provinces() const;
    QStringList Cities(const QString &province) const;
    // Every row of the city, ordered by number (rows of one number keep the table's order).
    QList<LocationRow> SegmentsOfCity(const QString &city) const;
    // The first row of the table whose number is `segment`; nothing when there is none.
    std::optional<LocationRow> Lookup(const QString &segment) const;
    // The same lookup for segment bytes as they come from a number list (code page 936):
    // a hash probe, nullptr when the segment is unknown. The row lives as long as the
    // database object.
    const LocationRow *Find(QByteArrayView segment7) const;

    qsizetype RowCount() const { return m_rows.size(); }
    // Every row, in table order.
    const QList<LocationRow> &Rows() const { return m_rows; }
    QString path() const { return m_path; }

    // Reading the rows of `mobile` in table order; one function per kind of file. They
    // return false with *error set when the file cannot be read.
    static bool ReadSqliteRows(const QString &path, QList<LocationRow> *rows, QString *error);
    static bool ReadJetRows(const QString &path, QList<LocationRow> *rows, QString *error);

    // Writes `rows` as a new SQLite location file at `path` (table mobile, text in UTF-8,
    // rows in the given order), replacing the file only when complete. For the data tool,
    // the segment-table merge and test fixtures; the program itself never writes it.
    static bool WriteSqliteFile(const QString &path, const QList<LocationRow> &rows, QString *error);

private:
    LocationDatabase() = default;
    void BuildIndex();

    qsizetype FindPacked(quint64 key) const;

    QString m_path;
    int m_lockFd = -1;
    QList<LocationRow> m_rows;
    // Numbers of up to 8 ASCII characters, packed into an integer, in an open-addressing
    // table (0 marks a free slot); any other number text goes to m_byText.
    std::vector<quint64> m_packedKeys;
    std::vector<qint32> m_packedRows;
    QHash<QString, qsizetype> m_byText;
    QStringList m_provinces;
    QHash<QString, QStringList> m_cities;      // province -> cities
    QHash<QString, QList<qsizetype>> m_ofCity; // city -> rows, by number
};
