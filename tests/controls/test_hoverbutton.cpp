// The hover button's colours and the pixels of its looks.
#include "controls/HoverButton.h"
#include "controls/OffscreenDC.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Each of red, green and blue gets 0x14 added and is clamped at 0xFF on its own: C0 becomes D4, F0
// would reach 104 and stops at FF, and EC10FF gives red FF, green 24, blue FF.
TEST(ActiveButtonFace, EachChannelBrightensOnItsOwnAndStopsAtWhite)
{
    struct Case
    {
        QRgb face;
        QRgb active;
    };
    const Case cases[] = {
        {0xFFC0C0C0, 0xFFD4D4D4},  // the usual light grey
        {0xFF000000, 0xFF141414},
        {0xFFF0F0F0, 0xFFFFFFFF},  // no carry out of one channel into the next
        {0xFFEC10FF, 0xFFFF24FF},
        {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActiveButtonFace(QColor::fromRgb(c.face)).rgb(), c.active)
            << std::hex << c.face;
}

// The expected pixels match the palette SetUp installs; kActiveFace is ActiveButtonFace of kFace.
constexpr QRgb kFace = 0xFFC0C0C0;
constexpr QRgb kActiveFace = 0xFFD4D4D4;
constexpr QRgb kLight = 0xFFFFFFFF;     // highlight edge
constexpr QRgb kMidlight = 0xFFE0E0E0;  // 3-D light
constexpr QRgb kDark = 0xFF808080;      // shadow
constexpr QRgb kShadow = 0xFF404040;    // dark shadow
constexpr QRgb kBlack = 0xFF000000;
// 0x3F is 0xFF minus 0xC0, so each channel of kFace is inverted.
constexpr QRgb kInverted = 0xFF3F3F3F;  // the face under a focus dot

class HoverButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setObjectName("102");
        QPalette pal;
        pal.setColor(QPalette::Button, QColor::fromRgb(kFace));
        pal.setColor(QPalette::Window, QColor::fromRgb(kFace));
        pal.setColor(QPalette::ButtonText, Qt::black);
        pal.setColor(QPalette::Light, QColor::fromRgb(kLight));
        pal.setColor(QPalette::Midlight, QColor::fromRgb(kMidlight));
        pal.setColor(QPalette::Dark, QColor::fromRgb(kDark));
        pal.setColor(QPalette::Shadow, QColor::fromRgb(kShadow));
        window.setPalette(pal);
        window.resize(200, 100);
        // A second push button lets a test take the focus off the button under test.
        other = new QPushButton("other", &window);
        other->setGeometry(100, 50, 60, 24);
        button = new CHoverButton(&window);
        button->setObjectName("1035");
        button->setGeometry(10, 10, 40, 20);
        button->SetActiveBgColor(QColor::fromRgb(kActiveFace), false);
        button->SetActiveFgColor(Qt::red, false);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
    }
    // The active window is application-wide, so it is cleared after each test.
    void TearDown() override { QApplication::setActiveWindow(nullptr); }

    // Converting to RGB32 makes every pixel compare as opaque 0xFFrrggbb.
    QImage Grab() { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Sends the move event straight to the button, in button coordinates; buttons says which mouse
    // buttons are held.
    void MoveMouse(QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }

    QWidget window;
    QPushButton* other = nullptr;
    CHoverButton* button = nullptr;
};

struct PixelCase
{
    const char* look;
    bool flat;
    bool hover;
    bool pressed;
    bool focus;
    std::vector<std::pair<QPoint, QRgb>> pixels;
};

