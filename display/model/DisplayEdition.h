// The traits in which the two editions of the display differ, as a table: the Wex
// display (SkellanWex) and the Vorn display (Skellan) share every window and the
// model, and each fills one of these.
#pragma once

#include "display/model/Acquisition.h"
#include "display/model/DisplaySettings.h"
#include "platform/stopflags.h"

#include <string>

class CSelectionList;

struct DisplayEdition {
    const char* title;           // window title and message-box caption
    const char* iniPath;         // the settings file, ".\NAME.INI"
    const char* versionLine;     // of the About box
    DisplaySettings defaults;
    int maxPort;                 // of the Network page
    const char* serverLabel;     // of the Network page
    const char* bufferedLabel;   // of the Display parameters page
    const char* loadButtonText;  // of the Channels page
    const char* loadErrorText;   // shown when the load fails
    const char* fitPrompt;       // the command prompt of 32773

    // Streams have location codes: the Channels page shows them, the station marks
    // and the "CH%d.LCODE" keys of the settings file.
    bool locationCodes;
    // The station list is read once at start-up and kept; otherwise it is read from
    // the settings file whenever it is needed (the Channels page, every Run), and
    // applying the Channels page only writes the file.
    bool stationListInMemory;
    // Run refuses to start without a selected channel ("No channels selected").
    bool runNeedsSelection;
    // 32773 fits to the displayed data and 32782 to all buffered data; otherwise the
    // toolbar has no 32782 and 32773 fits to all buffered data.
    bool twoFitCommands;
    // Command 32780 opens a data-processing window.
    bool dataProcessingWindow;
    // Samples and gaps are timed by the channel's rate rather than by each packet's
    // interval (TraceGeometry.h).
    bool timesByChannelRate;
    // The label of a channel's band.
    std::string (*channelLabel)(const std::string& station, const std::string& channel,
                                const std::string& location);

    AcquisitionFactory makeAcquisition;
    // Fills the list from the server named by the settings; false when that failed.
    // A stop from another thread ends the load within a second, as a failure.
    bool (*loadFromServer)(CSelectionList& list, const DisplaySettings& settings, const StopFlags& stop);
};

// SkellanWex: a Wex server, its settings file ".\SKELLANWEX.INI".
extern const DisplayEdition kWexEdition;
// Skellan: a Vorn server, its settings file ".\SKELLAN.INI".
extern const DisplayEdition kVornEdition;
