// The dialogs and settings the data view reaches through seams, so tests can answer
// them without a modal loop: the channel dialog, the set-time dialog and the
// sample-count limit of the settings file.
#pragma once

#include <QWidget>

class CStationCatalog;

// Runs the channel selection dialog on the catalogue; true on OK.
bool RunChannelDialog(QWidget* parent, CStationCatalog& catalog);

// Runs the set-time dialog from start and duration (whole seconds); true on OK with the
// chosen start and duration written back.
bool RunSetTimeDialog(QWidget* parent, double& start, double& duration);

// MAXCOUNTS of the settings file, read afresh.
int ReadViewMaxCounts();
