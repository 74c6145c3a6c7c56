#pragma once

#include "workspace/location_analysis.h"

class LocationDatabase;
class WorkspacePage;

// The location database as the analysis asks it: one in-memory probe per segment.
SegmentLookup LookupIn(const LocationDatabase &database);

// "归属地分析" (the click of LabMagicArea): groups the number list by province and city into
// the page's location group table, refreshes the view and shows the location result
// dialog modally; returns when it closes.
void RunLocationAnalysis(WorkspacePage &page);
