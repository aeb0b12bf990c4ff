/*
 * Runs one data exchange over a dialog and supplies its integer steps. UpdateData builds a
 * CDataExchange and hands it to the dialog's exchange function, and each step checks Failed()
 * first, so it does nothing once an earlier step has failed. DDX_Text records its edit in
 * m_lastEdit, which is why a range check must follow the DDX_Text of its value.
 */
#include "controls/DataExchange.h"

#include "controls/UiServices.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <climits>

void CDataExchange::Fail(QWidget* control, bool selectText)
{
    m_failed = true;
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && selectText)
        edit->selectAll();
}

bool UpdateData(QWidget* dialog, bool saveAndValidate,
                const std::function<void(CDataExchange*)>& doDataExchange)
{
    CDataExchange dx(dialog, saveAndValidate);
    doDataExchange(&dx);
    return !dx.Failed();
}

bool ParseDialogInt(const QString& text, int* value)
{
    const QString trimmed = text.trimmed();
    int i = 0;
    // One leading sign is allowed; "+" or "-" alone then reaches the empty-digits check and is
    // refused.
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-')))
        ++i;
    if (i == trimmed.size())
        return false;
    for (int k = i; k < trimmed.size(); ++k)
        if (trimmed[k] < QLatin1Char('0') || trimmed[k] > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Only digits remain, so a refusal here is an overflow; e.g. "3000000000" exceeds INT_MAX and
    // fails, leaving *value as it was.
    const long long number = trimmed.toLongLong(&ok);
    if (!ok || number < INT_MIN || number > INT_MAX)
        return false;
    *value = static_cast<int>(number);
    return true;
}

namespace {

// The framework's boxes carry the program's name and the exclamation icon.
void ShowExchangeMessage(QWidget* parent, const QString& text)
{
    uiServices().messageBox(parent, text, QGuiApplication::applicationDisplayName(),
                            MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, QLineEdit* edit, int& value)
{
    if (pDX->Failed())
        return;
    pDX->m_lastEdit = edit;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    if (!ParseDialogInt(edit->text(), &value)) {
        ShowExchangeMessage(pDX->m_pDlgWnd, QStringLiteral("Please enter an integer."));
        pDX->Fail(edit, true);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    if (value >= minVal && value <= maxVal)
        return;
    ShowExchangeMessage(pDX->m_pDlgWnd, QStringLiteral("Please enter an integer between %1 and %2.")
                                             .arg(minVal)
                                             .arg(maxVal));
    // E.g. 40000 against 0..32000 fails here; with no DDX_Text before it m_lastEdit is null, and
    // only the failed flag is set.
    pDX->Fail(pDX->m_lastEdit, true);
}
