// Takes the README's pictures of the two analysis charts: a list of 20,000 numbers spread
// over today's prefixes is analysed against the location database beside the program
// (param.dat), and the carrier and location result dialogs are photographed with their
// charts, the location one also with the cities of its largest province.
// Usage: numberdesk-chart-pictures OUTPUT_DIR

#include "storage/location_db.h"
#include "widgets/chinese_qt.h"
#include "widgets/message_pump.h"
#include "widgets/skin.h"
#include "workspace/carrier.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/location_analysis.h"
#include "workspace/location_lookup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>

namespace {

bool Save(QWidget *dialog, const QString &path) {
    CenterOnScreen(dialog);
    dialog->show();
    DelayWithMessages(500);
    const bool saved = dialog->grab().save(path);
    std::printf("chart pictures: %s %s\n", qPrintable(path), saved ? "written" : "NOT WRITTEN");
    return saved;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    UseChineseForQt();
    if (argc < 2) {
        std::fprintf(stderr, "usage: numberdesk-chart-pictures OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString program = QCoreApplication::applicationDirPath();
    SetSkinFolder(program + QStringLiteral("/image"));
    QString error;
    const auto database = LocationDatabase::Open(program + QStringLiteral("/param.dat"), &error);
    if (!database) {
        std::fprintf(stderr, "chart pictures: %s\n", qPrintable(error));
        return 1;
    }

    // Weighted the way a customer list of a big city's trade often is: mostly 移动.
    const char *prefixes[] = {"138", "139", "135", "136", "137", "150", "151", "158", "182", "187",
                              "130", "131", "186", "155", "185", "133", "189", "153", "180", "192"};
    QRandomGenerator random(20241212);
    NumberList list;
    for (int i = 0; i < 20000; ++i) {
        const int pick = int(random.bounded(100));
        const int prefix = pick < 55 ? pick % 10 : pick < 82 ? 10 + pick % 5 : pick < 99 ? 15 + pick % 4 : 19;
        list.append(QByteArray(prefixes[prefix]) + QByteArray::number(10000000 + random.bounded(89999999)));
    }

    GroupTable carriers;
    AnalyseCarriers(list, carriers, NumberingPlan::Current);
    TFrmCompany company(carriers);
    company.FormShow();
    bool ok = Save(&company, out + QStringLiteral("/carrier-chart.png"));
    company.hide();

    GroupTable locations;
    AnalyseLocations(list, LookupIn(*database), locations);
    TFrmArea area(locations);
    area.FormShow();
    ok = Save(&area, out + QStringLiteral("/location-chart.png")) && ok;
    area.ComboProvince->setCurrentIndex(1);
    ok = Save(&area, out + QStringLiteral("/location-chart-cities.png")) && ok;
    return ok ? 0 : 1;
}
