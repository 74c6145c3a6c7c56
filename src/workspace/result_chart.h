#pragma once

#include "workspace/group_table.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QScrollArea;

// One slice or bar of an analysis chart: a group's name and its number count.
using ChartEntry = GroupCount; // a bar or a slice: its label and count

// The chart beside an analysis result grid, in the skin's colours with Chinese labels:
// a pie (the carrier analysis) or horizontal bars, largest at the top (the location
// analysis). Bars that do not fit the chart's height make it taller, and the chart
// scrolls inside its frame, so every name stays readable whatever the count of groups.
class GroupChart : public QWidget {
    Q_OBJECT
public:
    explicit GroupChart(QWidget *parent = nullptr);

    // A pie of `entries` in their order, each slice labelled "name count (share%)" in the
    // legend beside it.
    void ShowPie(const QString &title, const QList<ChartEntry> &entries);
    // Bars of `entries` in their order from the top, each with its count at its end.
    void ShowBars(const QString &title, const QList<ChartEntry> &entries);

    QChart *Chart() const;
    QChartView *View() const { return m_view; }
    // The whole chart as a picture (its full height, also the part scrolled out of view).
    QImage Picture() const;
    // Writes Picture() as a PNG file; on failure `error` says why and an existing file stays.
    bool SavePicture(const QString &path, QString *error) const;

    // The "name count (share%)" text of a slice.
    static QString SliceLabel(const QString &name, qint64 count, qint64 total);

Q_SIGNALS:
    // A bar was clicked: its label.
    void barClicked(const QString &label);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QChart *Fresh(const QString &title);
    void FitHeight();

    QScrollArea *m_scroll = nullptr;
    QChartView *m_view = nullptr;
    int m_bars = 0; // bars shown; 0 for a pie
};
