#include "workspace/location_analysis_action.h"

#include "shell/main_context.h"
#include "storage/location_db.h"
#include "widgets/prompter.h"
#include "workspace/frm_area.h"
#include "workspace/location_lookup.h"
#include "workspace/sheet_writer.h"
#include "workspace/workspace_page.h"

#include <QCoreApplication>
#include <QListWidget>

void RunLocationAnalysis(WorkspacePage &page) {
    qint64 unknown = 0;
    {
        WorkspacePage::WorkspaceBusy busy(page);
        if (!busy) {
            return;
        }
        page.LocationGroups.clear();
        page.SetStatus(QStringLiteral("正在归属地分析......"));
        if (!page.ctx.Database) {
            // Without the database no lookup can run: the analysis ends here, as a
            // failing lookup would, and the status keeps its "正在" text.
            Popup::Error(page.ListView1->window(), page.ctx.DatabaseError.isEmpty()
                                                       ? QStringLiteral("号码归属地数据库没有打开。")
                                                       : page.ctx.DatabaseError);
            return;
        }
        const LocationDatabase &database = *page.ctx.Database;
        if (page.RunOffThread(QStringLiteral("归属地分析"), [&](const ProgressFn &progress) {
                unknown = AnalyseLocations(page.Numbers, LookupIn(database), page.LocationGroups, progress).unknown;
            }) == WorkspacePage::Outcome::Cancelled) {
            page.LocationGroups.clear();
            return;
        }
        page.ShowListPage();
        page.SetStatus(QStringLiteral("归属地分析完成!"));
    }
    if (unknown > 0) {
        // The numbers without a known location are not lost: they wait in the last group.
        Popup::Info(page.ListView1->window(),
                    QStringLiteral("归属地分析完成! 其中%1个号码无归属地信息，已归入最后一组\"未知\"。").arg(unknown));
    }
    if (page.FrmArea) {
        page.FrmArea->ShowModal();
    }
}

void RunLocationDetailExport(WorkspacePage &page) {
    WorkspacePage::WorkspaceBusy busy(page);
    if (!busy) {
        return;
    }
    QWidget *parent = page.ListView1->window();
    if (!page.ctx.Database) {
        Popup::Error(parent, page.ctx.DatabaseError.isEmpty() ? QStringLiteral("号码归属地数据库没有打开。")
                                                              : page.ctx.DatabaseError);
        return;
    }
    // The dialog asks before overwriting about the name with ".csv" completed; a name
    // ending in ".xlsx" is written as a spreadsheet.
    const QString path =
        Popup::SaveFile(parent, QCoreApplication::applicationDirPath() + QStringLiteral("/归属地明细.csv"),
                        QStringLiteral("归属地明细 (*.csv);;Excel 工作簿 (*.xlsx)"), {}, &CompleteSheetName);
    if (path.isEmpty()) {
        return;
    }
    page.SetStatus(QStringLiteral("正在导出归属地明细......"));
    QString error;
    bool written = false;
    const LocationDatabase &database = *page.ctx.Database;
    const NumberingPlan plan = page.Plan();
    if (page.RunOffThread(QStringLiteral("导出归属地明细"), [&](const ProgressFn &progress) {
            written = WriteLocationDetail(path, page.Numbers, DetailLookupIn(database), plan, &error, progress);
        }) == WorkspacePage::Outcome::Cancelled) {
        return;
    }
    if (!written) {
        Popup::Error(parent, error);
        return;
    }
    page.SetStatus(QStringLiteral("导出归属地明细完成!"));
    QString done = QStringLiteral("导出归属地明细完成! 共%1个号码。").arg(page.Numbers.size());
    if (const int sheets = XlsxWriter::SheetsFor(page.Numbers.size()); IsXlsxName(path) && sheets > 1) {
        done += QStringLiteral("一个工作表最多%1行，号码分在%2个工作表中。").arg(XlsxWriter::RowsPerSheet).arg(sheets);
    }
    Popup::Info(parent, done);
}
