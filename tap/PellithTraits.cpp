/*
 * Pellith's entry in the shared tap traits: a Vorn server tap whose options dialog accepts ports 0
 * to 32000, 14002 by default, and whose channel list has no location column.
 */
#include "tap/PellithTraits.h"

namespace {

// Channels without location codes: five columns.
constexpr TapColumn kChannelColumns[] = {
    {"Station", 0.1, ChannelColumn::Station},      {"Channels", 0.15, ChannelColumn::Channel},
    {"Samp./sec.", 0.15, ChannelColumn::Rate},     {"Tbeg.", 0.325, ChannelColumn::Begin},
    {"Tend.", 0.325, ChannelColumn::End},
};

} // namespace

// locationCodes false goes with the five-column list above.
const TapTraits kPellithTraits = {
    .caption = "Pellith",
    .iniName = ".\\Pellith.ini",
    .defaultPort = 14002,
    .minPort = 0,
    .maxPort = 32000,
    .optionsCaption = "Pellith Configuration",
    .aboutEntry = "&About Pellith...",
    .aboutCaption = "About Pellith",
    .versionLine = "Pellith Version 0.3.0",
    .locationCodes = false,
    .channelColumns = kChannelColumns,
    .timesQueryBeeps = false,
    .viewerStartHidesStatus = false,
};
