/*
 * Places the frame's two children. For example, with a client area 600 high, a status bar of 20
 * and a toolbar of 28, the overview starts at 545 and the trace window runs from 29 with a height
 * of 516.
 */
#include "display/model/FrameLayout.h"

FramePlaces PlaceFrameChildren(int clientWidth, int clientBottom, int statusHeight, int toolbarHeight)
{
    const int overviewTop = clientBottom - statusHeight - kOverviewHeight;
    FramePlaces places;
    places.trace = {0, toolbarHeight + 1, clientWidth, overviewTop - (toolbarHeight + 1)};
    places.overview = {0, overviewTop, clientWidth, kOverviewHeight};
    return places;
}
