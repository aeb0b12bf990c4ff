/*
 * Tests the settings-file layer. It covers LoadConfig and the Save functions for the -CONFIG-
 * section, and CStationList's catalogue with its per-station sections. It also covers the name
 * check IsSafeStreamPart and CServerHistory's numbered name list. Each test uses its own file in a
 * scratch folder, written by hand or through the code. It reads the file back through the same
 * code, or as text with ReadSettingsLines, so both the values and the exact keys and their order
 * are checked.
 */
#include "tap/engine/ServerHistory.h"
#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tap/QuellorTraits.h"
#include "wex/wex.h"
#include "tap/wex/WexProtocol.h"

#include "tap_files.h"

#include <chrono>
#include <gtest/gtest.h>

TEST(TapConfig, LoadConfigReadsTheConfigSection)
{
    // Each case gives the file text, or none, and the settings expected after LoadConfig. The case
    // without a file shows the defaults of a fresh TapSettings, such as port 39136.
    const struct {
        const char* name;
        const char* ini; // nullptr: no file at all
        const char* server;
        int port;
        int byteOrder;
        int timeFormat;
        const char* folder;
    } cases[] = {
        {"no file", nullptr, kTapDefaultServer, 39136, 0, 0, ""},
        {"all keys",
         "[-CONFIG-]\nSERVER=wex.example\nPORT=4000\nOUTPUTBYTEORDER=1\nTIMEFORMAT=2\nWFDDIR=/data/run\n",
         "wex.example", 4000, 1, 2, "/data/run"},
        {"empty values", "[-CONFIG-]\nSERVER=\nPORT=\nWFDDIR=\n", kTapDefaultServer, 39136, 0, 0, ""},
        {"letters for a port", "[-CONFIG-]\nPORT=abc\n", kTapDefaultServer, 0, 0, 0, ""},
        {"leading digits of a port", "[-CONFIG-]\nPORT=4001x\n", kTapDefaultServer, 4001, 0, 0, ""},
    };
    // An empty PORT keeps the default. A value is otherwise read as a number prefix, so "abc"
    // gives 0 while "4001x" gives 4001.
    for (const auto& c : cases) {
        // A fresh folder for each case, so the case without a file really has none.
        ScratchFolder dir{"taptest"};
        const std::string ini = dir.file("Quellor.ini");
        if (c.ini != nullptr)
            writeFileContents(ini, c.ini);
        TapSettings settings(kQuellorTraits);
        LoadConfig(settings, ini);
        EXPECT_EQ(settings.serverName, c.server) << c.name;
        EXPECT_EQ(settings.port, c.port) << c.name;
        EXPECT_EQ(settings.outputByteOrder, c.byteOrder) << c.name;
        EXPECT_EQ(settings.timeFormat, c.timeFormat) << c.name;
        EXPECT_EQ(settings.wfdiscFolder, c.folder) << c.name;
    }
}

TEST(TapConfig, SavedKeysReadBack)
{
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    TapSettings saved(kQuellorTraits);
    saved.serverName = "10.0.0.7";
    saved.port = 4100;
    saved.outputByteOrder = 1;
    saved.timeFormat = 1;
    saved.wfdiscFolder = "/home/me/data";
    // The three saves share one file. The expected text shows their keys in call order: the
    // options first, then server and folder, then the time window with its end before its begin.
    SaveOptions(saved, ini);
    SaveServerConfig(saved, ini);
    // Past 2038: whole seconds need 64 bits; the fraction is cut off.
    SaveTimes(1104537600.75, 4102444800.5, ini);

    // The fractions are dropped on save: 1104537600.75 is stored as 1104537600 and 4102444800.5 as
    // 4102444800, a value above the signed 32-bit range.
    EXPECT_EQ(ReadSettingsLines(ini), "[-CONFIG-]\nPORT=4100\nOUTPUTBYTEORDER=1\nTIMEFORMAT=1\nSERVER=10.0.0.7\n"
                                  "WFDDIR=/home/me/data\nTIMEEND=4102444800\nTIMEBEG=1104537600\n");
    TapSettings loaded(kQuellorTraits);
    LoadConfig(loaded, ini);
    EXPECT_EQ(loaded.serverName, saved.serverName);
    EXPECT_EQ(loaded.port, saved.port);
    EXPECT_EQ(loaded.outputByteOrder, saved.outputByteOrder);
    EXPECT_EQ(loaded.timeFormat, saved.timeFormat);
    EXPECT_EQ(loaded.wfdiscFolder, saved.wfdiscFolder);
    // LoadTimeWindow gives back the truncated whole seconds.
    const TapTimeWindow window = LoadTimeWindow(ini);
    EXPECT_EQ(window.begin, 1104537600.0);
    EXPECT_EQ(window.end, 4102444800.0);

    // A window with a negative end is not saved.
    SaveTimes(5, -1, ini);
    // The earlier begin is still there, so the refused SaveTimes left the stored window untouched.
    EXPECT_EQ(LoadTimeWindow(ini).begin, 1104537600.0);
}

