// The link label, the About box and its entry, and the integer data exchange.
#include "controls/AboutDlg.h"
#include "controls/AboutEntry.h"
#include "controls/DataExchange.h"
#include "controls/LinkLabel.h"
#include "controls/Resources.h"
#include "support/FakeUiServices.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Before SetLink a left click opens nothing; after it a right click still opens nothing, and a
// left click opens the string resource whose id is the label's object name.
TEST(LinkLabel, OnlyALinkOpensTheStringNamedByItsId)
{
    FakeUiServices ui;
    SetStringResource(1038, "https://ovu.example/");
    CLinkLabel label("Ovu network");
    label.setObjectName("1038");
    label.resize(100, 20);

    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_TRUE(ui.links.empty());

    label.SetLink(true);
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(ui.links, std::vector<QString>{"https://ovu.example/"});

    // A label whose string is missing asks to open an empty text.
    label.setObjectName("4242");
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(ui.links.back(), "");
}

// The font carries family, pixel size, bold and italic, so a change that rebuilt the font from
// defaults would show; turning underline off must give back exactly the original font.
TEST(LinkLabel, UnderlineKeepsEveryOtherPropertyOfTheFont)
{
    CLinkLabel label("x", nullptr);
    QFont font("DejaVu Serif");
    font.setPixelSize(15);
    font.setBold(true);
    font.setItalic(true);
    label.setFont(font);
    label.SetFontUnderline(true);
    QFont expected = font;
    expected.setUnderline(true);
    EXPECT_EQ(label.font(), expected);
    label.SetFontUnderline(false);
    EXPECT_EQ(label.font(), font);
}

// linkId 1038 matches the string resource the tests set, so the link label takes 1038 as its
// object name and opens that string.
AboutInfo PellithAbout()
{
    AboutInfo info;
    info.caption = "About Pellith";
    info.versionLine = "Pellith Version 0.3.0";
    info.credits = {"Ovu station network"};
    info.linkText = "Ovu data centre";
    info.linkId = 1038;
    info.linkCursorId = 134;
    return info;
}

// Renders the widget to an image and scans it row by row, stopping at the first pixel the
// predicate accepts.
bool HasInkOf(QWidget* widget, const std::function<bool(const QColor&)>& matches)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(QColor(image.pixel(x, y))))
                return true;
    return false;
}

