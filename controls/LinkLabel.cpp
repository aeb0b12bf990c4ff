/*
 * Builds the link label: the constructor sets font, plain text and colours, each setter changes
 * one property and returns the label, and a left click on a label made a link looks up the string
 * resource numbered by its object name and opens it. ApplyColors rebuilds the palette from the
 * stored text colour, so it has to run again after any colour change.
 */
#include "controls/LinkLabel.h"

#include "controls/AnsiVarFont.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"

#include <QMouseEvent>

CLinkLabel::CLinkLabel(QWidget* parent) : CLinkLabel(QString(), parent) {}

// m_textColor starts as the palette's own text colour, so the ApplyColors call in the body keeps
// the text colour and changes only the background.
CLinkLabel::CLinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_textColor(palette().color(QPalette::WindowText))
{
    setFont(ansiVarFont());
    // The text stands on the dialog's button face, as the dialog's other texts.
    setAutoFillBackground(true);
    setTextFormat(Qt::PlainText);
    ApplyColors();
}

CLinkLabel& CLinkLabel::SetTextColor(const QColor& color)
{
    m_textColor = color;
    ApplyColors();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontUnderline(bool underline)
{
    QFont changed = font();
    changed.setUnderline(underline);
    setFont(changed);
    return *this;
}

CLinkLabel& CLinkLabel::SetLink(bool link)
{
    m_link = link;
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(const QCursor& cursor)
{
    setCursor(cursor);
    return *this;
}

QString CLinkLabel::LinkTarget() const
{
    // The object name is read as a number; a name that is not one gives 0, so string 0 is looked
    // up, which is empty unless the program set it.
    return LoadStringResource(objectName().toInt());
}

void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (m_link && event->button() == Qt::LeftButton)
        uiServices().openLink(LinkTarget());
    // The press still reaches QLabel, whether the label is a link or not.
    QLabel::mousePressEvent(event);
}

void CLinkLabel::ApplyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_textColor);
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
}
