/*
 * Tests the text helpers that lay out wfdisc paths and times. PathDirectory keeps what comes
 * before the last slash, giving "/" for a file at the root and an empty string when there is no
 * slash. TableFolder gives "." for that empty case. FormatTapTime shows epoch seconds as
 * month.day.year then the time (layout 0), year.day-of-year-time (layout 1), or the time then
 * day.month.year (layout 2). Any other layout falls back to layout 0.
 */
#include "tap/engine/TapText.h"

#include <gtest/gtest.h>

TEST(PathDirectory, KeepsTheFolderPart)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/data/x.wfdisc", "/data"},
        {"/data/run/x.wfdisc", "/data/run"},
        {"/x.wfdisc", "/"},
        {"x.wfdisc", ""},
        {"", ""},
        {"rel/x.wfdisc", "rel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathDirectory(c.path), c.folder) << c.path;
}

TEST(TableFolder, IsTheCurrentFolderForABareName)
{
    EXPECT_EQ(TableFolder("/data/x.wfdisc"), "/data");
    EXPECT_EQ(TableFolder("/x.wfdisc"), "/");
    EXPECT_EQ(TableFolder("x.wfdisc"), ".");
}

TEST(FormatTapTime, ShowsEachLayout)
{
    const struct {
        double seconds;
        int layout;
        const char* text;
    } cases[] = {
        {1104537600.0, 0, "01.01.2005 00:00:00"},
        {1104537600.0, 1, "2005.001-00:00:00"},
        {1104537600.0, 2, "00:00:00 01.01.2005"},
        {1117627199.9996, 0, "06.01.2005 12:00:00"}, // the rounded millisecond carries
        {1117024496.789, 2, "12:34:56 25.05.2005"},
        {1117024496.789, 1, "2005.145-12:34:56"},
        {1117024496.789, 7, "05.25.2005 12:34:56"},  // an unknown layout shows layout 0
    };
    // The seconds and the layout name the failing case, since several cases share the same
    // seconds.
    for (const auto& c : cases)
        EXPECT_EQ(FormatTapTime(c.seconds, c.layout), c.text) << c.seconds << " layout " << c.layout;
}
