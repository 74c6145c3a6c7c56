#include "retrieval/install_retrieval.h"

#include "retrieval/extraction_page.h"
#include "retrieval/frm_manual.h"
#include "retrieval/frm_section.h"
#include "retrieval/result_flow.h"
#include "retrieval/segment_check_page.h"
#include "service/detail_page.h"
#include "service/install_service.h"
#include "shell/main_window.h"

RetrievalSubsystem InstallRetrieval(TFrmMain &frame, const ServiceSubsystem &service) {
    MainContext &ctx = frame.context();
    RetrievalSubsystem r;
    r.check = new SegmentCheckPage(ctx, *service.link);
    r.extraction = new ExtractionPage(ctx, *service.link);
    r.results = new ResultFlow(ctx, *service.link, *r.check, *r.extraction);
    r.section = new TFrmSection(ctx, r.check->List, r.extraction->TreeView1, &frame);
    r.manual = new TFrmManual(r.check->List, &frame);
    r.check->FrmSection = r.section;
    r.check->FrmManual = r.manual;
    if (service.details) {
        r.results->AttachDetailGrid(service.details->StringGrid3);
    }
    return r;
}
