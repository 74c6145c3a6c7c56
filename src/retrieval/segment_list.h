#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

// The segment list, held in the rows of the grid StringGrid1 and nowhere else: row 0
// is the header, data rows 1..n carry their ordinal in column 0 and the segment in
// column 1, and one empty row always follows the last data row (n + 2 rows).
class SegmentList {
public:
    // Builds the grid on `parent` at its place on the segment-check page.
    static QTableWidget *CreateGrid(QWidget *parent);

    explicit SegmentList(QTableWidget *grid) : StringGrid1(grid) {}

    int Count() const;
    // No room for another segment.
    bool Full() const;
    // Column 1 of rows 1 to n, in order.
    QStringList Segments() const;
    // Whether `segment` is listed already (integer round trip, trailing row included);
    // `*ok` is false when `segment` is not an integer.
    bool SegmentInList(const QString &segment, bool *ok = nullptr) const;
    // One more row at the end; the caller has applied the duplicate and limit tests.
    void AppendSegmentRow(const QString &text);
    // "删除所选": the rows below the selected one move their segments up.
    void LabDeleteClick();
    // "删除所有".
    void LabDeleteAllClick();

    QTableWidget *StringGrid1;

private:
    void SetCell(int row, int column, const QString &text);
};
