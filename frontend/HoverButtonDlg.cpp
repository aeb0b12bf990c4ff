#include "frontend/HoverButtonDlg.h"

#include "controls/HoverButton.h"

#include <QPushButton>

namespace {

constexpr int IDC_HOVER_CURSOR = 135;

} // namespace

CHoverButtonDlg::CHoverButtonDlg(int templateId, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(templateId));
}

CHoverButton* CHoverButtonDlg::AddHoverButton(const char* id, const QString& tooltip, bool flat)
{
    auto* templateButton = findChild<QPushButton*>(QLatin1String(id));
    if (!templateButton)
        return nullptr;
    CHoverButton* button = CHoverButton::TakeOver(templateButton);
    button->SetTooltipText(tooltip, true);
    button->SetActiveBgColor(ActiveButtonFace(button->palette().color(QPalette::Button)), false);
    button->SetActiveFgColor(QColor(255, 0, 0), false);
    m_hoverButtons.push_back(button);
    button->SetHoverCursor(IDC_HOVER_CURSOR);
    button->SetInactiveFgColor(QColor(0, 0, 0), false);
    button->SetFlat(flat);
    return button;
}