TEST(StationList, AddsEachStreamOnceInConfigurationOrder)
{
    ScratchFolder dir{"taptest"};
    CStationList list(dir.file("Quellor.ini"));
    EXPECT_TRUE(list.stations.empty());
    // A channel is identified by station, channel code and location together. orderIndex counts a
    // station's channels in the order they were first added.
    list.AddChannel("ABC", "BHZ", "00", 40);
    list.AddChannel("ABC", "BHN", "00", 40);
    list.AddChannel("ABC", "BHZ", "00", 20); // the same stream again: ignored
    list.AddChannel("ABC", "BHZ", "10", 20); // another location: a channel of its own
    list.AddChannel("XYZ", "HHZ", "  ", 100);

    ASSERT_EQ(list.stations.size(), 2u);
    CStation* abc = list.FindStation("ABC");
    ASSERT_NE(abc, nullptr);
    // Three channels: the repeated BHZ/00 was dropped and kept its first rate of 40, while BHZ/10
    // became a third channel with index 2.
    EXPECT_EQ(abc->channelCount, 3);
    EXPECT_EQ(abc->FindChannel("BHZ", "00")->orderIndex, 0);
    EXPECT_EQ(abc->FindChannel("BHZ", "00")->samplesPerSecond, 40);
    EXPECT_EQ(abc->FindChannel("BHN", "00")->orderIndex, 1);
    EXPECT_EQ(abc->FindChannel("BHZ", "10")->orderIndex, 2);
    // A newly added channel starts unticked.
    EXPECT_EQ(abc->FindChannel("BHZ", "10")->selected, 0);
}

// The settings file keeps no blanks, so every blank location a server may send has
// to be the same "no location" as the one read back after a restart.
TEST(StationList, BlankLocationsFromTheServerComeBackAfterARestart)
{
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    // Zero-initialised, so every name field stays terminated past what snprintf writes.
    WEX_CNF records[3] = {};
    // Three spellings of no location, one for each channel.
    const char* locations[] = {"", " ", "  "};
    const char* channels[] = {"BHZ", "BHN", "BHE"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(records[i].name.sta, sizeof records[i].name.sta, "ABC");
        std::snprintf(records[i].name.chan, sizeof records[i].name.chan, "%s", channels[i]);
        std::snprintf(records[i].name.loc, sizeof records[i].name.loc, "%s", locations[i]);
        records[i].factor = 40;
        records[i].multiplier = 1;
    }
    WEX_RECORD_ARRAY list{};
    list.count = 3;
    list.cnf = records;
    CStationList catalogue(ini);
    // ApplyWexConfig builds the catalogue from the server's records. SaveToIni then writes it, so
    // the second list loads the same catalogue from the file.
    ApplyWexConfig(catalogue, list);
    catalogue.SaveToIni();

    CStationList loaded(ini);
    // Both the list built from the records and the one loaded from the file must find all three
    // channels under the two-blank location.
    for (CStationList* list : {&catalogue, &loaded}) {
        CStation* abc = list->FindStation("ABC");
        ASSERT_NE(abc, nullptr);
        for (const char* channel : channels) {
            ASSERT_NE(abc->FindChannel(channel, "  "), nullptr) << channel;
            EXPECT_EQ(abc->FindChannel(channel, "  ")->locationCode, "  ") << channel;
        }
    }
}

