/*
 * Tests the display settings and the station list against a scratch INI file. LoadConfigSettings
 * reads settings over the edition's defaults, takes numbers through LeadingInteger and clamps the
 * time values. The Save functions write the [-CONFIG-] section with CRLF line ends. CSelectionList
 * merges streams regardless of letter case, loads [-STATIONS-] and the per-station sections
 * building only the keys present, and writes a form that reads back.
 */
#include "display/model/DisplayEdition.h"
#include "display/model/DisplaySettings.h"
#include "display/model/SelectionList.h"

#include "support/scratch_folder.h"

#include <chrono>
#include <climits>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Binary mode writes \n unchanged on every platform. The temporary stream is flushed and closed at
// the end of the statement, before any loader opens the file.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A null ini leaves the file absent. Loading starts from kWexEdition.defaults, so any key that is
// not read keeps its default.
DisplaySettings Load(const char* ini)
{
    ScratchFolder dir("display-settings");
    const std::string path = dir.file("SKELLANWEX.INI");
    if (ini != nullptr)
        WriteFile(path, ini);
    DisplaySettings settings = kWexEdition.defaults;
    LoadConfigSettings(settings, path);
    return settings;
}

} // namespace

// Leading spaces and a sign are taken, then digits up to the first other character. No digits
// gives 0, and values out of range stop at INT_MAX or INT_MIN.
TEST(DisplaySettings, LeadingIntegerReadsAsTheRunTimeDoes)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {{"abc", 0}, {"12x", 12}, {"  -7", -7}, {"+8", 8}, {"", 0}, {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

// An empty value keeps the default (SERVER=, DELAY=), but a value without a leading number reads
// as 0: PORT=abc gives 0 and PORT=12x gives 12. A 200-character server name is cut to 127
// characters.
TEST(DisplaySettings, LoadKeepsDefaultsForMissingOrEmptyKeys)
{
    const DisplaySettings none = Load(nullptr);
    EXPECT_EQ(none.server, "localhost");
    EXPECT_EQ(none.port, 39136);
    EXPECT_EQ(none.displayedTime, 60);
    EXPECT_EQ(none.bufferedTime, 3600);
    EXPECT_EQ(none.refreshTime, 1);
    EXPECT_EQ(none.delay, 12);

    const DisplaySettings read = Load("[-CONFIG-]\nSERVER=wex.example\nPORT=12x\nDISPLAYEDTIME=120\n"
                                      "BUFFEREDTIME=600\nREFRESHTIME=5\nDELAY=0\n");
    EXPECT_EQ(read.server, "wex.example");
    EXPECT_EQ(read.port, 12);
    EXPECT_EQ(read.displayedTime, 120);
    EXPECT_EQ(read.bufferedTime, 600);
    EXPECT_EQ(read.refreshTime, 5);
    EXPECT_EQ(read.delay, 0);

    const DisplaySettings empty = Load("[-CONFIG-]\nSERVER=\nPORT=abc\nDELAY=\n");
    EXPECT_EQ(empty.server, "localhost");
    EXPECT_EQ(empty.port, 0);
    EXPECT_EQ(empty.delay, 12);

    const DisplaySettings longName = Load(("[-CONFIG-]\nSERVER=" + std::string(200, 'h') + "\n").c_str());
    EXPECT_EQ(longName.server, std::string(127, 'h'));
}

// Values below a range go to its low end and values above go to its high end. Displayed and
// buffered times run 1 to 86400, refresh time 1 to 60, and delay 0 to 3600.
TEST(DisplaySettings, TimeSettingsAreHeldToThePagesRanges)
{
    const struct {
        const char* ini;
        int displayed;
        int buffered;
        int refresh;
        int delay;
    } cases[] = {
        {"[-CONFIG-]\nDISPLAYEDTIME=0\nBUFFEREDTIME=0\nREFRESHTIME=0\nDELAY=-1\n", 1, 1, 1, 0},
        {"[-CONFIG-]\nDISPLAYEDTIME=-60\nBUFFEREDTIME=-5\nREFRESHTIME=-1\nDELAY=-3600\n", 1, 1, 1, 0},
        {"[-CONFIG-]\nDISPLAYEDTIME=999999999\nBUFFEREDTIME=86401\nREFRESHTIME=61\nDELAY=3601\n", 86400, 86400,
         60, 3600},
    };
    for (const auto& c : cases) {
        const DisplaySettings settings = Load(c.ini);
        EXPECT_EQ(settings.displayedTime, c.displayed) << c.ini;
        EXPECT_EQ(settings.bufferedTime, c.buffered) << c.ini;
        EXPECT_EQ(settings.refreshTime, c.refresh) << c.ini;
        EXPECT_EQ(settings.delay, c.delay) << c.ini;
    }
}

// The settings are server "", port 10000, displayed 30, buffered 600, refresh 2 and delay 5. The
// display page writes its four keys first, then the network page adds SERVER and PORT to the same
// section. An empty server is written as an empty value.
TEST(DisplaySettings, PagesWriteTheirKeysInOrder)
{
    ScratchFolder dir("display-settings");
    const std::string path = dir.file("SKELLANWEX.INI");
    DisplaySettings settings{"", 10000, 30, 600, 2, 5};
    SaveDisplayParams(settings, path);
    SaveNetworkSettings(settings, path);
    EXPECT_EQ(fileContents(path), "[-CONFIG-]\r\nDISPLAYEDTIME=30\r\nBUFFEREDTIME=600\r\nREFRESHTIME=2\r\n"
                                  "DELAY=5\r\nSERVER=\r\nPORT=10000\r\n");
}

// The second merge names the same stream in other letters. It adds no entry and leaves the first
// entry's rate 40 and selection 0, so only the 01 stream and DEF count as selected. The copy holds
// the same entries.
TEST(SelectionList, MergeKeepsOneEntryPerStream)
{
    CSelectionList list;
    list.MergeChannel("ABC", "BHZ", "00", 40, 0);
    list.MergeChannel("abc", "bhz", "00", 20, 1);  // the same stream in other letters
    list.MergeChannel("ABC", "BHZ", "01", 40, 1);
    list.MergeChannel("DEF", "HHZ", "  ", 100, 1);
    ASSERT_EQ(list.stations.size(), 2u);
    ASSERT_EQ(list.stations[0]->channels.size(), 2u);
    EXPECT_EQ(list.stations[0]->channels[0]->samplesPerSecond, 40);
    EXPECT_EQ(list.CountSelected(), 2);

    CSelectionList copy(list);
    EXPECT_EQ(copy.CountSelected(), 2);
    EXPECT_EQ(copy.stations[1]->name, "DEF");
}

// The file's list replaces what was merged before, so OLD is gone, and the empty STATION1 is
// skipped. A Selected value other than 0, such as 7, reads as 1.
TEST(SelectionList, LoadsWhatTheFileHolds)
{
    ScratchFolder dir("display-stations");
    const std::string path = dir.file("SKELLANWEX.INI");
    WriteFile(path, "[-STATIONS-]\nN=3\nSTATION0=ABC\nSTATION1=\nSTATION2=DEF\n"
                    "[ABC]\nN=2\nCH0=BHZ\nCH0.SpS=20\nCH0.LCODE=\nCH0.Selected=7\n"
                    "CH1=BHN\nCH1.SpS=-1\nCH1.LCODE=00\nCH1.Selected=0\n"
                    "[DEF]\nN=1\nCH0=HHZ\nCH0.SpS=100.0000\nCH0.Selected=1\n");
    CSelectionList list;
    list.MergeChannel("OLD", "BHZ", "", 1, 1);
    list.LoadFromIni(path);
    ASSERT_EQ(list.stations.size(), 2u);
    const CSelectionStation& abc = *list.stations[0];
    ASSERT_EQ(abc.channels.size(), 2u);
    // A stream without a location code comes back in the form its packets carry.
    EXPECT_EQ(abc.channels[0]->locationCode, "  ");
    EXPECT_EQ(abc.channels[0]->samplesPerSecond, 20);
    EXPECT_EQ(abc.channels[0]->selected, 1);
    EXPECT_EQ(abc.channels[1]->locationCode, "00");
    EXPECT_EQ(abc.channels[1]->selected, 0);
    EXPECT_EQ(list.stations[1]->channels[0]->locationCode, "  ");
    EXPECT_EQ(list.CountSelected(), 2);
}

// Counts of two billion stations and INT_MAX channels must not be walked key by key, so the load
// has to finish within 2 s. ABC gets CH0 and a CH5 that has only a rate, so the CH5 channel has an
// empty code. XYZ, with N=-3, has no channels.
TEST(SelectionList, HugeCountsCostOnlyTheKeysPresent)
{
    ScratchFolder dir("display-stations");
    const std::string path = dir.file("SKELLANWEX.INI");
    WriteFile(path, "[-STATIONS-]\nN=2000000000\nSTATION0=ABC\nSTATION1999999999=XYZ\n"
                    "[ABC]\nN=2147483647\nCH0=BHZ\nCH5.SpS=40\n[XYZ]\nN=-3\nCH0=BHZ\n");
    const auto started = std::chrono::steady_clock::now();
    CSelectionList list;
    list.LoadFromIni(path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_EQ(list.stations.size(), 2u);
    EXPECT_EQ(list.stations[0]->channels.size(), 2u);
    EXPECT_EQ(list.stations[0]->channels[1]->channelCode, "");
    EXPECT_EQ(list.stations[0]->channels[1]->samplesPerSecond, 40);
    EXPECT_TRUE(list.stations[1]->channels.empty());
}

// Rates are written with four decimals. The two-blank location is written as an empty LCODE and
// reads back as two blanks. Only the first channel is selected.
TEST(SelectionList, SavedListReadsBack)
{
    ScratchFolder dir("display-stations");
    const std::string path = dir.file("SKELLANWEX.INI");
    CSelectionList list;
    list.MergeChannel("ABC", "BHZ", "  ", 20, 1);
    list.MergeChannel("ABC", "BHN", "00", 0.1, 0);
    list.SaveToIni(path);
    EXPECT_EQ(fileContents(path), "[-STATIONS-]\r\nN=1\r\nSTATION0=ABC\r\n[ABC]\r\nN=2\r\nCH0=BHZ\r\nCH0.SpS=20.0000\r\n"
                                  "CH0.LCODE=\r\nCH0.Selected=1\r\nCH1=BHN\r\nCH1.SpS=0.1000\r\nCH1.LCODE=00\r\n"
                                  "CH1.Selected=0\r\n");
    CSelectionList back;
    back.LoadFromIni(path);
    ASSERT_EQ(back.stations.size(), 1u);
    EXPECT_EQ(back.stations[0]->channels[0]->locationCode, "  ");
    EXPECT_EQ(back.stations[0]->channels[1]->samplesPerSecond, 0.1);
    EXPECT_EQ(back.CountSelected(), 1);
}
