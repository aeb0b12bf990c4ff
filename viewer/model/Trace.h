// One displayed station channel: where it is drawn, the amplitude range it shows and
// its own copies of the table's segments of that station and channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/model/WfdiscSegment.h"

// Pixel rectangle with y counted upward from the bottom of the view.
struct TraceBox {
    int32_t left = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t top = 0;
};

class CTrace {
public:
    CTrace(std::string station, std::string channel, double rate);

    // Appends a segment made from a copy of the row (table order is the caller's).
    void AddSegment(const WfdiscRow& row);

    int SegmentCount() const { return static_cast<int>(segments.size()); }
    CWfdiscSegment& Segment(int i) { return *segments[i]; }
    const CWfdiscSegment& Segment(int i) const { return *segments[i]; }

    TraceBox plot;   // where samples are drawn (set by the data view's layout)
    TraceBox strip;  // the whole band of the view that belongs to the trace
    std::string station;
    std::string channel;
    double rate;            // samples per second
    int32_t rangeMin = -3000;  // amplitude range shown, in counts
    int32_t rangeMax = 3000;
    int32_t savedMin = -3000;  // range of the last amplitude rule, from which gain applies
    int32_t savedMax = 3000;
    std::vector<std::unique_ptr<CWfdiscSegment>> segments;
};
