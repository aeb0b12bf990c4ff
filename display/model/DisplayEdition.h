// The traits in which the two editions of the display differ, as a table: the Wex
// display (SkellanWex) and the Vorn display (Skellan) share every window and the
// model, and each fills one of these.
#pragma once

#include "display/model/Acquisition.h"
#include "display/model/DisplaySettings.h"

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
    AcquisitionFactory makeAcquisition;
    // Fills the list from the server named by the settings; false when that failed.
    bool (*loadFromServer)(CSelectionList& list, const DisplaySettings& settings);
};

// SkellanWex: a Wex server, its settings file ".\SKELLANWEX.INI".
extern const DisplayEdition kWexEdition;
