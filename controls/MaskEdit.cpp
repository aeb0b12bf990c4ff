/*
 * Implements the masked edit. Each typed printable character goes from keyPressEvent to OnChar,
 * which asks CheckChar, overwrites the character at the caret in both the shown text and the
 * shadow copy m_str, and then steps over a following literal with SendChar. SendChar raises
 * m_bInsideSend, so the literal it inserts skips both the check and the literal step, and the two
 * never call each other again. The other overrides swallow paste, drag-and-drop, input methods and
 * middle clicks.
 */
#include "controls/MaskEdit.h"

#include "controls/UiServices.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

CMaskEdit::CMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
    setDragEnabled(false);
    // With input methods off, composed text cannot enter without passing through OnChar.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CMaskEdit::SetMask(const QString& mask, const QString& literalTemplate,
                        const QString& validChars)
{
    m_strMask = mask;
    m_strLiteral = literalTemplate;
    m_strValid = validChars;
}

void CMaskEdit::SetShadowText(const QString& text)
{
    m_str = text;
    setText(text);
}

void CMaskEdit::SendChar(QChar ch)
{
    m_bInsideSend = true;
    OnChar(ch);
    m_bInsideSend = false;
}

bool CMaskEdit::CheckChar(QChar ch)
{
    if (!m_bUseMask || !ch.isPrint())
        return true;

    // Typing over a selection works at its start, one character at a time.
    setCursorPosition(hasSelectedText() ? selectionStart() : cursorPosition());
    int pos = cursorPosition();
    // A caret at or past the mask's end has no position left to fill, so the character is refused.
    if (pos >= m_strMask.size()) {
        uiServices().beep(MB_SIMPLEBEEP);
        return false;
    }
    // A literal under the caret is put in first, and the check then moves to the position after
    // it. For example, with mask "00/00", literal "__/__" and the caret at 2, '/' is sent and the
    // digit is checked at 3. Only one literal is passed over.
    if (pos < m_strLiteral.size() && m_strLiteral[pos] != QLatin1Char('_')) {
        SendChar(m_strLiteral[pos]);
        pos = cursorPosition();
    }
    // validChars is tested first and accepts its characters at any position, whatever the mask
    // holds there.
    if (m_strValid.contains(ch))
        return true;
    // Apart from validChars, only a digit at a '0' mask position passes; every other mask
    // character accepts nothing more.
    if (pos < m_strMask.size() && m_strMask[pos] == QLatin1Char('0') && ch >= QLatin1Char('0') &&
        ch <= QLatin1Char('9'))
        return true;
    uiServices().beep(MB_SIMPLEBEEP);
    return false;
}

void CMaskEdit::OnChar(QChar ch)
{
    if (!m_bInsideSend && !CheckChar(ch))
        return;
    if (m_bUseMask) {
        // Under the mask, Backspace never edits the text, so the text keeps its length.
        if (ch == QLatin1Char('\b'))
            return;
        if (ch.isPrint()) {
            // Overwrite: the character takes the place of the one at the caret.
            const int pos = cursorPosition();
            // Selecting the one character at the caret makes the insert below replace it instead
            // of adding one. At the text's end the selection is empty and the character is
            // appended.
            setSelection(pos, 1);
            // The shadow text changes only inside its own length; a character past its end goes
            // into the shown text alone.
            if (pos < m_str.size())
                m_str[pos] = ch;
        }
    }
    insert(QString(ch));

    // After a typed character, a literal now under the caret is put in at once, so the caret comes
    // to rest on the next input position.
    if (!m_bInsideSend && m_bUseMask) {
        const int pos = cursorPosition();
        if (pos < m_strLiteral.size() && m_strLiteral[pos] != QLatin1Char('_'))
            SendChar(m_strLiteral[pos]);
    }
}

bool CMaskEdit::IsEditingShortcut(QKeyEvent* event)
{
    for (QKeySequence::StandardKey key :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo})
        if (event->matches(key))
            return true;
    return false;
}

void CMaskEdit::keyPressEvent(QKeyEvent* event)
{
    // The event is accepted up front, so every key that returns early below counts as handled and
    // does not reach the parent.
    event->accept();
    if (IsEditingShortcut(event))
        return;
    const QString text = event->text();
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (m_bUseMask) {
        switch (event->key()) {
        case Qt::Key_Insert:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            return;
        default:
            break;
        }
        // Control chords other than copy, select-all and caret moves would
        // edit the text past the character handler (delete a word, a line).
        const bool navigation = event->key() >= Qt::Key_Home && event->key() <= Qt::Key_PageDown;
        if (control && !navigation && !event->matches(QKeySequence::Copy) &&
            !event->matches(QKeySequence::SelectAll))
            return;
    }
    // Printable text typed without Ctrl or Meta goes through OnChar one character at a time;
    // QLineEdit receives only the other keys, such as caret moves.
    if (!text.isEmpty() && !control && text.front().isPrint()) {
        for (QChar ch : text)
            OnChar(ch);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMaskEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->ignore();
}

void CMaskEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return;  // no paste of the selection clipboard
    QLineEdit::mousePressEvent(event);
}

void CMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void CMaskEdit::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void CMaskEdit::dropEvent(QDropEvent* event)
{
    event->ignore();
}

void CMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Only what leaves the text alone.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &QLineEdit::copy);
    // Copy is enabled only while text is selected.
    copyAction->setEnabled(hasSelectedText());
    menu.addAction(tr("Select All"), this, &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}
