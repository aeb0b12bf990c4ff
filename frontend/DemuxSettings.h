// The front end's settings file, section "PARAM".
#pragma once

#include <string>

// The settings file in the folder the program starts in.
inline constexpr const char* kDemuxIniName = ".\\dravinor.ini";

struct DemuxSettings {
    std::string workingDir;
    std::string outputDir;
    std::string station = "pfo";
    int inputType = 0;         // 0 tape, 1 disk, 2 CD-ROM
    std::string inputSource;   // the tape device, the input file or the CD-ROM drive
    std::string firstRecord = "1";
    std::string lastRecord = "100";
    std::string databaseDir;
    int writeRawHeaders = 0;
    int format = 6;            // index of the revision entry; -1 when none
};

// Reads the settings file into settings.  The working and output directories and
// the station replace what settings holds only when the file has a text for them;
// the other keys take their defaults when missing.  An input type outside 0 to 2
// is taken as the nearest one.
void LoadDemuxSettings(const std::string& iniPath, DemuxSettings& settings);

// Writes every key, in one replacement of the file; false when it failed.
bool SaveDemuxSettings(const std::string& iniPath, const DemuxSettings& settings);
