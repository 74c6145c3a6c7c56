#pragma once

#include "workspace/result_chart.h"
#include "workspace/result_dialog.h"

#include <functional>

class QComboBox;
class QLineEdit;

// The location result dialog: the province and city groups with their sizes, saved
// into "归属地分析/<province>/" on the desktop, and a location query for one number; beside
// them a bar chart of the provinces, largest first, or of the cities of the province chosen
// in ComboProvince (or by a click on its bar). Names too long for the grid are cut with
// "…" and shown whole in their tip, so the count column always shows.
class TFrmArea : public GroupResultDialog {
    Q_OBJECT
public:
    explicit TFrmArea(GroupTable &locationGroups, QWidget *parent = nullptr);

    // Looks a 7-character segment up in the location database: true with the
    // province and city when found; false with `error` set when the lookup failed,
    // false with `error` empty when the segment is unknown.
    using LookupFn = std::function<bool(const QString &segment, QString *province, QString *city, QString *error)>;
    LookupFn Lookup;
    // Run at closing after the location group table is released (the location
    // analysis drops its segment cache here).
    std::function<void()> ReleaseExtra;

    void FormClose() override;
    void LabQueryClick();
    void ComboProvinceChange();

    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    SkinButton *ButtonQuery = nullptr;
    QComboBox *ComboProvince = nullptr; // "全部省份", then the provinces as the chart orders them

protected:
    Target TargetOf(const QString &name, bool saveAll) const override;
    void FillRow(int row, const QString &name, qint64 count) override;
    QStringList NamesOf(const QString &name) const override;
    void GridFilled() override;
    void ChartShown(bool shown) override;

private:
    // Shows the provinces (`province` empty) or the cities of `province` in the chart.
    void ShowProvince(const QString &province);
    void FitNameColumns();
    QList<ChartEntry> m_provinces; // by total, largest first
};
