// Amplitude-range arithmetic of the data view: gain, the vertical scaling commands and
// the rule that keeps every range drawable. Plain numbers only, no widgets.
#pragma once

#include <cstdint>

// A trace's amplitude range in counts: min lands on the plot's bottom row, max on its top.
struct AmpRange {
    int min = -3000;
    int max = 3000;
    bool operator==(const AmpRange&) const = default;
};

// Truncates toward zero into the int range, clamping (NaN gives 0).
int ClampToInt(double v);

// Every range leaves here with max >= min + 1, so the vertical mapping never divides by
// zero. A range that collapsed to one value c becomes c - 1 .. c + 1, so a constant
// signal is drawn through the middle of its plot; reversed ends are swapped.
AmpRange NormalizeRange(std::int64_t min, std::int64_t max);

// -m .. m for the largest magnitude m (the symmetric rules).
AmpRange SymmetricRange(std::int64_t m);

// The range shown for a saved range under a gain: same centre, half-height divided by
// the gain (a gain above 1 makes the trace taller).
AmpRange GainRange(AmpRange saved, double gain);

// ExpandVertical: half-height times 5/6, at least 2.
AmpRange ExpandRange(AmpRange r);

// ContractVertical: half-height times 1.2.
AmpRange ContractRange(AmpRange r);

// ShiftDown (direction < 0) or ShiftUp (direction > 0) by a tenth of the range.
AmpRange ShiftRange(AmpRange r, int direction);

// Accumulates the extremes of scanned samples; a scan that saw nothing gives -1 .. 1.
struct AmpExtremes {
    bool any = false;
    int min = -1;
    int max = 1;
    void Add(int v)
    {
        if (!any) {
            min = max = v;
            any = true;
        } else if (v < min) {
            min = v;
        } else if (v > max) {
            max = v;
        }
    }
    // The larger of |min| and |max|, held wide enough for |INT_MIN|.
    std::int64_t Magnitude() const;
};
