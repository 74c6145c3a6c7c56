#include "workspace/result_chart.h"

#include "widgets/skin.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

GroupChart::GroupChart(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GroupChart"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ChartScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_view = new QChartView;
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_view);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    Fresh(QString());
}

QChart *GroupChart::Chart() const {
    return m_view->chart();
}

QChart *GroupChart::Fresh(const QString &title) {
    auto *chart = new QChart;
    chart->setBackgroundBrush(SkinChartBackground());
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    QFont titleFont = font();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitle(title);
    QChart *old = m_view->chart();
    m_view->setChart(chart); // the view owns the new chart; the old one is ours to delete
    delete old;
    return chart;
}

QString GroupChart::SliceLabel(const QString &name, qint64 count, qint64 total) {
    const double share = total > 0 ? 100.0 * double(count) / double(total) : 0.0;
    return QStringLiteral("%1 %2 (%3%)").arg(name).arg(count).arg(share, 0, 'f', 1);
}

void GroupChart::ShowPie(const QString &title, const QList<ChartEntry> &entries) {
    QChart *chart = Fresh(title);
    m_bars = 0;
    qint64 total = 0;
    for (const ChartEntry &entry : entries) {
        total += entry.count;
    }
    auto *series = new QPieSeries;
    series->setPieSize(0.8);
    series->setHorizontalPosition(0.5);
    const QList<QColor> colours = SkinChartColours();
    for (int i = 0; i < entries.size(); ++i) {
        const ChartEntry &entry = entries.at(i);
        QPieSlice *slice = series->append(SliceLabel(entry.label, entry.count, total), double(entry.count));
        slice->setColor(colours.at(i % colours.size()));
        slice->setBorderColor(Qt::white);
        slice->setLabelFont(font());
    }
    chart->addSeries(series);
    // The labels stand in the legend beside the pie, one a line, each beside its colour:
    // around the pie, a long label of a small slice would run out of the chart.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(font());
    int widest = 0;
    for (const QPieSlice *slice : series->slices()) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(slice->label()));
    }
    // The legend asks for no more than a share of the chart's width; its labels want all of theirs.
    chart->legend()->setMinimumWidth(widest + fontMetrics().height() * 3 + 24);
    chart->legend()->show();
    FitHeight();
}

void GroupChart::ShowBars(const QString &title, const QList<ChartEntry> &entries) {
    QChart *chart = Fresh(title);
    m_bars = int(entries.size());
    auto *bars = new QBarSet(QStringLiteral("记录数"));
    bars->setColor(SkinChartColours().constFirst());
    bars->setBorderColor(SkinChartColours().constFirst().darker(130));
    bars->setLabelColor(Qt::black);
    bars->setLabelFont(font());
    QStringList names;
    qint64 largest = 0;
    // A horizontal bar chart draws its first category at the bottom: the entries go in
    // backwards so the first one is at the top.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        names << entries.at(i).label;
        *bars << double(entries.at(i).count);
        largest = std::max(largest, entries.at(i).count);
    }
    auto *series = new QHorizontalBarSeries;
    series->append(bars);
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(15);
    chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(names);
    categories->setLabelsFont(font());
    categories->setTruncateLabels(false); // names are short; cut they say nothing
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    // Room beyond the longest bar for its count.
    values->setRange(0, std::max<qint64>(1, largest) * 1.25);
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setTickCount(3);
    values->setLabelsFont(font());
    values->setGridLineColor(SkinChartColours().constFirst().lighter(170));
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);

    const QStringList shown = names;
    connect(bars, &QBarSet::clicked, this, [this, shown](int index) {
        if (index >= 0 && index < shown.size()) {
            Q_EMIT barClicked(shown.at(index));
        }
    });
    FitHeight();
}

void GroupChart::FitHeight() {
    // A pie fills the frame; bars take a line and a half of text each (plus the title and
    // the value axis), so a long list scrolls rather than crowding its names.
    const int room = m_scroll->viewport()->height();
    int needed = 0;
    if (m_bars > 0) {
        const int line = fontMetrics().height();
        needed = m_bars * (line * 3 / 2) + line * 5;
    }
    const bool scrolls = needed > room;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_view->setMinimumHeight(scrolls ? needed : 0);
}

void GroupChart::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FitHeight();
}

QImage GroupChart::Picture() const {
    // Drawn at the size the chart has in its window (its whole height), one pixel per
    // pixel; a chart not laid out yet (its window never shown) gets the size of its frame.
    if (m_view->width() < 200 || m_view->height() < std::max(150, m_view->minimumHeight())) {
        m_view->resize(QSize(std::max(width(), 400), std::max({height(), 360, m_view->minimumHeight()})));
    }
    const QSize size = m_view->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(SkinChartBackground());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_view->QWidget::render(&painter, QPoint(), QRegion(QRect(QPoint(), m_view->size())));
    return image;
}

bool GroupChart::SavePicture(const QString &path, QString *error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !Picture().save(&file, "PNG") || !file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
