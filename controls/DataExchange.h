// Dialog data exchange: moving values between a dialog's members and its
// controls, with the framework's checks and messages. A dialog writes one
// DoDataExchange(CDataExchange*) and runs it through UpdateData:
//
//   bool OptionsDlg::UpdateData(bool save)
//   {
//       return ::UpdateData(this, save, [this](CDataExchange* pDX) {
//           DDX_Text(pDX, m_portEdit, m_port);
//           DDV_MinMaxInt(pDX, m_port, 0, 32000);
//       });
//   }
//
// The first failing check shows its message through uiServices(), puts the
// focus on its control and abandons the rest of the exchange.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

class CDataExchange
{
public:
    CDataExchange(QWidget* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }

    const bool m_bSaveAndValidate;  // true: controls to members, with checks
    QWidget* const m_pDlgWnd;

    bool Failed() const { return m_failed; }
    // Ends the exchange: the focus goes to `control`, an edit with its text
    // selected when `selectText`; later exchange steps do nothing.
    void Fail(QWidget* control, bool selectText);

    // The control the last DDX_Text step worked on (for the range check).
    QLineEdit* m_lastEdit = nullptr;

private:
    bool m_failed = false;
};

// Runs `doDataExchange`; false when a step failed.
bool UpdateData(QWidget* dialog, bool saveAndValidate,
                const std::function<void(CDataExchange*)>& doDataExchange);

// Parses an integer the way the framework's edits read them: blanks and tabs
// around an optional sign and decimal digits, nothing else, within the range
// of int. False for anything else.
bool ParseDialogInt(const QString& text, int* value);

// Integer edit: loading shows the number; saving reads it or fails with
// "Please enter an integer.".
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value);
// Range check after DDX_Text: saving fails with
// "Please enter an integer between <min> and <max>.".
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
