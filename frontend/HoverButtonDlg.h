// A dialog that turns push buttons of its own into hover buttons with a tooltip and
// the front end's colours.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class CHoverButton;

class CHoverButtonDlg : public QDialog
{
    Q_OBJECT
public:
    CHoverButtonDlg(int templateId, QWidget* parent);

    // The hover buttons made so far, in the order they were made.
    const std::vector<CHoverButton*>& HoverButtons() const { return m_hoverButtons; }

protected:
    // Puts a hover button in place of the push button named id: the tooltip, the
    // active colours (a lighter face and red text), the hover cursor, black text,
    // and the flat or 3-D look.  nullptr when the dialog has no such button.  The
    // buttons belong to the dialog and go with it.
    CHoverButton* AddHoverButton(const char* id, const QString& tooltip, bool flat);

private:
    std::vector<CHoverButton*> m_hoverButtons;
};
