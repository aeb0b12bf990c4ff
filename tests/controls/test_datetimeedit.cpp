// The date-time edit's three layouts, its reading back and checking, and its
// data exchange.
#include "controls/DataExchange.h"
#include "controls/DateTimeEdit.h"
#include "support/FakeUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Moment
{
    int year, month, day, hour, minute, second;
    bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Moment& m)
{
    return out << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute
               << ":" << m.second;
}

// Starting every field at -1 makes a field that GetDateTime leaves unset read as -1 and fail the
// comparison; other starting values show which fields the edit keeps.
Moment Read(const CDateTimeEdit& edit, Moment m = {-1, -1, -1, -1, -1, -1})
{
    edit.GetDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
    return m;
}

void Show(CDateTimeEdit& edit, const Moment& m)
{
    edit.SetDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

TEST(DateTimeEdit, EachLayoutShowsAndReadsBackTheMoment)
{
    struct Case
    {
        int layout;
        Moment moment;
        const char* text;
        const char* mask;
    };
    // Layout 1 writes the day of the year: 1 March is day 61 in leap 2004 (31 + 29 + 1) but day 60
    // in 2005, and 2000 is leap, so 31 December is day 366.
    const Case cases[] = {
        {0, {2004, 12, 31, 23, 59, 59}, "12.31.2004 23:59:59", "00.00.0000 00:00:00"},
        {1, {2004, 3, 1, 0, 0, 0}, "2004.061 00:00:00", "0000.000 00:00:00"},
        {1, {2005, 3, 1, 0, 0, 0}, "2005.060 00:00:00", "0000.000 00:00:00"},
        {1, {2004, 2, 29, 7, 8, 9}, "2004.060 07:08:09", "0000.000 00:00:00"},
        {1, {2000, 12, 31, 1, 2, 3}, "2000.366 01:02:03", "0000.000 00:00:00"},
        {2, {2004, 1, 2, 3, 4, 5}, "03:04:05 02/01/2004", "00:00:00 00/00/0000"},
    };
    CDateTimeEdit edit;
    for (const Case& c : cases) {
        edit.SetFormat(c.layout);
        Show(edit, c.moment);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.Mask(), c.mask);
        EXPECT_EQ(Read(edit), c.moment) << c.text;
        EXPECT_TRUE(edit.IsValidDateTime()) << c.text;
    }
}

// SetFormat switches the blank pattern to layout 2 at once, but the text keeps the old layout's
// string until SetDateTime rewrites it.
TEST(DateTimeEdit, SetFormatKeepsTheTextUntilTheNextSetDateTime)
{
    CDateTimeEdit edit;
    Show(edit, {2004, 12, 31, 23, 59, 59});
    edit.SetFormat(2);
    EXPECT_EQ(edit.text(), "12.31.2004 23:59:59");
    EXPECT_EQ(edit.Literal(), "__:__:__ __/__/____");
}

TEST(DateTimeEdit, ValidityFollowsTheCalendarAndTheClock)
{
    struct Case
    {
        int layout;
        const char* text;
        bool valid;
    };
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 does; hour 24,
    // minute 60 and second 60 are out of range; in layout 1, day 366 passes only in a leap year.
    const Case cases[] = {
        {0, "02.29.2004 00:00:00", true},  {0, "02.29.2000 00:00:00", true},
        {0, "02.29.2005 00:00:00", false}, {0, "02.29.1900 00:00:00", false},
        {0, "00.10.2004 00:00:00", false}, {0, "13.10.2004 00:00:00", false},
        {0, "04.00.2004 00:00:00", false}, {0, "04.31.2004 00:00:00", false},
        {0, "12.31.2004 24:00:00", false}, {0, "12.31.2004 23:60:00", false},
        {0, "12.31.2004 23:59:60", false}, {0, "12.31.2004 23:59:59", true},
        {0, "01.01.0000 00:00:00", true},  // the year is not checked
        {1, "2004.060 00:00:00", true},    {1, "2004.366 00:00:00", true},
        {1, "2005.366 00:00:00", false},   {1, "2004.367 00:00:00", false},
        {1, "2004.000 00:00:00", false},   {2, "23:59:59 29/02/2004", true},
        {2, "23:59:59 29/02/2005", false}, {2, "23:59:59 31/13/2004", false},
        {0, "", false},                    {0, "garbage", false},
    };
    CDateTimeEdit edit;
    for (const Case& c : cases) {
        edit.SetFormat(c.layout);
        edit.SetShadowText(c.text);
        EXPECT_EQ(edit.IsValidDateTime(), c.valid) << c.text;
    }
}

