// A masked edit that shows one moment in one of three layouts, reads it back
// and checks it:
//   0  "12.31.2004 23:59:59"  month.day.year hour:minute:second
//   1  "2004.366 23:59:59"    year.day-of-year hour:minute:second
//   2  "23:59:59 31/12/2004"  hour:minute:second day/month/year
#pragma once

#include "controls/MaskEdit.h"

class CDataExchange;

class CDateTimeEdit : public CMaskEdit
{
    Q_OBJECT
public:
    explicit CDateTimeEdit(QWidget* parent = nullptr);

    // Chooses the layout (0 to 2) with its mask and template; the text stays
    // until the next SetDateTime.
    void SetFormat(int layout);
    int Format() const { return m_nFormat; }

    // Shows the moment in the current layout (shadow and shown text).
    void SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // Reads the shadow text in the current layout. A field the text does not
    // yield keeps what the caller put there.
    void GetDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    // A real calendar day (February 29 only in leap years) and a time of day.
    bool IsValidDateTime() const;

private:
    int m_nFormat = 0;
};

// Masked edits for a date alone and a time alone; they add nothing to the masked edit.
class CDateEdit : public CMaskEdit
{
    Q_OBJECT
public:
    using CMaskEdit::CMaskEdit;
};

class CTimeEdit : public CMaskEdit
{
    Q_OBJECT
public:
    using CMaskEdit::CMaskEdit;
};

// Data exchange of a date-time edit: when saving, a text that is no valid date
// and time shows "Введено ошибочное время" ("Ошибка", error icon) over the
// edit, puts the focus back on it and fails the exchange.
void DDX_DateTimeEdit(CDataExchange* pDX, CDateTimeEdit* edit);
