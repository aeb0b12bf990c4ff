/*
 * Double-buffers painting. The constructor aims a painter at an image of the clip's size, shifted
 * so callers keep the target's coordinates, and the destructor ends that painter and copies the
 * image to the target. On a printer, or with an empty clip, dc() is the target itself and the
 * destructor does nothing.
 */
#include "controls/OffscreenDC.h"

#include <QPaintDevice>

COffscreenDC::COffscreenDC(QPainter* target, const QRect& clip)
    : m_target(target),
      m_rect(clip),
      m_offscreen(target->device() == nullptr ||
                  target->device()->devType() != QInternal::Printer)
{
    if (!m_offscreen || m_rect.isEmpty()) {
        m_offscreen = false;
        return;
    }
    m_bitmap = QImage(m_rect.size(), QImage::Format_RGB32);
    // Any pixel the caller leaves unpainted reaches the target as black.
    m_bitmap.fill(Qt::black);
    m_painter.begin(&m_bitmap);
    m_painter.setFont(target->font());
    m_painter.setPen(target->pen());
    m_painter.translate(-m_rect.topLeft());
}

COffscreenDC::~COffscreenDC()
{
    if (!m_offscreen)
        return;
    m_painter.end();
    m_target->drawImage(m_rect.topLeft(), m_bitmap);
}
