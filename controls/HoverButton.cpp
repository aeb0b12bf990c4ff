/*
 * Implements a self-painted push button and the routines that put it in place of a dialog's
 * buttons. TakeOver copies a template button's state into a new CHoverButton and deletes the
 * template; TakeOverCommandButton adds the programs' usual colours, cursor and tooltip. Mouse
 * moves, leaving and losing focus set m_hovering, which only the flat look turns on. paintEvent
 * draws through an offscreen painter: DrawItem fills the face, DrawEdges adds the edge for the
 * state, and DrawIcon places the icon and returns the room left for DrawCaption.
 */
#include "controls/HoverButton.h"

#include "controls/GdiDraw.h"
#include "controls/OffscreenDC.h"
#include "controls/Resources.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

QColor ActiveButtonFace(const QColor& face)
{
    // Each channel on its own: adding 0x141414 as one number would carry a
    // channel's overflow into its neighbour.
    auto brighter = [](int channel) { return std::min(channel + 0x14, 255); };
    return QColor(brighter(face.red()), brighter(face.green()), brighter(face.blue()));
}

namespace {

// The picture's shape in one colour (the embossed look of a disabled icon).
QPixmap Silhouette(const QPixmap& picture, const QColor& color)
{
    QPixmap shape(picture.size());
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.drawPixmap(0, 0, picture);
    // SourceIn keeps the picture's alpha and replaces its colours, so only the opaque shape takes
    // color.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), color);
    return shape;
}

}  // namespace

CHoverButton::CHoverButton(QWidget* parent) : QPushButton(parent)
{
    // Enter must not press an owner-drawn button just because it has the focus.
    setAutoDefault(false);
    // Needed so that mouseMoveEvent arrives while no mouse button is held, which the hover look
    // depends on.
    setMouseTracking(true);
    // The tip shows also while another program's window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

CHoverButton::~CHoverButton() = default;

CHoverButton* CHoverButton::TakeOver(QPushButton* button)
{
    QWidget* parent = button->parentWidget();
    auto* hover = new CHoverButton(parent);
    hover->setObjectName(button->objectName());
    hover->setText(button->text());
    hover->setGeometry(button->geometry());
    hover->setEnabled(button->isEnabled());
    hover->setFont(button->font());
    hover->setSizePolicy(button->sizePolicy());
    hover->setMinimumSize(button->minimumSize());
    // DrawItem draws the default frame from this copy, not from isDefault().
    hover->m_default = button->isDefault();
    hover->setDefault(button->isDefault());
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(button, hover, Qt::FindChildrenRecursively);
    if (parent)
        QWidget::setTabOrder(button, hover);
    // isHidden, not isVisible, so a dialog not yet shown still gets a visible button when its
    // template was not hidden.
    hover->setVisible(!button->isHidden());
    delete button;
    return hover;
}

CHoverButton* TakeOverCommandButton(QWidget* dialog, const char* id, const QString& tooltip, bool flat,
                                    int hoverCursorId, const QColor& inactiveFg)
{
    auto* templateButton = dialog->findChild<QPushButton*>(QLatin1String(id));
    if (!templateButton)
        return nullptr;
    CHoverButton* button = CHoverButton::TakeOver(templateButton);
    button->SetTooltipText(tooltip, true);
    button->SetActiveBgColor(ActiveButtonFace(button->palette().color(QPalette::Button)), false);
    button->SetActiveFgColor(QColor(255, 0, 0), false);
    button->SetHoverCursor(hoverCursorId);
    button->SetInactiveFgColor(inactiveFg, false);
    // The setters above pass repaint false; SetFlat's update repaints once with all of them.
    button->SetFlat(flat);
    return button;
}

void CHoverButton::SetIcon(int activeId, int inactiveId)
{
    const QPixmap active = LoadIconResource(activeId);
    SetIcon(active, inactiveId == 0 ? active : LoadIconResource(inactiveId));
}

void CHoverButton::SetIcon(const QPixmap& active, const QPixmap& inactive)
{
    m_activeIcon = active;
    m_inactiveIcon = inactive.isNull() ? active : inactive;
    update();
}

bool CHoverButton::SetHoverCursor(int cursorId)
{
    // Cleared first, so -1 or a missing cursor leaves the inherited cursor, not an earlier hover
    // cursor.
    unsetCursor();
    if (cursorId == -1)
        return true;
    QCursor cursor;
    if (!LoadCursorResource(cursorId, &cursor))
        return false;
    // Qt shows a widget's cursor whenever the mouse is over it, hovering or not.
    setCursor(cursor);
    return true;
}

void CHoverButton::SetFlat(bool flat)
{
    m_flat = flat;
    update();
}

void CHoverButton::SetInactiveFgColor(const QColor& color, bool repaint)
{
    m_inactiveFg = color;
    Changed(repaint);
}

void CHoverButton::SetActiveBgColor(const QColor& color, bool repaint)
{
    m_activeBg = color;
    Changed(repaint);
}

void CHoverButton::SetActiveFgColor(const QColor& color, bool repaint)
{
    m_activeFg = color;
    Changed(repaint);
}

void CHoverButton::SetTooltipText(const QString& text, bool /*activate*/)
{
    // Only a null string is skipped; an empty one clears the tip.
    if (text.isNull())
        return;
    setToolTip(text);
}

QColor CHoverButton::InactiveBgColor() const
{
    return palette().color(QPalette::Button);
}

QColor CHoverButton::InactiveFgColor() const
{
    // The palette is read at each call, so unset colours follow palette changes.
    return m_inactiveFg.value_or(palette().color(QPalette::ButtonText));
}

QColor CHoverButton::ActiveBgColor() const
{
    return m_activeBg.value_or(palette().color(QPalette::Button));
}

QColor CHoverButton::ActiveFgColor() const
{
    return m_activeFg.value_or(palette().color(QPalette::ButtonText));
}

void CHoverButton::Changed(bool repaint)
{
    if (repaint)
        update();
}

void CHoverButton::SetHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    update();
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // A drag begun elsewhere with the left button does not light the button up, but a lit button
    // keeps being checked.
    if ((event->buttons() & Qt::LeftButton) && !m_hovering)
        return;
    if (!m_flat)
        return;
    const bool over = rect().contains(event->position().toPoint());
    if (!m_hovering) {
        // Only a window of this program that is active lets the look follow
        // the mouse; a button seen through an inactive program stays flat.
        if (over && QApplication::activeWindow() && parentWidget())
            SetHovering(true);
        return;
    }
    if (!over)
        SetHovering(false);
}

void CHoverButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click presses the button again.
    mousePressEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    // Cleared for flat and 3-D buttons alike.
    SetHovering(false);
}

void CHoverButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    if (m_flat)
        SetHovering(false);
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // DrawItem paints through the painter COffscreenDC supplies for the whole button rect.
    COffscreenDC offscreen(&painter, rect());
    DrawItem(offscreen.dc());
}

void CHoverButton::DrawItem(QPainter* dc)
{
    const bool pressed = isDown();
    // A pressed button looks active even without hovering, as the 3-D look never hovers.
    const bool active = m_hovering || pressed;
    int left = 0, top = 0, right = width(), bottom = height();

    // The black frame marks focus or the default role in the 3-D look and shrinks the rest by one
    // pixel each side; e.g. 75 by 23 leaves columns 1 to 73 and rows 1 to 21.
    if (!m_flat && (hasFocus() || m_default)) {
        FrameRect(dc, gdiRect(left, top, right, bottom), Qt::black);
        ++left, ++top, --right, --bottom;
    }
    dc->fillRect(gdiRect(left, top, right, bottom), active ? ActiveBgColor() : InactiveBgColor());
    DrawEdges(dc, left, top, right, bottom, pressed);

    const QRect captionRect = DrawIcon(dc, pressed, active);
    DrawCaption(dc, captionRect, pressed, active);

    // Drawn last, three pixels further in, so it lies over the face and caption.
    if (!m_flat && hasFocus())
        DrawFocusRect(dc, gdiRect(left + 3, top + 3, right - 3, bottom - 3));
}

