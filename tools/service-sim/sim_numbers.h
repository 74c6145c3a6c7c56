#pragma once

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The numbers the local service "holds": every 7-digit segment of the location table
// has a fixed, reproducible set of live numbers (between 1500 and 4499 of its 10000),
// so checks, extractions and counts agree with each other from run to run.
struct SimSegment {
    QString number, province, city, card;
};

class NumberBank {
public:
    // The location table: from the location database file when one is given and can be
    // read, else a small built-in table. Returns a description of the source.
    QString Load(const QString &databasePath);
    void SetRows(QList<SimSegment> rows);
    static QList<SimSegment> BuiltInRows();

    qsizetype size() const { return m_rows.size(); }
    const SimSegment *Find(const QString &segment) const;
    // Segments of a province (city false) or a city (city true) whose carrier text holds
    // `carrier` (any carrier when empty), in table order.
    QList<const SimSegment *> SegmentsOf(bool city, const QString &place, const QString &carrier) const;
    bool HasPlace(bool city, const QString &place) const;
    QStringList Provinces() const;

    static int LiveCount(const QString &segment);
    // The live numbers of a segment, ascending.
    QStringList LiveNumbers(const QString &segment) const;
    // True for an 11-digit number of a known segment that is live.
    bool IsLive(const QString &number) const;

    // Bit k is set when segment + the four digits of k is live.
    const QBitArray &LiveSet(const QString &segment) const;

private:
    QList<SimSegment> m_rows;
    QHash<QString, qsizetype> m_index;
    mutable QHash<QString, QBitArray> m_live;
};
