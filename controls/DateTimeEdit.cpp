#include "controls/DateTimeEdit.h"

#include "controls/DataExchange.h"
#include "controls/UiServices.h"

#include <cstdio>

namespace {

struct Layout
{
    const char* mask;
    const char* literal;
};

constexpr Layout kLayouts[] = {
    {"00.00.0000 00:00:00", "__.__.____ __:__:__"},
    {"0000.000 00:00:00", "____.___ __:__:__"},
    {"00:00:00 00/00/0000", "__:__:__ __/__/____"},
};

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int year, int month)  // month 1 to 12
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DayOfYear(int year, int month, int day)
{
    for (int m = 1; m < month && m <= 12; ++m)
        day += MonthLength(year, m);
    return day;
}

// Walks the day of the year through the months; never past December, so a day
// beyond the year's end gives a day of December that is out of range.
void MonthDay(int year, int dayOfYear, int& month, int& day)
{
    int m = 1;
    while (m < 12 && dayOfYear > MonthLength(year, m)) {
        dayOfYear -= MonthLength(year, m);
        ++m;
    }
    month = m;
    day = dayOfYear;
}

}  // namespace

CDateTimeEdit::CDateTimeEdit(QWidget* parent) : CMaskEdit(parent)
{
    SetUseMask(true);
    SetFormat(0);
}

void CDateTimeEdit::SetFormat(int layout)
{
    m_nFormat = layout;
    if (layout >= 0 && layout <= 2)
        SetMask(QLatin1String(kLayouts[layout].mask), QLatin1String(kLayouts[layout].literal));
}

void CDateTimeEdit::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    char text[96];
    switch (m_nFormat) {
    case 1:
        std::snprintf(text, sizeof text, "%04d.%03d %02d:%02d:%02d", year,
                      DayOfYear(year, month, day), hour, minute, second);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d/%02d/%04d", hour, minute, second, day,
                      month, year);
        break;
    default:
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", month, day, year, hour,
                      minute, second);
        break;
    }
    SetShadowText(QString::fromLatin1(text));
}

void CDateTimeEdit::GetDateTime(int& year, int& month, int& day, int& hour, int& minute,
                                int& second) const
{
    const QByteArray text = ShadowText().toLatin1();
    switch (m_nFormat) {
    case 1: {
        int dayOfYear = 0;
        const int fields = std::sscanf(text.constData(), "%4d%*[., ]%3d%*[ ]%2d%*[: ]%2d%*[: ]%2d",
                                       &year, &dayOfYear, &hour, &minute, &second);
        if (fields >= 2)
            MonthDay(year, dayOfYear, month, day);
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
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    GetDateTime(year, month, day, hour, minute, second);
    if (month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    return day >= 1 && day <= MonthLength(year, month);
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
