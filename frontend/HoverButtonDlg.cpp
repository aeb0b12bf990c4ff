/*
 * Lets a dialog swap its push buttons for hover buttons and keeps them in creation order.
 */
#include "frontend/HoverButtonDlg.h"

#include "controls/HoverButton.h"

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
    CHoverButton* button = TakeOverCommandButton(this, id, tooltip, flat, IDC_HOVER_CURSOR, QColor(0, 0, 0));
    // Only successful takeovers are recorded, so the list never holds nullptr.
    if (button)
        m_hoverButtons.push_back(button);
    return button;
}
