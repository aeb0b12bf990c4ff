// The station catalogue, traces and the display list.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/viewer/row_fixtures.h"
#include "viewer/model/DisplayList.h"
#include "viewer/model/StationCatalog.h"
#include "viewer/model/Trace.h"

namespace {

// The catalogue as "STA:CHAN/rate/selected" texts in order.
std::vector<std::string> Entries(const CStationCatalog& c)
{
    // Stations and their channels in catalogue order, with the rate cut to an int and the selected
    // flag as a number.
    std::vector<std::string> out;
    for (int s = 0; s < c.StationCount(); ++s) {
        for (int k = 0; k < c.ChannelCount(s); ++k) {
            const CChannelEntry& ch = c.Channel(s, k);
            out.push_back(c.Station(s).name + ":" + ch.name + "/" + std::to_string(int(ch.rate)) + "/" +
                          std::to_string(ch.selected));
        }
    }
    return out;
}

// The trace number at each display position.
std::vector<int> Traces(const CDisplayList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.TraceAt(i));
    return out;
}

// (item, order) of every selected item.
std::vector<std::pair<int, int>> Marks(const CDisplayList& list)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.IsSelected(i))
            out.emplace_back(i, list.SelectionOrderAt(i));
    }
    return out;
}

// A list showing traces 0 to n-1 in that order.
CDisplayList ListOf(int n)
{
    CDisplayList list;
    for (int t = 0; t < n; ++t)
        list.Append(t);
    return list;
}

} // namespace

TEST(StationCatalog, StationsExactChannelsIgnoringCase)
{
    // Station names match exactly, so "abc" becomes a second station, listed last. Channels match
    // ignoring case, so "bhz" at 40 joins the first BHZ, whose rate of 20 stays. New channels
    // start selected.
    CStationCatalog c;
    for (const WfdiscRow& r : {StationRow("ABC", "BHZ", 20), StationRow("ABC", "bhz", 40),
                               StationRow("ABC", "BHN", 20), StationRow("XYZ", "BHZ", 100),
                               StationRow("abc", "BHZ", 1)})
        c.AddRow(r);
    EXPECT_EQ(Entries(c), (std::vector<std::string>{"ABC:BHZ/20/1", "ABC:BHN/20/1", "XYZ:BHZ/100/1",
                                                    "abc:BHZ/1/1"}));
}

TEST(StationCatalog, CopyFromReplacesEverything)
{
    CStationCatalog source;
    source.AddRow(StationRow("ABC", "BHZ", 20));
    source.AddRow(StationRow("ABC", "BHN", 40));
    // Unselects BHN so that the copy must carry the selection too.
    source.Channel(0, 1).selected = 0;

    CStationCatalog copy;
    copy.AddRow(StationRow("OLD", "LHZ", 1));
    copy.CopyFrom(source);
    EXPECT_EQ(Entries(copy), Entries(source));
    // Changing the copy leaves the source alone.
    copy.Channel(0, 0).selected = 0;
    EXPECT_EQ(source.Channel(0, 0).selected, 1) << "a copy, not shared entries";

    // Copying from itself keeps the single station; Clear then empties it.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.StationCount(), 1);
    copy.Clear();
    EXPECT_EQ(copy.StationCount(), 0);
}

TEST(Trace, StartsWithDefaultRangeAndOwnsSegmentCopies)
{
    CTrace t("ABC", "BHZ", 20.0);
    EXPECT_EQ(t.rangeMin, -3000);
    EXPECT_EQ(t.rangeMax, 3000);
    EXPECT_EQ(t.savedMin, -3000);
    EXPECT_EQ(t.savedMax, 3000);
    EXPECT_EQ(t.SegmentCount(), 0);

    WfdiscRow row = StationRow("ABC", "BHZ", 20);
    row.nsamp = 5;
    // Each segment keeps its own copy of the row, so changing nsamp after the first add does not
    // reach that segment.
    t.AddSegment(row);
    row.nsamp = 6;
    t.AddSegment(row);
    ASSERT_EQ(t.SegmentCount(), 2);
    EXPECT_EQ(t.Segment(0).row().nsamp, 5);
    EXPECT_EQ(t.Segment(1).row().nsamp, 6);
}

TEST(DisplayList, MarkingAndUnmarkingKeepsTheNumberingWithoutGaps)
{
    CDisplayList list = ListOf(4);
    // ToggleSelection returns 1 on marking and 0 on unmarking. Marks are numbered in the order
    // made: 2 gets 0, 0 gets 1 and 3 gets 2.
    EXPECT_EQ(list.ToggleSelection(2), 1);
    EXPECT_EQ(list.ToggleSelection(0), 1);
    EXPECT_EQ(list.ToggleSelection(3), 1);
    EXPECT_EQ(Marks(list), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {3, 2}}));

    // Unmarking 0, which held number 1, closes the gap: 3 drops from 2 to 1, and the next mark
    // would get 2.
    EXPECT_EQ(list.ToggleSelection(0), 0);
    EXPECT_EQ(Marks(list), (std::vector<std::pair<int, int>>{{2, 0}, {3, 1}}));
    EXPECT_EQ(list.NextSelection(), 2);
    EXPECT_EQ(list.SelectionOrderAt(0), -1);

    // Indexes outside the list change nothing.
    EXPECT_EQ(list.ToggleSelection(4), 0);
    EXPECT_EQ(list.ToggleSelection(-1), 0);
    // TraceAt answers -1 outside the list.
    EXPECT_EQ(list.TraceAt(9), -1);
    EXPECT_EQ(list.NextSelection(), 2);
}

TEST(DisplayList, KeepSelectedPutsTheLastMarkedLowest)
{
    CDisplayList list = ListOf(4);
    for (int i : {2, 0, 3})
        list.ToggleSelection(i);
    // With marks made in the order 2, 0, 3, the kept traces run 3, 0, 2, last marked first. The
    // marks go and the numbering restarts at 0.
    list.KeepSelected();
    EXPECT_EQ(Traces(list), (std::vector<int>{3, 0, 2}));
    EXPECT_TRUE(Marks(list).empty());
    EXPECT_EQ(list.NextSelection(), 0);

    CDisplayList all = ListOf(3);
    // SelectAll returns 3 and numbers the marks by position, so keeping all of them reverses the
    // list.
    EXPECT_EQ(all.SelectAll(), 3);
    EXPECT_EQ(Marks(all), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    all.KeepSelected();
    EXPECT_EQ(Traces(all), (std::vector<int>{2, 1, 0}));

    CDisplayList none = ListOf(3);
    // With nothing marked, nothing is kept.
    none.KeepSelected();
    EXPECT_EQ(none.Count(), 0);
}

TEST(DisplayList, DeleteSelectedKeepsTheOrderOfTheRest)
{
    CDisplayList list = ListOf(4);
    list.ToggleSelection(3);
    list.ToggleSelection(1);
    // 3 is marked and then unmarked again, leaving only 1 marked, so only trace 1 goes.
    list.ToggleSelection(3);
    list.DeleteSelected();
    EXPECT_EQ(Traces(list), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(Marks(list).empty());
    EXPECT_EQ(list.NextSelection(), 0);
    EXPECT_EQ(list.ToggleSelection(2), 1);
    EXPECT_EQ(list.SelectionOrderAt(2), 0) << "numbering starts again at 0";

    // With one mark among three items, UnselectAll returns 3 and clears the mark.
    EXPECT_EQ(list.UnselectAll(), 3);
    EXPECT_TRUE(Marks(list).empty());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