TEST(StationList, SettingsFileKeepsCatalogueAndChoices)
{
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    {
        CStationList list(ini);
        list.AddChannel("ABC", "BHZ", "00", 40);
        // These rates have no short exact decimal form, which checks that the file keeps enough
        // digits to read them back unchanged.
        list.AddChannel("ABC", "BHN", "  ", 0.1);
        list.AddChannel("XYZ", "HHZ", "00", 1.0 / 3.0);
        list.FindStation("ABC")->selected = true;
        list.FindStation("ABC")->FindChannel("BHN", "  ")->selected = 1;
        list.SaveToIni();
    }
    const std::string text = ReadSettingsLines(ini);
    EXPECT_NE(text.find("[-STATIONS-]\nN=2\nSTATION0=ABC\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[ABC]\nN=2\nSelected=1\n"), std::string::npos) << text;
    // 0.1 is written with 17 significant digits, which reads back as the same double.
    EXPECT_NE(text.find("CH1=BHN\nCH1.SpS=0.10000000000000001\n"), std::string::npos) << text;

    CStationList loaded(ini);
    ASSERT_EQ(loaded.stations.size(), 2u);
    CStation* abc = loaded.FindStation("ABC");
    ASSERT_NE(abc, nullptr);
    // Only the station ticked before saving comes back ticked; XYZ keeps the unticked default.
    EXPECT_TRUE(abc->selected);
    EXPECT_FALSE(loaded.FindStation("XYZ")->selected);
    const CChannel* bhn = abc->FindChannel("BHN", "  "); // blanks come back as blanks
    ASSERT_NE(bhn, nullptr);
    EXPECT_EQ(bhn->selected, 1);
    EXPECT_EQ(bhn->orderIndex, 1);
    EXPECT_EQ(bhn->samplesPerSecond, 0.1); // exactly
    EXPECT_EQ(loaded.FindStation("XYZ")->FindChannel("HHZ", "00")->samplesPerSecond, 1.0 / 3.0);
    EXPECT_EQ(abc->FindChannel("BHZ", "00")->selected, 0);
}

TEST(StationList, LoadsOnlyWhatTheCountsName)
{
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    // STATION1 is empty and STATION3 lies beyond N=3. In ABC, CH1 has an empty code and an
    // unreadable rate, and CH2 lies beyond N=2.
    writeFileContents(ini, "[-STATIONS-]\nN=3\nSTATION0=ABC\nSTATION1=\nSTATION2=XYZ\nSTATION3=OLD\n"
                        "[ABC]\nN=2\nCH0=BHZ\nCH0.SpS=20\nCH0.LCODE=\nCH1=\nCH1.SpS=x\nCH2=BHE\n"
                        "[XYZ]\nN=1\nCH0=HHZ\nCH0.SpS=100\nCH0.LCODE=00\nCH0.Selected=1\n");
    CStationList list(ini);
    // Two stations: the empty name is skipped and the name beyond the count is never read.
    ASSERT_EQ(list.stations.size(), 2u);
    CStation* abc = list.FindStation("ABC");
    ASSERT_EQ(abc->channels.size(), 2u);
    EXPECT_EQ(abc->FindChannel("BHZ", "  ")->samplesPerSecond, 20); // empty LCODE is two blanks
    // The channel with an empty code is loaded, and its rate "x" reads as 0.
    EXPECT_EQ(abc->FindChannel("", "  ")->samplesPerSecond, 0);     // an empty code is kept
    EXPECT_EQ(list.FindStation("XYZ")->FindChannel("HHZ", "00")->selected, 1);
    EXPECT_EQ(list.FindStation("OLD"), nullptr);
}

TEST(StationList, CountsBeyondTheKeysOfTheirSectionsAreCut)
{
    // Counts a hand-edited file may give: read key by key they would take half an hour.
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    // ABC is named twice and becomes one station. XYZ's count 4294967295 does not fit a signed
    // 32-bit value.
    writeFileContents(ini, "[-STATIONS-]\nN=2147483647\nSTATION0=ABC\nSTATION1=ABC\nSTATION2=XYZ\n"
                        "[ABC]\nN=2147483647\nCH0=BHZ\nCH0.SpS=20\nCH1=BHN\n"
                        "[XYZ]\nN=4294967295\nCH0=HHZ\n");
    const auto started = std::chrono::steady_clock::now();
    CStationList list(ini);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)); // not half an hour
    ASSERT_EQ(list.stations.size(), 2u);
    CStation* abc = list.FindStation("ABC");
    // Four keys, so four channels are read: the two named and, as for any count above
    // the channels named, one of an empty code.
    EXPECT_EQ(abc->channelCount, 4);
    EXPECT_EQ(abc->FindChannel("BHZ", "  ")->samplesPerSecond, 20);
    EXPECT_NE(abc->FindChannel("BHN", "  "), nullptr);
    // CH2 and CH3 are absent and both read as the same empty-code stream, which is added once.
    // That leaves three distinct channels, while channelCount still counts four.
    EXPECT_EQ(abc->channels.size(), 3u);
    EXPECT_TRUE(list.FindStation("XYZ")->channels.empty()); // a count read as -1
}

