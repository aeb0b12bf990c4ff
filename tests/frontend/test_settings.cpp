// The front end's settings file.
#include "frontend/DemuxSettings.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// With no file, workingDir keeps the value it had. Every other field takes its default, and the
// record fields hold text rather than numbers.
TEST(DemuxSettings, MissingFileGivesTheDefaultsAndKeepsTheBuiltInTexts)
{
    ScratchFolder folder("demux-ini");
    DemuxSettings settings;
    settings.workingDir = "/kept";
    LoadDemuxSettings(folder.file("dravinor.ini"), settings);
    EXPECT_EQ(settings.workingDir, "/kept");
    EXPECT_EQ(settings.outputDir, "");
    EXPECT_EQ(settings.station, "pfo");
    EXPECT_EQ(settings.inputType, 0);
    EXPECT_EQ(settings.inputSource, "");
    EXPECT_EQ(settings.firstRecord, "1");
    EXPECT_EQ(settings.lastRecord, "100");
    EXPECT_EQ(settings.databaseDir, "");
    EXPECT_EQ(settings.writeRawHeaders, 0);
    EXPECT_EQ(settings.format, 6);
}

TEST(DemuxSettings, ReadsEveryKeyAndTakesEmptyDirectoriesAndStationAsUnset)
{
    ScratchFolder folder("demux-ini");
    const std::string ini = folder.file("dravinor.ini");
    // Keys sit under [PARAM] and the lines end in CR LF. The empty WORKING DIRECTORY leaves
    // "/kept" in place, and the empty STATION falls back to "pfo". A value with a blank inside
    // ("/data/a b.raw") is read whole.
    writeFileContents(ini, "[PARAM]\r\nWORKING DIRECTORY=\r\nOUTPUT DIRECTORY=out7\r\nSTATION=\r\nINPUTTYPE=1\r\n"
               "INPUT SOURCE NAME=/data/a b.raw\r\nRECORD1=5\r\nRECORD2=20\r\nDBDIR=/db\r\n"
               "WRITERAWHEADER=1\r\nFORMAT=8\r\n");
    DemuxSettings settings;
    settings.workingDir = "/kept";
    LoadDemuxSettings(ini, settings);
    EXPECT_EQ(settings.workingDir, "/kept");
    EXPECT_EQ(settings.outputDir, "out7");
    EXPECT_EQ(settings.station, "pfo");
    EXPECT_EQ(settings.inputType, 1);
    EXPECT_EQ(settings.inputSource, "/data/a b.raw");
    EXPECT_EQ(settings.firstRecord, "5");
    EXPECT_EQ(settings.lastRecord, "20");
    EXPECT_EQ(settings.databaseDir, "/db");
    EXPECT_EQ(settings.writeRawHeaders, 1);
    EXPECT_EQ(settings.format, 8);
}

// INPUTTYPE is clamped to 0..2: "-3" gives 0 and "7" gives 2. The non-number "x" reads as 0.
TEST(DemuxSettings, InputTypeOutsideTheRangeTakesTheNearest)
{
    ScratchFolder folder("demux-ini");
    const std::string ini = folder.file("dravinor.ini");
    for (const auto& [value, expected] : {std::pair{"-3", 0}, std::pair{"2", 2}, std::pair{"7", 2}, std::pair{"x", 0}}) {
        writeFileContents(ini, std::string("[PARAM]\nINPUTTYPE=") + value + "\n");
        DemuxSettings settings;
        LoadDemuxSettings(ini, settings);
        EXPECT_EQ(settings.inputType, expected) << value;
    }
}

TEST(DemuxSettings, WritesEveryKeyAndReadsThemBack)
{
    ScratchFolder folder("demux-ini");
    const std::string ini = folder.file("dravinor.ini");
    // The comment and the [OTHER] section already in the file must survive the save.
    writeFileContents(ini, "; kept\r\n[OTHER]\r\nA=1\r\n");
    DemuxSettings saved;
    saved.workingDir = "/work dir";
    saved.outputDir = "out1";
    saved.station = "abc";
    saved.inputType = 2;
    saved.inputSource = "/dev/sr0";
    saved.firstRecord = "12";
    saved.lastRecord = "none";
    saved.databaseDir = "/db";
    saved.writeRawHeaders = 1;
    saved.format = -1;
    ASSERT_TRUE(SaveDemuxSettings(ini, saved));

    std::string text = fileContents(ini);
    // CRs are dropped before comparing, so either line-ending style passes.
    std::erase(text, '\r');
    // [PARAM] is added after the existing text, with its keys in a fixed order. Each field is
    // written as given, including the text "none" and a negative FORMAT.
    EXPECT_EQ(text, "; kept\n[OTHER]\nA=1\n[PARAM]\nWORKING DIRECTORY=/work dir\nOUTPUT DIRECTORY=out1\n"
                    "STATION=abc\nINPUTTYPE=2\nINPUT SOURCE NAME=/dev/sr0\nRECORD1=12\nRECORD2=none\nDBDIR=/db\n"
                    "WRITERAWHEADER=1\nFORMAT=-1\n");

    DemuxSettings loaded;
    LoadDemuxSettings(ini, loaded);
    EXPECT_EQ(loaded.workingDir, saved.workingDir);
    EXPECT_EQ(loaded.inputSource, saved.inputSource);
    // RECORD2 was saved as the text "none" but loads as "0", while FORMAT=-1 keeps its sign on the
    // way back.
    EXPECT_EQ(loaded.lastRecord, "0") << "an edit that held no number reads as 0";
    EXPECT_EQ(loaded.format, -1);
}

} // namespace
