// A push button that paints itself: a flat look that raises an edge only while
// the mouse is over it, or a 3-D look; an icon left of the caption; four colours
// of its own (background and text, normal and active); a cursor while the mouse
// is over it; and a tooltip.
//
// The system colours come from the button's palette: Button (face), ButtonText,
// Light (highlight edge), Midlight (3-D light), Dark (shadow) and Shadow (dark
// shadow).
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <optional>

// The active background the programs give their hover buttons: the button face
// 0x14 brighter in each colour channel, capped at 255 (the light grey C0C0C0
// becomes D4D4D4, white stays white).
QColor ActiveButtonFace(const QColor& face);

class CHoverButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Puts a hover button in place of `button` (same parent, layout slot, object
    // name, text, geometry, enabled state and default role) and deletes `button`.
    // A button that was the dialog's default keeps the black frame of a default
    // button in the 3-D look.
    static CHoverButton* TakeOver(QPushButton* button);

    // Icons by resource number (":/icon/<id>"); inactiveId 0 means the same icon.
    void SetIcon(int activeId, int inactiveId);
    // The same with pictures at hand.
    void SetIcon(const QPixmap& active, const QPixmap& inactive = QPixmap());
    // Cursor by resource number; -1 means none. False when the cursor is missing.
    bool SetHoverCursor(int cursorId);
    void SetFlat(bool flat);
    void SetInactiveFgColor(const QColor& color, bool repaint = true);
    void SetActiveBgColor(const QColor& color, bool repaint = true);
    void SetActiveFgColor(const QColor& color, bool repaint = true);
    // A null text changes nothing. With activate false the tip still shows
    // from the button's next event on.
    void SetTooltipText(const QString& text, bool activate);

    bool IsFlat() const { return m_flat; }
    bool IsHovering() const { return m_hovering; }
    bool IsDefaultButton() const { return m_default; }
    QColor InactiveBgColor() const;
    QColor InactiveFgColor() const;
    QColor ActiveBgColor() const;
    QColor ActiveFgColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawItem(QPainter* dc);
    void DrawEdges(QPainter* dc, int left, int top, int right, int bottom, bool pressed);
    QRect DrawIcon(QPainter* dc, bool pressed, bool active);
    void DrawCaption(QPainter* dc, const QRect& captionRect, bool pressed, bool active);
    void SetHovering(bool hovering);
    void Changed(bool repaint);

    bool m_flat = true;
    bool m_hovering = false;
    bool m_default = false;
    QPixmap m_activeIcon;
    QPixmap m_inactiveIcon;
    // Unset colours follow the palette, as the system colours did.
    std::optional<QColor> m_inactiveFg;
    std::optional<QColor> m_activeBg;
    std::optional<QColor> m_activeFg;
};

// Puts a hover button in place of the push button named `id` among `dialog`'s
// children, with the look the programs give their command buttons: the tooltip
// shown at once, a lighter face and red text while active, the cursor resource
// `hoverCursorId` over it, `inactiveFg` text otherwise, and the flat or 3-D look.
// nullptr when the dialog has no such button; the button belongs to the dialog.
CHoverButton* TakeOverCommandButton(QWidget* dialog, const char* id, const QString& tooltip, bool flat,
                                    int hoverCursorId, const QColor& inactiveFg);