TEST(StationList, ServerNamesMustBeSafe)
{
    // Each row gives a name, the longest length allowed, whether an all-blank name is allowed, and
    // the expected verdict.
    const struct {
        const char* text;
        std::size_t maxLength;
        bool allowBlank;
        bool safe;
    } cases[] = {
        {"ABC", 7, false, true},   {"AB-C_1", 7, false, true}, {"ABCDEFGH", 7, false, false},
        {"..", 7, false, false},   {"A/B", 7, false, false},   {"A+B", 7, false, false},
        {"A.B", 7, false, false},  {"A\nB", 7, false, false},  {"A=B", 7, false, false},
        {"A B", 7, false, false},  {"", 3, false, false},      {"  ", 2, true, true},
        {"", 2, true, true},       {"0 ", 2, true, false},     {"\xE9", 3, false, false},
    };
    // Letters, digits, '-' and '_' pass. Dots, '/', '+', '=', inner blanks, line breaks and bytes
    // outside ASCII fail, as does "ABCDEFGH", which is longer than 7. A blank name passes only
    // with allowBlank and only if it is wholly blank, so "0 " fails.
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeStreamPart(c.text, c.maxLength, c.allowBlank), c.safe) << '"' << c.text << '"';
}

TEST(ServerHistory, KeepsThirtyNamesMostRecentFirst)
{
    ScratchFolder dir{"taptest"};
    // The section is "OVU SERVERS" and the keys are "server%d", numbered from 1, for at most 30
    // names.
    CServerHistory history("OVU SERVERS", "server%d", dir.file("Quellor.ini"), 30);
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(history.Add("host" + std::to_string(i)));
    EXPECT_EQ(history.Entry(0), "host30");
    EXPECT_EQ(history.Entry(29), "host1");

    EXPECT_FALSE(history.Add("host15")); // listed: not moved
    EXPECT_EQ(history.Entry(0), "host30");
    // "HOST15" is a new name. The list would pass thirty, so host1 drops off the end and host2
    // becomes last.
    EXPECT_TRUE(history.Add("HOST15")); // case matters
    EXPECT_EQ(history.Entry(29), "host2");
    // host2 leaves position 29 for position 0, and every entry above it shifts down one. host3,
    // which was at 28, becomes last, and the list still holds thirty names.
    EXPECT_TRUE(history.Add("host2")); // only in the last entry: back on top, listed once
    EXPECT_EQ(history.Entry(0), "host2");
    EXPECT_EQ(history.Entry(29), "host3");
}

TEST(ServerHistory, WritesOnlyNamesAndReadsGapsBack)
{
    ScratchFolder dir{"taptest"};
    const std::string ini = dir.file("Quellor.ini");
    // Stale keys in the history section, with another section after it.
    writeFileContents(ini, "[OVU SERVERS]\nserver1=stale\nserver9=stale\n[-CONFIG-]\nPORT=1\n");
    CServerHistory history("OVU SERVERS", "server%d", ini, 30);
    history.Add("c");
    history.Add("b");
    history.Add("a");
    // Remove(1) takes out "b", the second of a, b, c.
    history.Remove(1); // "a", "c", then empty entries
    history.WriteList();
    // WriteList replaces the whole section. The stale keys are gone, the section now comes after
    // -CONFIG-, and only filled entries are written, numbered from 1.
    EXPECT_EQ(ReadSettingsLines(ini), "[-CONFIG-]\nPORT=1\n[OVU SERVERS]\nserver1=a\nserver2=c\n");

    // A gap in the numbering and a key past the thirtieth.
    writeFileContents(ini, "[OVU SERVERS]\nserver1=a\nserver3=c\nserver30=z\nserver31=beyond\n");
    CServerHistory read("OVU SERVERS", "server%d", ini, 30);
    // Entries follow key numbers: server1 lands at index 0 and server3 at index 2, leaving index 1
    // empty. server31 is outside the thirty entries and is not read.
    read.ReadList();
    EXPECT_EQ(read.Entry(0), "a");
    EXPECT_EQ(read.Entry(1), "");
    EXPECT_EQ(read.Entry(2), "c");
    EXPECT_EQ(read.Entry(29), "z");
    // Each name is written back under its own number, and what was not read is dropped, so
    // server31 disappears.
    read.WriteList();
    EXPECT_EQ(ReadSettingsLines(ini), "[OVU SERVERS]\nserver1=a\nserver3=c\nserver30=z\n");
}