TEST_F(HoverButtonTest, EachLookPaintsItsEdgesAndBackground)
{
    // The button is 40 by 20, so 39,19 is its bottom-right pixel; the flat looks draw a one-pixel
    // edge, and the 3-D look puts light and midlight on the top and left and shadow and dark on
    // the bottom and right.
    const PixelCase cases[] = {
        {"flat, mouse away: no edge", true, false, false, false,
         {{{0, 0}, kFace}, {{0, 10}, kFace}, {{39, 19}, kFace}, {{20, 10}, kFace}}},
        {"flat, hovering: raised one pixel in the active colours", true, true, false, false,
         {{{0, 10}, kLight}, {{20, 0}, kLight}, {{39, 10}, kDark}, {{20, 19}, kDark},
          {{1, 1}, kActiveFace}, {{20, 10}, kActiveFace}}},
        {"flat, pressed: sunken", true, true, true, false,
         {{{0, 10}, kDark}, {{20, 0}, kDark}, {{39, 10}, kLight}, {{20, 19}, kLight},
          {{20, 10}, kActiveFace}}},
        {"3-D: raised two pixels deep", false, false, false, false,
         {{{0, 10}, kLight}, {{20, 0}, kLight}, {{1, 10}, kMidlight}, {{20, 1}, kMidlight},
          {{0, 19}, kShadow}, {{39, 0}, kShadow}, {{20, 18}, kDark}, {{38, 10}, kDark},
          {{20, 10}, kFace}, {{4, 4}, kFace}}},
        {"3-D, pressed: a shadow frame", false, false, true, false,
         {{{0, 0}, kDark}, {{39, 19}, kDark}, {{20, 0}, kDark}, {{1, 1}, kActiveFace}}},
        {"3-D with the focus: black frame and focus dots 4 pixels in", false, false, false, true,
         {{{0, 0}, kBlack}, {{39, 19}, kBlack}, {{1, 10}, kLight}, {{2, 10}, kMidlight},
          {{4, 4}, kInverted}, {{5, 4}, kFace}, {{6, 4}, kInverted}, {{4, 6}, kInverted},
          {{35, 15}, kInverted}, {{3, 3}, kFace}}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.look);
        // Each case first goes flat and moves the mouse far outside, which clears any hover left
        // over from the previous case before this case's look is set.
        button->SetFlat(true);
        MoveMouse({500, 500});
        button->SetFlat(c.flat);
        button->setDown(c.pressed);
        if (c.focus)
            button->setFocus();
        else
            other->setFocus();
        if (c.hover)
            MoveMouse({5, 5});
        // Only the flat look hovers, so hovering is expected just when both hover and flat are
        // set.
        EXPECT_EQ(button->IsHovering(), c.hover && c.flat);
        const QImage image = Grab();
        for (const auto& [at, rgb] : c.pixels)
            EXPECT_EQ(image.pixel(at), rgb) << "at " << at.x() << "," << at.y();
        button->setDown(false);
    }
}

TEST_F(HoverButtonTest, DefaultButtonWithoutFocusHasTheBlackFrameOnly)
{
    auto* item = new QPushButton("Run", &window);
    item->setObjectName("1");
    item->setDefault(true);
    item->setGeometry(10, 40, 40, 20);
    // TakeOver puts a CHoverButton in the push button's place under the same object name, keeping
    // its text and default status with autoDefault off.
    CHoverButton* taken = CHoverButton::TakeOver(item);
    ASSERT_EQ(window.findChild<CHoverButton*>("1"), taken);
    EXPECT_TRUE(taken->IsDefaultButton());
    EXPECT_FALSE(taken->autoDefault());
    EXPECT_EQ(taken->text(), "Run");
    taken->SetFlat(false);
    other->setFocus();
    const QImage image = taken->grab().toImage();
    // Without the focus, the default button has the black frame at 0,0 but face colour at 4,4,
    // where focus dots would be.
    EXPECT_EQ(image.pixel(0, 0), kBlack);
    EXPECT_EQ(image.pixel(4, 4), kFace);
}

TEST_F(HoverButtonTest, TakeOverKeepsTheLayoutSlot)
{
    QWidget dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* item = new QPushButton("Exit", &dialog);
    item->setObjectName("2");
    layout->addWidget(item);
    CHoverButton* taken = CHoverButton::TakeOver(item);
    // The replacement takes the original's index 0 in its layout.
    EXPECT_EQ(layout->indexOf(taken), 0);
    EXPECT_EQ(taken->objectName(), "2");
}

