#pragma once

struct ServiceSubsystem;
class ExtractionPage;
class ResultFlow;
class SegmentCheckPage;
class TFrmMain;
class TFrmManual;
class TFrmSection;

// Number retrieval as it lives in the main window: the segment-check and extraction
// pages, the way results reach the user, the region picker and the typed-segment dialog.
// Every part is a child of the main window.
struct RetrievalSubsystem {
    SegmentCheckPage *check = nullptr;    // Panel1
    ExtractionPage *extraction = nullptr; // Panel4
    ResultFlow *results = nullptr;        // result replies and downloads
    TFrmSection *section = nullptr;       // the region picker
    TFrmManual *manual = nullptr;         // segments typed or read from a file
};

// Builds number retrieval into `frame` over the service subsystem's connection; the
// detail page's grid fetches earlier results again.
RetrievalSubsystem InstallRetrieval(TFrmMain &frame, const ServiceSubsystem &service);
