// The main dialog's time window: the two date-time edits in the chosen layout, read
// back as epoch seconds, and the options dialog that chooses the layout.
#include "tap/TapDlg.h"

#include "controls/DataExchange.h"
#include "controls/DateTimeEdit.h"
#include "tap/OptionsDlg.h"
#include "tap/TapDlgShared.h"
#include "util/util.h"

#include <QLabel>

namespace {

constexpr const char* kLayoutNames[] = {"MM.DD.YYYY hour:min:sec", "YYYY.DDD-hour:min:sec",
                                        "hour:min:sec DD/MM/YYYY"};

// The latest moment the time edits can show (a four-digit year).
constexpr double kLastEditTime = 253402300799.0; // 9999-12-31 23:59:59

} // namespace

void CTapDlg::ApplyTimeFormat()
{
    const int layout = UsableLayout(m_settings.timeFormat);
    m_layoutLabel->setText(QLatin1String(kLayoutNames[layout]));
    m_layoutLabel->show();
    m_beginEdit->SetFormat(layout);
    m_endEdit->SetFormat(layout);
    SetEditTime(m_beginEdit, m_begin);
    SetEditTime(m_endEdit, m_end);
}

void CTapDlg::SetEditTime(CDateTimeEdit* edit, double seconds)
{
    // The calendar conversion handles 1970 to 9999 only; outside that the edit
    // shows its empty layout, which its check refuses until a time is typed.
    if (!(seconds >= 0 && seconds <= kLastEditTime)) {
        edit->SetShadowText(edit->Literal());
        return;
    }
    int year, doy, hour, minute, second, msec, month, day;
    utilSplitTime(seconds, &year, &doy, &hour, &minute, &second, &msec);
    utilDoyToMonthDay(year, doy, &month, &day);
    edit->SetDateTime(year, month, day, hour, minute, second);
}

double CTapDlg::EditTime(const CDateTimeEdit* edit)
{
    // A time before 1970 is refused as a negative one, before any conversion.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    edit->GetDateTime(year, month, day, hour, minute, second);
    if (year < 1970 || !edit->IsValidDateTime())
        return -1;
    return utilJoinTime(year, utilMonthDayToDoy(year, month, day), hour, minute, second, 0);
}

double CTapDlg::GetBeginTime() const
{
    return EditTime(m_beginEdit);
}

double CTapDlg::GetEndTime() const
{
    return EditTime(m_endEdit);
}

bool CTapDlg::UpdateTimeEdits()
{
    return ::UpdateData(this, true, [this](CDataExchange* pDX) {
        DDX_DateTimeEdit(pDX, m_beginEdit);
        DDX_DateTimeEdit(pDX, m_endEdit);
    });
}

void CTapDlg::OnOptions()
{
    if (!UpdateTimeEdits())
        return;
    m_begin = GetBeginTime();
    m_end = GetEndTime();
    COptionsDlg dialog(m_traits, m_settings, m_iniPath, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyTimeFormat();
}
