/*
 * Paints owner-drawn report rows. DrawListRow picks the colours, draws the state image and passes
 * each column's text to DrawCellText, which shortens it through FitTextWithEllipsis and paints it
 * clipped to its cell. The colours travel from DrawListRow to DrawCellText as the painter's pen
 * and background, so SetColors has to run before any cell is drawn.
 */
#include "controls/ListRow.h"

#include "controls/GdiDraw.h"
#include "controls/ReportList.h"

#include <QPainter>
#include <QPalette>

namespace {

constexpr int kCellBufferSize = 256;  // a cell's text buffer, terminator included
// Each cell's text is cut to 127 characters before fitting, well inside the 256-character buffer.
constexpr int kMaxCellText = 127;     // characters fetched from the list per cell

// The image drawn as selected: half covered by the highlight colour where it
// is not transparent.
QPixmap Blended(const QPixmap& image, const QColor& highlight)
{
    QPixmap blended = image;
    QPainter painter(&blended);
    // SourceAtop paints only where the image already has alpha, so transparent pixels stay
    // transparent and the half-strength highlight tints only the visible part.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor half = highlight;
    half.setAlpha(128);
    painter.fillRect(blended.rect(), half);
    return blended;
}

void SetColors(QPainter* dc, const QColor& text, const QColor& back)
{
    dc->setPen(text);
    dc->setBackground(back);
}

}  // namespace

void DrawListRow(const ListRowDraw& dis, int columnCount, bool highlight)
{
    QPainter* dc = dis.dc;
    const QPalette& pal = dis.list->palette();
    const bool highlighted = dis.selected && highlight;
    if (highlighted)
        SetColors(dc, pal.color(QPalette::HighlightedText), pal.color(QPalette::Highlight));
    else
        SetColors(dc, pal.color(QPalette::Text), pal.color(QPalette::Base));

    const QRect& rc = dis.rcItem;
    int indent = 0;
    const QList<QPixmap>& images = dis.list->StateImageList();
    if (!images.isEmpty()) {
        // The first image's width indents column 0's text and the focus frame, even on a row whose
        // image is not drawn.
        indent = images.front().width();
        // State index 1 shows image 0, and every other index, 0 included, shows image 1. With a
        // one-image list, only index 1 draws anything, because image 1 does not exist.
        const int image = dis.list->ItemStateImage(dis.item) == 1 ? 0 : 1;
        if (image < images.size())
            dc->drawPixmap(rc.topLeft(), highlighted
                                             ? Blended(images[image], pal.color(QPalette::Highlight))
                                             : images[image]);
    }

    // Columns sit side by side from the row's left edge, each right edge being the previous one
    // plus the column's width. For example, widths 100 and 60 with a left edge of -10 give the
    // cells -10..90 and 90..150.
    int right = rc.left() + dis.list->columnWidth(0);
    DrawCellText(dc, dis.list->ItemText(dis.item, 0).left(kMaxCellText),
                 gdiRect(rc.left() + indent, rc.top(), right, rc.top() + rc.height()));
    for (int column = 1; column < columnCount; ++column) {
        const int left = right;
        right = left + dis.list->columnWidth(column);
        DrawCellText(dc, dis.list->ItemText(dis.item, column).left(kMaxCellText),
                     gdiRect(left, rc.top(), right, rc.top() + rc.height()));
    }

    // Puts the normal colours back after a selected row, so the focus frame and any later drawing
    // with this painter do not use the highlight colours.
    if (dis.selected)
        SetColors(dc, pal.color(QPalette::Text), pal.color(QPalette::Base));
    if (dis.focused)
        DrawFocusRect(dc, gdiRect(rc.left() + indent, rc.top(), rc.left() + rc.width(),
                                  rc.top() + rc.height()));
}

void DrawCellText(QPainter* dc, const QString& text, const QRect& cell)
{
    QString fitted = text.left(kCellBufferSize - 1);
    FitTextWithEllipsis(dc, fitted, kCellBufferSize, cell.width());
    // The fill uses the background that SetColors chose, highlight or base, so the whole cell gets
    // the row's colour and not only the text.
    dc->fillRect(cell, dc->background().color());
    dc->save();
    dc->setClipRect(cell, Qt::IntersectClip);
    // The text rectangle is exactly as wide as the fitted text; the clip to the cell cuts off
    // anything that still overruns.
    const QRect textRect(cell.left() + 2, cell.top() + 1, dc->fontMetrics().horizontalAdvance(fitted),
                         dc->fontMetrics().height());
    dc->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, fitted);
    dc->restore();
}

bool FitTextWithEllipsis(QPainter* dc, QString& text, int bufferSize, int width)
{
    const QFontMetrics metrics = dc->fontMetrics();
    // Without sign, as the width was always taken: a cell below 4 pixels has
    // no limit and its text is only clipped.
    const unsigned available = static_cast<unsigned>(width) - 4u;
    // For example, a width of 2 gives 2 - 4, which wraps to about four billion, so every text fits
    // and true comes back at once.
    if (static_cast<unsigned>(metrics.horizontalAdvance(text)) <= available)
        return true;

    const QString dots = QStringLiteral("...");
    const unsigned dotsWidth = static_cast<unsigned>(metrics.horizontalAdvance(dots));
    // Lengths run from one below the text's length down to 0, so the first length that fits keeps
    // the most characters. Length 0 gives "..." alone; if even that is too wide, the text is left
    // unchanged and false is returned.
    for (int length = text.size() - 1; length >= 0; --length) {
        if (length > 0 && text[length - 1].isHighSurrogate())
            continue;  // never cut a character in half
        // This skips any length whose result plus terminator would overflow bufferSize. With 256,
        // at most 252 characters are kept: 252 + 3 + 1 = 256.
        if (length + dots.size() + 1 > bufferSize)
            continue;
        const QString rest = text.left(length);
        if (static_cast<unsigned>(metrics.horizontalAdvance(rest)) + dotsWidth <= available) {
            text = rest + dots;
            return true;
        }
    }
    return false;
}
