/*
 * Creates the retrieval parts as children of the main window and wires them together: both pages
 * share the service link, the result flow gets the link and both pages, and both dialogs edit the
 * check page's segment list, which the check page opens through its two dialog pointers.
 */
#include "retrieval/install_retrieval.h"

#include "retrieval/extraction_page.h"
#include "retrieval/frm_manual.h"
#include "retrieval/frm_section.h"
#include "retrieval/result_flow.h"
#include "retrieval/segment_check_page.h"
#include "service/detail_page.h"
#include "service/install_service.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QPlainTextEdit>

RetrievalSubsystem InstallRetrieval(TFrmMain &frame, const ServiceSubsystem &service) {
    MainContext &ctx = frame.context();
    RetrievalSubsystem r;
    r.check = new SegmentCheckPage(ctx, *service.link, frame.Panel1);
    r.extraction = new ExtractionPage(ctx, *service.link, frame.Panel4);
    // The login prompt lies over the extraction page's pictures and labels and under its
    // inputs; the trace memo stays above everything.
    frame.LabBackground->raise();
    for (QWidget *input : r.extraction->Inputs()) {
        input->raise();
    }
    frame.Memo1->raise();
    r.results = new ResultFlow(ctx, *service.link, *r.check, *r.extraction);
    // Built after the extraction page because its constructor fills the extraction page's
    // TreeView1 as well as its own tree.
    r.section = new TFrmSection(ctx, r.check->List, r.extraction->TreeView1, &frame);
    r.manual = new TFrmManual(r.check->List, &frame);
    r.check->FrmSection = r.section;
    r.check->FrmManual = r.manual;
    // Without a detail page the result flow gets no grid, label or progress bar to fetch earlier
    // results through.
    if (service.details) {
        r.results->AttachDetailPage(service.details->StringGrid3, service.details->Label47,
                                    service.details->ProgressBar3);
    }
    return r;
}
