/*
 * Builds the workspace page into the frame's Panel2 and wires its show and hide signals. It then
 * creates the page's dialogs: some get the whole page, while the area, company and number dialogs
 * get only one of its group tables. Last, it gives the area dialog a lookup that reads the
 * context's database on every call.
 */
#include "workspace/install_workspace.h"

#include "shell/main_window.h"
#include "storage/location_db.h"
#include "workspace/frm_addition.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/frm_generate.h"
#include "workspace/frm_magic_add.h"
#include "workspace/frm_number.h"
#include "workspace/frm_remain.h"
#include "workspace/workspace_page.h"

#include <QListWidget>

WorkspacePage *InstallWorkspace(TFrmMain &frame) {
    MainContext &ctx = frame.context();
    auto *page = new WorkspacePage(ctx, frame.Panel2, &frame);
    QObject::connect(&frame, &TFrmMain::pageSwitched, page->ListView1, &QWidget::show);
    QObject::connect(page, &WorkspacePage::viewShown, frame.PanMemo, &QWidget::hide);

    page->FrmMagicAdd = new TFrmMagicAdd(*page, &frame);
    page->FrmArea = new TFrmArea(page->LocationGroups, &frame);
    page->FrmCompany = new TFrmCompany(page->CarrierGroups, &frame);
    page->FrmRemain = new TFrmRemain(*page, &frame);
    page->FrmAddition = new TFrmAddition(*page, &frame);
    page->FrmGenerate = new TFrmGenerate(*page, &frame);
    page->FrmNumber = new TFrmNumber(page->SegmentGroups, &frame);
    // The location result dialog looks a typed segment up in the database of the moment.
    page->FrmArea->Lookup = [&ctx](const QString &segment, QString *province, QString *city, QString *) {
        // With no database open, no row is found, so the lookup returns false and leaves province
        // and city untouched; the fourth output is never written.
        const std::optional<LocationRow> row = ctx.Database ? ctx.Database->Lookup(segment) : std::nullopt;
        if (row) {
            *province = row->province;
            *city = row->city;
        }
        return row.has_value();
    };
    return page;
}
