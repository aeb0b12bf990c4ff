// A single-line edit that takes typed characters only where its mask allows,
// overwrites instead of inserting, and puts the separators of its layout in by
// itself. Nothing but typing changes the text: paste, cut, undo and redo,
// drag-and-drop, middle-click paste, input methods and the Delete, Insert and
// Backspace keys are refused, so the text keeps its full length.
//
// The mask has one character per position: "0" takes a decimal digit. The
// literal template has the same length: "_" marks an input position, any other
// character is the literal that belongs there.
#pragma once

#include <QLineEdit>

class CMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CMaskEdit(QWidget* parent = nullptr);

    void SetUseMask(bool useMask) { m_bUseMask = useMask; }
    bool UseMask() const { return m_bUseMask; }
    void SetMask(const QString& mask, const QString& literalTemplate,
                 const QString& validChars = QString());
    const QString& Mask() const { return m_strMask; }
    const QString& Literal() const { return m_strLiteral; }

    // The text as the program last set it (SetShadowText) or as accepted
    // keystrokes changed it.
    const QString& ShadowText() const { return m_str; }
    // Sets both the shadow text and the shown text.
    void SetShadowText(const QString& text);

    // Feeds one character through the character handler unchecked (a literal
    // the control puts in by itself).
    void SendChar(QChar ch);
    // Whether a typed character may go in at the caret; passes over one
    // literal first. Refusals beep.
    bool CheckChar(QChar ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnChar(QChar ch);
    static bool IsEditingShortcut(QKeyEvent* event);

    bool m_bUseMask = false;
    QString m_str;
    QString m_strMask;
    QString m_strLiteral;
    QString m_strValid;
    bool m_bInsideSend = false;
};
