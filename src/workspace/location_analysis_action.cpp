#include "workspace/location_analysis_action.h"

#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "storage/location_db.h"
#include "widgets/prompter.h"
#include "workspace/frm_area.h"
#include "workspace/location_lookup.h"
#include "workspace/sheet_writer.h"
#include "workspace/workspace_operation.h"
#include "workspace/workspace_page.h"

#include <QListWidget>

namespace {
// Why the location database is not there, as the start-up found it.
QString MissingDatabase(const WorkspacePage &page) {
    return page.ctx.DatabaseError.isEmpty() ? QStringLiteral("号码归属地数据库没有打开。") : page.ctx.DatabaseError;
}
} // namespace

void RunLocationAnalysis(WorkspacePage &page) {
    qint64 unknown = 0;
    WorkspaceOperation analysis = WorkspaceOperation::Named(QStringLiteral("归属地分析"));
    analysis.doneBox.clear(); // the result dialog follows
    analysis.list = WorkspaceOperation::List::Unchanged;
    analysis.toFirstPage = false;
    analysis.groups = &page.LocationGroups;
    // Without the database no lookup can run: the analysis ends at once, as a failing
    // lookup would, and the status keeps its "正在" text.
    analysis.work = [&page, &unknown, database = page.ctx.Database,
                     missing = MissingDatabase(page)](OperationRun &run, const ProgressFn &progress) {
        if (!database) {
            throw WorkRefused{missing};
        }
        unknown = AnalyseLocations(run.current, LookupIn(*database), page.LocationGroups, progress).unknown;
    };
    analysis.then = [&page, &unknown] {
        if (unknown > 0) {
            // The numbers without a known location are not lost: they wait in the last group.
            Popup::Info(page.ListView1->window(),
                        QStringLiteral("归属地分析完成! 其中%1个号码无归属地信息，已归入最后一组\"未知\"。").arg(unknown));
        }
        if (page.FrmArea) {
            page.FrmArea->ShowModal();
        }
    };
    page.RunOperation(analysis);
}

void RunLocationDetailExport(WorkspacePage &page) {
    QWidget *parent = page.ListView1->window();
    QString path;
    WorkspaceOperation detail = WorkspaceOperation::Named(QStringLiteral("导出归属地明细"));
    detail.doneBox = QStringLiteral("导出归属地明细完成! 共%1个号码。");
    detail.textsCount = true;
    detail.list = WorkspaceOperation::List::Unchanged;
    detail.toFirstPage = false;
    detail.ask = [&] {
        if (!page.ctx.Database) {
            Popup::Error(parent, MissingDatabase(page));
            return false;
        }
        // The dialog starts in the program folder (an installed copy's is the user's own)
        // and asks before overwriting about the name with ".csv" completed; a name ending
        // in ".xlsx" is written as a spreadsheet.
        path = Popup::SaveFile(parent, ProgramFolder() + QStringLiteral("/归属地明细.csv"),
                               QStringLiteral("归属地明细 (*.csv);;Excel 工作簿 (*.xlsx)"),
                               QStringLiteral("导出归属地明细"), &CompleteSheetName);
        // A list longer than a sheet: the closing box says how many sheets it took.
        if (const int sheets = XlsxWriter::SheetsFor(page.Numbers.size()); IsXlsxName(path) && sheets > 1) {
            detail.doneBox += QStringLiteral("一个工作表最多%1行，号码分在%2个工作表中。")
                                  .arg(XlsxWriter::RowsPerSheet)
                                  .arg(sheets);
        }
        return !path.isEmpty();
    };
    // Runs only once `ask` has found the database.
    detail.work = [&path, database = page.ctx.Database, plan = page.Plan()](OperationRun &run,
                                                                            const ProgressFn &progress) {
        QString error;
        if (!WriteLocationDetail(path, run.current, DetailLookupIn(*database), plan, &error, progress)) {
            throw WorkRefused{error};
        }
        run.count = run.current.size();
    };
    page.RunOperation(detail);
}
