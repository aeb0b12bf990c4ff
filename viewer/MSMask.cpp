#include "MSMask.h"

namespace {

constexpr QChar kDigitPosition = QLatin1Char('#');

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

CMSMask::CMSMask(QWidget* parent)
    : CMaskEdit(parent)
{
    SetUseMask(true);
}

void CMSMask::SetMask(const QString& mask, QChar prompt)
{
    m_prompt = prompt;
    // The shared edit marks digit positions with "0" in its mask and input positions
    // with "_" in its template; the prompt is what an unfilled position shows.
    QString editMask = mask;
    QString literals = mask;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask[i] == kDigitPosition) {
            editMask[i] = QLatin1Char('0');
            literals[i] = QLatin1Char('_');
        }
    }
    CMaskEdit::SetMask(editMask, literals);
    SetText(QString());
}

QString CMSMask::GetText() const
{
    return text();
}

void CMSMask::SetText(const QString& value)
{
    QString shown = Literal();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('_'))
            continue;
        shown[i] = i < value.size() && IsAsciiDigit(value[i]) ? value[i] : m_prompt;
    }
    SetShadowText(shown);
}
