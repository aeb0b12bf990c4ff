/*
 * Reads and writes the front end's settings in section PARAM through the platform profile calls.
 * Loading reads each key in turn into a DemuxSettings; the two directories and the station are
 * taken only when their text is non-empty. Saving queues every key in one ProfileBatch and returns
 * the result of its single commit.
 */
#include "frontend/DemuxSettings.h"

#include "platform/profile.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "PARAM";
// Text values are read into a buffer of this size.
constexpr unsigned kTextRoom = 262;

std::string ReadText(const char* key, const char* def, const std::string& iniPath)
{
    // The buffer starts kTextRoom zero bytes long and is cut to the count profileGetString
    // returns, so a missing key with default "" gives an empty string.
    std::string text(kTextRoom, '\0');
    text.resize(profileGetString(kSection, key, def, text.data(), kTextRoom, iniPath.c_str()));
    return text;
}

int ReadInt(const char* key, int def, const std::string& iniPath)
{
    return static_cast<int>(profileGetInt(kSection, key, def, iniPath.c_str()));
}

void TakeWhenNotEmpty(const std::string& text, std::string& member)
{
    // An empty text leaves the member as it was, so a missing directory key keeps the value
    // already in settings.
    if (!text.empty())
        member = text;
}

} // namespace

void LoadDemuxSettings(const std::string& iniPath, DemuxSettings& settings)
{
    TakeWhenNotEmpty(ReadText("WORKING DIRECTORY", "", iniPath), settings.workingDir);
    TakeWhenNotEmpty(ReadText("OUTPUT DIRECTORY", "", iniPath), settings.outputDir);
    TakeWhenNotEmpty(ReadText("STATION", "pfo", iniPath), settings.station);
    // Out-of-range types go to the nearest end: 7 becomes 2 and -3 becomes 0.
    settings.inputType = std::clamp(ReadInt("INPUTTYPE", 0, iniPath), 0, 2);
    // Unlike the directories, this key and the database folder replace the member even when empty.
    settings.inputSource = ReadText("INPUT SOURCE NAME", "", iniPath);
    // The record bounds are stored as the text of the integer read, so a missing RECORD1 gives "1"
    // and a missing RECORD2 gives "100".
    settings.firstRecord = std::to_string(ReadInt("RECORD1", 1, iniPath));
    settings.lastRecord = std::to_string(ReadInt("RECORD2", 100, iniPath));
    settings.databaseDir = ReadText("DBDIR", "", iniPath);
    settings.writeRawHeaders = ReadInt("WRITERAWHEADER", 0, iniPath);
    settings.format = ReadInt("FORMAT", 6, iniPath);
}

bool SaveDemuxSettings(const std::string& iniPath, const DemuxSettings& settings)
{
    ProfileBatch batch(iniPath);
    batch.write(kSection, "WORKING DIRECTORY", settings.workingDir.c_str());
    batch.write(kSection, "OUTPUT DIRECTORY", settings.outputDir.c_str());
    batch.write(kSection, "STATION", settings.station.c_str());
    batch.write(kSection, "INPUTTYPE", std::to_string(settings.inputType).c_str());
    batch.write(kSection, "INPUT SOURCE NAME", settings.inputSource.c_str());
    batch.write(kSection, "RECORD1", settings.firstRecord.c_str());
    batch.write(kSection, "RECORD2", settings.lastRecord.c_str());
    batch.write(kSection, "DBDIR", settings.databaseDir.c_str());
    batch.write(kSection, "WRITERAWHEADER", std::to_string(settings.writeRawHeaders).c_str());
    batch.write(kSection, "FORMAT", std::to_string(settings.format).c_str());
    // The individual writes are not checked here; only the commit's result is returned.
    return batch.commit();
}