void CHoverButton::DrawEdges(QPainter* dc, int left, int top, int right, int bottom, bool pressed)
{
    const QPalette& pal = palette();
    CGdiLine line(dc);
    // Runs up the left side from bottom - 1 and then along the top to right - 1; the second line
    // covers the corner the first leaves out.
    auto topLeft = [&](int inset, const QColor& color) {
        dc->setPen(color);
        line.MoveTo(left + inset, bottom - 1);
        line.LineTo(left + inset, top + inset);
        line.LineTo(right, top + inset);
    };
    // Runs along the bottom and then up the right side to top + inset; drawn after every topLeft
    // call, its lines take the pixels they share with them.
    auto bottomRight = [&](int inset, const QColor& color) {
        dc->setPen(color);
        line.MoveTo(left + inset, bottom - 1 - inset);
        line.LineTo(right - 1 - inset, bottom - 1 - inset);
        line.LineTo(right - 1 - inset, top - 1 + inset);
    };

    // Pressed 3-D gets one dark frame, pressed flat a sunken edge, resting 3-D a two-line raised
    // edge, and a flat button one raised line only while hovering; a resting flat button gets no
    // edge.
    if (pressed && !m_flat) {
        FrameRect(dc, gdiRect(left, top, right, bottom), pal.color(QPalette::Dark));
    } else if (pressed) {
        topLeft(0, pal.color(QPalette::Dark));
        bottomRight(0, pal.color(QPalette::Light));
    } else if (!m_flat) {
        topLeft(0, pal.color(QPalette::Light));
        topLeft(1, pal.color(QPalette::Midlight));
        bottomRight(0, pal.color(QPalette::Shadow));
        bottomRight(1, pal.color(QPalette::Dark));
    } else if (m_hovering) {
        topLeft(0, pal.color(QPalette::Light));
        bottomRight(0, pal.color(QPalette::Dark));
    }
}

QRect CHoverButton::DrawIcon(QPainter* dc, bool pressed, bool active)
{
    QRect caption = rect();
    const QPixmap& icon = active ? m_activeIcon : m_inactiveIcon;
    if (icon.isNull())
        return caption;

    const int iconWidth = icon.width();
    const int iconHeight = icon.height();
    QRect iconRect = rect();
    if (!text().isEmpty()) {
        iconRect.setLeft(iconRect.left() + 3);
        // With a caption the icon sits 3 pixels in and the caption starts past it; e.g. a 16-pixel
        // icon moves the caption's left edge to 19.
        caption.setLeft(caption.left() + iconWidth + 3);
    } else {
        // Without one the icon is centred; e.g. 16 wide in 75 starts at column 29.
        iconRect.setLeft(iconRect.left() + (iconRect.width() - iconWidth) / 2);
    }
    // Positions use the whole rect(), not the frame-reduced one from DrawItem.
    iconRect.setTop(iconRect.top() + (iconRect.height() - iconHeight) / 2);
    QPoint at = iconRect.topLeft();
    if (pressed)
        at += QPoint(1, 1);

    if (isEnabled()) {
        dc->drawPixmap(at, icon);
    } else {
        // A light copy one pixel down and right under the dark one gives the embossed look.
        dc->drawPixmap(at + QPoint(1, 1), Silhouette(icon, palette().color(QPalette::Light)));
        dc->drawPixmap(at, Silhouette(icon, palette().color(QPalette::Dark)));
    }
    return caption;
}

void CHoverButton::DrawCaption(QPainter* dc, const QRect& captionRect, bool pressed, bool active)
{
    const QString caption = text();
    if (caption.isEmpty())
        return;
    constexpr int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;
    dc->setFont(font());
    // Measured with the same flags as drawText, so the mnemonic marker is left out of the size
    // used for centring.
    const QSize size = dc->fontMetrics().size(flags, caption);
    QRect textRect(captionRect.left() + (captionRect.width() - size.width()) / 2,
                   captionRect.top() + (captionRect.height() - size.height()) / 2, size.width(),
                   size.height());
    if (pressed)
        textRect.translate(1, 1);

    if (isEnabled()) {
        dc->setPen(active ? ActiveFgColor() : InactiveFgColor());
        dc->drawText(textRect, flags, caption);
    } else {
        // Embossed like the disabled icon: light text one pixel down and right under dark text.
        dc->setPen(palette().color(QPalette::Light));
        dc->drawText(textRect.translated(1, 1), flags, caption);
        dc->setPen(palette().color(QPalette::Dark));
        dc->drawText(textRect, flags, caption);
    }
}
