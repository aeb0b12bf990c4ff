// Where the main frame puts its two children in its client area: the trace window from
// one row under the toolbar down to the overview strip, and the strip, 35 rows high,
// directly above the status bar.
#pragma once

inline constexpr int kOverviewHeight = 35;

struct ChildPlace {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const ChildPlace&) const = default;
};

struct FramePlaces {
    ChildPlace trace;
    ChildPlace overview;
};

// clientBottom: the height of the client area; the bars' heights from their windows.
FramePlaces PlaceFrameChildren(int clientWidth, int clientBottom, int statusHeight, int toolbarHeight);