TEST(AboutDlg, ShowsTheProgramsTextsAndABlueUnderlinedLink)
{
    FakeUiServices ui;
    SetStringResource(1038, "https://ovu.example/");
    CAboutDlg about(PellithAbout());
    EXPECT_EQ(about.objectName(), "100");
    EXPECT_EQ(about.windowTitle(), "About Pellith");
    ASSERT_NE(about.findChild<QLabel*>("version"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("version")->text(), "Pellith Version 0.3.0");

    CLinkLabel* link = about.findChild<CLinkLabel*>("1038");
    ASSERT_EQ(link, about.LinkLabel());
    EXPECT_EQ(link->text(), "Ovu data centre");
    EXPECT_TRUE(link->IsLink());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::BitmapCursor);
    // Blue above 200 with red and green below 60 picks out a saturated blue that black text or a
    // grey background would not match.
    EXPECT_TRUE(HasInkOf(link, [](const QColor& c) {
        return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    }));

    about.show();
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(ui.links, std::vector<QString>{"https://ovu.example/"});

    // The OK button is found by the object name 1; clicking it must leave the dialog accepted.
    QPushButton* ok = about.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(AboutEntry, ContextMenuAndF1OpenTheAboutBox)
{
    QDialog dialog;
    dialog.resize(100, 100);
    int shown = 0;
    // Installing the entry turns on the actions context menu and adds the action, and F1 calls the
    // same callback, so the key and the action each add one.
    QAction* entry = InstallAboutEntry(&dialog, "&About Quellor...", [&] { ++shown; });
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(dialog.actions().contains(entry));
    EXPECT_EQ(entry->text(), "&About Quellor...");

    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(shown, 1);
    entry->trigger();
    EXPECT_EQ(shown, 2);

    QDialog bare;
    // With an empty entry text nothing is installed and nullptr comes back.
    EXPECT_EQ(InstallAboutEntry(&bare, QString(), [&] { ++shown; }), nullptr);
    EXPECT_TRUE(bare.actions().isEmpty());
}

TEST(ParseDialogInt, AcceptsBlanksAroundASignedIntegerAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks and tabs may surround the number and one sign may lead it; INT_MAX and INT_MIN are
    // the edges, one past INT_MAX fails, and decimals, hex, inner blanks and trailing letters fail
    // too.
    const Case cases[] = {
        {"12", true, 12},          {" -5\t", true, -5},        {"+7", true, 7},
        {"0", true, 0},            {"-0", true, 0},            {"2147483647", true, 2147483647},
        {"-2147483648", true, INT_MIN}, {"2147483648", false, 0}, {"12.5", false, 0},
        {"", false, 0},            {"  ", false, 0},           {"-", false, 0},
        {"1 2", false, 0},         {"abc", false, 0},          {"12a", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at 99 shows that a failed parse leaves the output untouched.
        int value = 99;
        EXPECT_EQ(ParseDialogInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
}

class IntegerExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display name becomes the caption of the validation boxes checked below.
        QApplication::setApplicationDisplayName("Pellith");
        port = new QLineEdit(&dialog);
        duration = new QLineEdit(&dialog);
        duration->move(0, 30);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }

    bool Exchange(bool save)
    {
        // The range check runs right after the port is read and before the duration, so a failing
        // port stops the exchange before the duration is read.
        return UpdateData(&dialog, save, [&](CDataExchange* pDX) {
            DDX_Text(pDX, port, portValue);
            DDV_MinMaxInt(pDX, portValue, 0, 32000);
            DDX_Text(pDX, duration, durationValue);
        });
    }

    FakeUiServices ui;
    QDialog dialog;
    QLineEdit* port = nullptr;
    QLineEdit* duration = nullptr;
    int portValue = 14002;
    int durationValue = 60;
};

TEST_F(IntegerExchangeTest, LoadingShowsAndSavingReadsTheNumbers)
{
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(port->text(), "14002");
    EXPECT_EQ(duration->text(), "60");
    port->setText(" 31000 ");
    duration->setText("-3");
    EXPECT_TRUE(Exchange(true));
    EXPECT_EQ(portValue, 31000);
    EXPECT_EQ(durationValue, -3);
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(IntegerExchangeTest, AFailedStepShowsItsMessageSelectsTheEditAndStops)
{
    struct Case
    {
        const char* port;
        const char* duration;
        const char* message;
        bool onPort;  // else on the duration
    };
    // A bad port is reported before a bad duration: "40000" with "12.5" gives the range message;
    // only when the port passes does the duration's "12.5" fail.
    const Case cases[] = {
        {"40000", "12.5", "Please enter an integer between 0 and 32000.", true},
        {"-1", "1", "Please enter an integer between 0 and 32000.", true},
        {"port", "1", "Please enter an integer.", true},
        {"100", "12.5", "Please enter an integer.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui.messageBoxes.clear();
        durationValue = 60;
        port->setText(c.port);
        duration->setText(c.duration);
        // The focus is moved away first, so hasFocus below shows that the failing step put it on
        // the edit.
        dialog.setFocus();
        EXPECT_FALSE(Exchange(true));
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, c.message);
        EXPECT_EQ(ui.messageBoxes[0].caption, "Pellith");
        EXPECT_EQ(ui.messageBoxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
        QLineEdit* focus = c.onPort ? port : duration;
        EXPECT_TRUE(focus->hasFocus());
        EXPECT_EQ(focus->selectedText(), focus->text());
        // durationValue stays 60 both when the exchange stopped before the duration and when the
        // duration itself failed to parse.
        EXPECT_EQ(durationValue, 60);
    }
}

}  // namespace

namespace {

TEST(Resources, AProgramsOwnPicturesComeBeforeTheControlsOnes)
{
    // Icon 137 comes from the program's resources, and 138 has none, so its pixmap is null.
    const QPixmap icon = LoadIconResource(137);
    EXPECT_EQ(icon.size(), QSize(8, 6));
    EXPECT_TRUE(LoadIconResource(138).isNull());

    QCursor cursor;
    ASSERT_TRUE(LoadCursorResource(135, &cursor));  // the program's own
    EXPECT_EQ(cursor.hotSpot(), QPoint(1, 2));
    ASSERT_TRUE(LoadCursorResource(136, &cursor));  // the controls' hand
    EXPECT_EQ(cursor.hotSpot(), QPoint(6, 0));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    // 137 has an icon but no cursor, so cursors and icons are looked up separately.
    EXPECT_FALSE(LoadCursorResource(137, &cursor));

    const QList<QPixmap> boxes = LoadCheckBoxImages();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].size(), QSize(16, 16));
    // The first image's corner reads 0, fully transparent.
    EXPECT_EQ(boxes[0].toImage().pixel(0, 0), 0u);  // red is see-through

    // An id with no string gives an empty text rather than a failure.
    EXPECT_EQ(LoadStringResource(31999), "");
}

}  // namespace