TEST(DateTimeEdit, DayOfYearReadsBackAsMonthAndDay)
{
    CDateTimeEdit edit;
    edit.SetFormat(1);
    edit.SetShadowText("2004.060 00:00:00");
    EXPECT_EQ(Read(edit), (Moment{2004, 2, 29, 0, 0, 0}));
    edit.SetShadowText("2005.060 00:00:00");
    EXPECT_EQ(Read(edit), (Moment{2005, 3, 1, 0, 0, 0}));
    // Past the year's end the walk stops in December.
    edit.SetShadowText("2005.366 00:00:00");
    // 2005 has 365 days: January to November take 334, so day 366 leaves 32 in December instead of
    // rolling into the next year.
    EXPECT_EQ(Read(edit), (Moment{2005, 12, 32, 0, 0, 0}));
}

TEST(DateTimeEdit, FieldsTheTextDoesNotYieldKeepTheCallersValues)
{
    CDateTimeEdit edit;
    edit.SetShadowText("12.31");
    // The text ends after the day, so only month 12 and day 31 are read; the year and the time
    // keep the caller's values.
    EXPECT_EQ(Read(edit, {1, 2, 3, 4, 5, 6}), (Moment{1, 12, 31, 4, 5, 6}));
    edit.SetFormat(1);
    edit.SetShadowText("2004");
    // In layout 1, "2004" yields only the year; with no day of the year, the month and day stay at
    // 2 and 3.
    EXPECT_EQ(Read(edit, {1, 2, 3, 4, 5, 6}), (Moment{2004, 2, 3, 4, 5, 6}));
}

// Two edits with the object names 1009 and 1010 share one dialog with a plain line edit that holds
// the focus, so a test can see a failed exchange move the focus onto the bad edit.
class DateTimeExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.resize(300, 100);
        begin = new CDateTimeEdit(&dialog);
        begin->setObjectName("1009");
        end = new CDateTimeEdit(&dialog);
        end->setObjectName("1010");
        end->move(0, 40);
        other = new QLineEdit(&dialog);
        other->move(0, 70);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        other->setFocus();
        Show(*begin, {2004, 12, 31, 23, 59, 59});
        Show(*end, {2005, 1, 1, 0, 0, 0});
    }

    bool Exchange(bool save)
    {
        // begin is read and checked before end, so a bad begin decides which edit is reported.
        return UpdateData(&dialog, save, [&](CDataExchange* pDX) {
            DDX_DateTimeEdit(pDX, begin);
            DDX_DateTimeEdit(pDX, end);
        });
    }

    FakeUiServices ui;
    QDialog dialog;
    CDateTimeEdit* begin = nullptr;
    CDateTimeEdit* end = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DateTimeExchangeTest, ValidTimesPassSilently)
{
    EXPECT_TRUE(Exchange(true));
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(DateTimeExchangeTest, InvalidTimeShowsTheErrorBoxFocusesTheEditAndStops)
{
    begin->setCursorPosition(0);
    // Typing over the first two characters of "12.31.2004 23:59:59" makes the month 13; end is set
    // to 30 February too, so a second box would show if the exchange went on past begin.
    QTest::keyClicks(begin, "13");  // month 13
    Show(*end, {2005, 2, 30, 0, 0, 0});
    EXPECT_FALSE(Exchange(true));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);  // the rest of the exchange is abandoned
    const auto& box = ui.messageBoxes[0];
    EXPECT_EQ(box.text, QString::fromUtf8("Введено ошибочное время"));
    EXPECT_EQ(box.caption, QString::fromUtf8("Ошибка"));
    EXPECT_EQ(box.flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(box.parent, begin);
    EXPECT_TRUE(begin->hasFocus());
    EXPECT_EQ(begin->text(), "13.31.2004 23:59:59");  // left as typed
}

TEST_F(DateTimeExchangeTest, LoadingChecksNothing)
{
    // Month 13 goes in without a box, because loading only shows values.
    Show(*begin, {2004, 13, 1, 0, 0, 0});
    EXPECT_TRUE(Exchange(false));
    EXPECT_TRUE(ui.messageBoxes.empty());
}

}  // namespace
