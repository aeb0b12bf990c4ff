/*
 * Shows, reads and checks a date and time in a masked edit whose layout number m_nFormat picks a
 * row of kLayouts. SetFormat installs that row's mask and literal, and SetDateTime writes the
 * moment through the row's time-text pattern into the shadow text. GetDateTime parses the shadow
 * text back with sscanf patterns of its own. IsValidDateTime range-checks the parsed fields, and
 * DDX_DateTimeEdit applies that check when a dialog saves.
 */
#include "controls/DateTimeEdit.h"

#include "controls/DataExchange.h"
#include "controls/UiServices.h"
#include "util/util.h"

#include <cstdio>

namespace {

struct Layout
{
    const char* mask;
    const char* literal;
    const char* pattern; // of the time-text core (util/util.h)
};

// Indexed by the layout number 0 to 2; the three columns of a row describe the same field
// positions.
constexpr Layout kLayouts[] = {
    {"00.00.0000 00:00:00", "__.__.____ __:__:__", "%02M.%02D.%04Y %02h:%02m:%02s"},
    {"0000.000 00:00:00", "____.___ __:__:__", "%04Y.%03J %02h:%02m:%02s"},
    {"00:00:00 00/00/0000", "__:__:__ __/__/____", "%02h:%02m:%02s %02D/%02M/%04Y"},
};

}  // namespace

CDateTimeEdit::CDateTimeEdit(QWidget* parent) : CMaskEdit(parent)
{
    SetUseMask(true);
    SetFormat(0);
}

void CDateTimeEdit::SetFormat(int layout)
{
    m_nFormat = layout;
    // A number outside 0 to 2 is still stored but keeps the previous mask; SetDateTime then writes
    // layout 0 and GetDateTime reads layout 0.
    if (layout >= 0 && layout <= 2)
        SetMask(QLatin1String(kLayouts[layout].mask), QLatin1String(kLayouts[layout].literal));
}

void CDateTimeEdit::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    UTIL_TIMEFIELDS fields{};
    fields.year = year;
    fields.month = month;
    fields.day = day;
    // Only layout 1 shows a day of year; e.g. 2004-12-31 gives 366.
    fields.doy = m_nFormat == 1 ? utilMonthDayToDoy(year, month, day) : 0;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    char text[96];
    const int layout = m_nFormat == 1 || m_nFormat == 2 ? m_nFormat : 0;
    utilFormatTimeFields(text, sizeof text, kLayouts[layout].pattern, &fields);
    SetShadowText(QString::fromLatin1(text));
}

void CDateTimeEdit::GetDateTime(int& year, int& month, int& day, int& hour, int& minute,
                                int& second) const
{
    const QByteArray text = ShadowText().toLatin1();
    switch (m_nFormat) {
    case 1: {
        int dayOfYear = 0;
        // The %*[...] parts skip the separators between fields; with fewer than two fields read,
        // month and day keep the caller's values.
        const int fields = std::sscanf(text.constData(), "%4d%*[., ]%3d%*[ ]%2d%*[: ]%2d%*[: ]%2d",
                                       &year, &dayOfYear, &hour, &minute, &second);
        if (fields >= 2)
            utilDoyToMonthDay(year, dayOfYear, &month, &day);
        break;
    }
    case 2:
        std::sscanf(text.constData(), "%2d%*[:, ]%2d%*[,: ]%2d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%4d",
                    &hour, &minute, &second, &day, &month, &year);
        break;
    default:
        std::sscanf(text.constData(), "%2d%*[., ]%2d%*[., ]%4d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%2d",
                    &month, &day, &year, &hour, &minute, &second);
        break;
    }
}

bool CDateTimeEdit::IsValidDateTime() const
{
    // Zeroed so that a text that yields no month or day fails the checks below with month 0 or day
    // 0.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    GetDateTime(year, month, day, hour, minute, second);
    if (month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    return day >= 1 && day <= utilMonthLength(year, month);
}

void DDX_DateTimeEdit(CDataExchange* pDX, CDateTimeEdit* edit)
{
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    if (!edit->IsValidDateTime()) {
        uiServices().messageBox(edit, QStringLiteral("Введено ошибочное время"),
                                QStringLiteral("Ошибка"), MB_OK | MB_ICONSTOP);
        pDX->Fail(edit, false);
    }
}
