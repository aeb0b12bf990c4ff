/*
 * Puts the channel dialog, the set-time dialog and the settings read behind plain functions shaped
 * like the data view's seams; each dialog gets copies of the values and writes them back only when
 * accepted.
 */
#include "DataViewDialogs.h"

#include "ChannelSelectDlg.h"
#include "SetTimeDlg.h"
#include "ViewerApp.h"

#include <climits>
#include <cmath>

bool RunChannelDialog(QWidget* parent, CStationCatalog& catalog)
{
    CChannelSelectDlg dialog(parent);
    dialog.Catalog().CopyFrom(catalog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    catalog.CopyFrom(dialog.Catalog());
    return true;
}

bool RunSetTimeDialog(QWidget* parent, double& start, double& duration)
{
    // The duration is clamped before the conversion to int: -5 is offered as 0, 3e9 as INT_MAX,
    // and NaN as 0.
    const double offered = std::fmin(std::fmax(duration, 0.0), double(INT_MAX));
    CSetTimeDlg dialog(start, static_cast<int>(offered), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    start = dialog.Start();
    duration = dialog.Duration();
    return true;
}

int ReadViewMaxCounts()
{
    return ReadMaxCounts();
}
