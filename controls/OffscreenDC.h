// Paints a picture off screen and copies it to the target in one step at the
// end, so a control that draws background, edges and text in turn never shows
// a half-drawn state. On a printer it draws straight onto the page.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

class COffscreenDC
{
public:
    // `clip` is the part of the target to cover, in the target's coordinates;
    // the caller draws in those same coordinates through dc().
    COffscreenDC(QPainter* target, const QRect& clip);
    // Copies the picture to the target at the clip rectangle.
    ~COffscreenDC();
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    QPainter* dc() { return m_offscreen ? &m_painter : m_target; }
    bool isOffscreen() const { return m_offscreen; }

private:
    QPainter* m_target;
    QRect m_rect;
    bool m_offscreen;
    QImage m_bitmap;
    QPainter m_painter;
};
