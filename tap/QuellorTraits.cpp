/*
 * Quellor's entry in the shared tap traits: a Wex server tap whose options dialog accepts ports
 * 9000 to 65535, 39136 by default, and whose channel list adds a location-code column, six columns
 * in all.
 */
#include "tap/QuellorTraits.h"

namespace {

// The last column takes the same room as the begin time.
constexpr TapColumn kChannelColumns[] = {
    {"Station", 0.1, ChannelColumn::Station},      {"Channels", 0.15, ChannelColumn::Channel},
    {"Loc.code", 0.15, ChannelColumn::Location},   {"Samp./sec.", 0.325, ChannelColumn::Rate},
    {"Tbeg", 0.325, ChannelColumn::Begin},         {"Tend", 0.325, ChannelColumn::End},
};

} // namespace

// locationCodes true goes with the Loc.code column, and both behaviour flags are set, unlike
// Pellith's.
const TapTraits kQuellorTraits = {
    .caption = "Quellor",
    .iniName = ".\\Quellor.ini",
    .defaultPort = 39136,
    .minPort = 9000,
    .maxPort = 65535,
    .optionsCaption = "Quellor Configuration",
    .aboutEntry = "&About Quellor...",
    .aboutCaption = "About Quellor",
    .versionLine = "Quellor Version 1.0",
    .locationCodes = true,
    .channelColumns = kChannelColumns,
    .timesQueryBeeps = true,
    .viewerStartHidesStatus = true,
};
