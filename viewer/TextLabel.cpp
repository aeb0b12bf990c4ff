/*
 * A yellow box that sizes itself to its text, measured with its own font in SetText and painted in
 * paintEvent.
 */
#include "TextLabel.h"

#include "controls/AnsiVarFont.h"
#include "controls/GdiDc.h"

#include <QFontMetrics>
#include <QPainter>

CTextLabel::CTextLabel(QWidget* parent) : QWidget(parent)
{
    setFont(ansiVarFont());
    // The paint event fills the whole widget, so nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextLabel::SetText(const QString& text)
{
    m_text = text;
    // An empty text measures as nothing at all, so the label shrinks to its corner.
    const QRect extent = text.isEmpty() ? QRect()
                                        : QFontMetrics(font()).boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    // Only the size changes; the position is kept for the owner to set.
    setGeometry(x(), y(), extent.width(), extent.height());
    update();
}

void CTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    gdi::Dc dc(painter);
    dc.FillRect(0, 0, width(), height(), gdi::kYellow);
    dc.DrawText(m_text, 0, 0, width(), height(), gdi::kLeft | gdi::kNoClip);
}
