#pragma once

#include "workspace/location_analysis.h"
#include "workspace/location_detail.h"

class LocationDatabase;

// The location database as the list operations ask it, for the window and the batch tool
// alike; the database must outlive the returned function.
// The location analysis: province and city of a segment.
SegmentLookup LookupIn(const LocationDatabase &database);
// The per-number location table: province, city and carrier.
SegmentDetailLookup DetailLookupIn(const LocationDatabase &database);
