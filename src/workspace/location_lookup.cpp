/*
 * Turns a LocationDatabase into the two lookup functions the list operations take. Each lambda
 * holds the database by reference, finds the segment's row and copies its fields on a hit.
 */
#include "workspace/location_lookup.h"

#include "storage/location_db.h"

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

// The carrier is filled from the row's card field.
SegmentDetailLookup DetailLookupIn(const LocationDatabase &database) {
    return [&database](QByteArrayView segment, SegmentDetail *detail) {
        const LocationRow *row = database.Find(segment);
        if (!row) {
            return false;
        }
        *detail = {row->province, row->city, row->card};
        return true;
    };
}