TEST_F(HoverButtonTest, HoverNeedsAnActiveWindowAndEndsOnLeavingOrLosingFocus)
{
    QApplication::setActiveWindow(nullptr);
    MoveMouse({5, 5});
    EXPECT_FALSE(button->IsHovering());

    QApplication::setActiveWindow(&window);
    MoveMouse({5, 5});
    EXPECT_TRUE(button->IsHovering());
    // Leaving the button while a mouse button is held ends the hover.
    MoveMouse({60, 5}, Qt::LeftButton);  // dragged out with the button held
    EXPECT_FALSE(button->IsHovering());

    MoveMouse({5, 5});
    button->setFocus();
    // Moving the focus from the button to another widget also ends the hover.
    other->setFocus();
    EXPECT_FALSE(button->IsHovering());

    button->SetFlat(false);
    MoveMouse({5, 5});
    EXPECT_FALSE(button->IsHovering());  // the 3-D look never hovers
}

TEST_F(HoverButtonTest, CaptionTakesTheActiveTextColourWhileHovering)
{
    button->setText("Get");
    auto redPixels = [&] {
        const QImage image = Grab();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).red() > 200 &&
                         QColor(image.pixel(x, y)).green() < 60;
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    MoveMouse({5, 5});
    EXPECT_GT(redPixels(), 5);
}

TEST_F(HoverButtonTest, IconWithoutCaptionIsCentredAndShiftsWhenPressed)
{
    QPixmap icon(8, 8);
    icon.fill(Qt::green);
    button->SetIcon(icon);
    const QRgb green = QColor(Qt::green).rgb();

    QImage image = Grab();
    // An 8x8 icon in the 40x20 button starts at (40 - 8) / 2 = 16 and (20 - 8) / 2 = 6, so it
    // covers 16..23 by 6..13.
    EXPECT_EQ(image.pixel(16, 6), green);
    EXPECT_EQ(image.pixel(23, 13), green);
    EXPECT_EQ(image.pixel(15, 6), kFace);
    EXPECT_EQ(image.pixel(24, 13), kFace);

    button->setDown(true);
    image = Grab();
    // Pressing shifts the icon one pixel right and down, so 16,6 shows the active face and 24,14
    // the icon.
    EXPECT_EQ(image.pixel(16, 6), kActiveFace);
    EXPECT_EQ(image.pixel(24, 14), green);
    button->setDown(false);

    button->setEnabled(false);  // the disabled look has no colour of the icon
    image = Grab();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixel(x, y), green);
}

TEST_F(HoverButtonTest, DoubleClickPressesTwice)
{
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Press, release, double-click and release: the double-click event counts as a second press,
    // so clicked fires twice.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(HoverButtonTest, CursorAndTooltip)
{
    // Id 134 loads a bitmap cursor with hot spot 6,0; an unknown id fails; -1 removes the button's
    // own cursor, so WA_SetCursor is clear.
    EXPECT_TRUE(button->SetHoverCursor(134));
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button->cursor().hotSpot(), QPoint(6, 0));
    EXPECT_FALSE(button->SetHoverCursor(999));
    EXPECT_TRUE(button->SetHoverCursor(-1));
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));

    button->SetTooltipText("Get Data", false);
    EXPECT_EQ(button->toolTip(), "Get Data");
    // An empty text with true leaves the earlier tooltip in place.
    button->SetTooltipText(QString(), true);
    EXPECT_EQ(button->toolTip(), "Get Data");
}

}  // namespace

namespace {

// Painting goes to a buffer for the 20x10 clip at 10,5, in the target's coordinates; the clip is
// copied to the target only when the object is destroyed, so the blue fill outside the clip and
// everything outside 10..29 by 5..14 stay white.
TEST(OffscreenDC, DrawsInTargetCoordinatesAndCopiesTheClipAtTheEnd)
{
    QImage target(50, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        COffscreenDC offscreen(&painter, QRect(10, 5, 20, 10));
        ASSERT_TRUE(offscreen.isOffscreen());
        offscreen.dc()->fillRect(QRect(12, 6, 3, 3), Qt::red);
        offscreen.dc()->fillRect(QRect(0, 0, 50, 3), Qt::blue);  // outside the clip
        EXPECT_EQ(target.pixel(12, 6), 0xFFFFFFFFu);              // nothing shown yet
    }
    painter.end();
    EXPECT_EQ(target.pixel(12, 6), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(10, 5), 0xFF000000u);  // the bitmap starts black
    EXPECT_EQ(target.pixel(9, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(30, 15), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(0, 0), 0xFFFFFFFFu);
}

}  // namespace
