// What tells the two taps apart outside their protocols: one table per program,
// handed to the settings, the catalogue and the dialogs.  The taps are otherwise
// the same program (see TapProtocol.h for the protocol's part).
#pragma once

#include <span>

// What a column of the main dialog's channel list shows.
enum class ChannelColumn { Station, Channel, Location, Rate, Begin, End };

struct TapColumn {
    const char* title;
    double fraction; // starting width, of the list's client width
    ChannelColumn shows;
};

struct TapTraits {
    const char* caption;        // the main dialog's and its message boxes': "Quellor"
    const char* iniName;        // the settings file in the start-up folder: ".\Quellor.ini"
    int defaultPort;            // the server port while the settings name none
    int minPort;                // the options dialog's range for the port
    int maxPort;
    const char* optionsCaption; // "Quellor Configuration"
    const char* aboutEntry;     // the About entry of the dialog's menu: "&About Quellor..."
    const char* aboutCaption;   // "About Quellor"
    const char* versionLine;    // "Quellor Version 1.0"
    // Channels carry a location code: the catalogue keys them by code and location
    // and keeps CH%d.LCODE in the settings file.
    bool locationCodes;
    std::span<const TapColumn> channelColumns;
    // A failed "Update times" beeps.
    bool timesQueryBeeps;
    // Starting the viewer hides the status line.
    bool viewerStartHidesStatus;
};
