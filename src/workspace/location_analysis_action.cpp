#include "workspace/location_analysis_action.h"

#include "widgets/prompter.h"
#include "storage/location_db.h"
#include "shell/main_context.h"
#include "workspace/frm_area.h"
#include "workspace/workspace_page.h"

#include <QListWidget>

SegmentLookup LookupIn(const LocationDatabase &database) {
    return [&database](QByteArrayView segment, QString *province, QString *city) {
        const LocationRow *row = database.Find(segment);
        if (!row) {
            return false;
        }
        *province = row->province;
        *city = row->city;
        return true;
    };
}

void RunLocationAnalysis(WorkspacePage &page) {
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
        AnalyseLocations(page.Numbers, LookupIn(*page.ctx.Database), page.LocationGroups, page.Progress());
        page.ShowListPage();
        page.SetStatus(QStringLiteral("归属地分析完成!"));
    }
    if (page.FrmArea) {
        page.FrmArea->ShowModal();
    }
}
