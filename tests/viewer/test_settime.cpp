// The set-time dialog driven as a user would: the masked fields, switching layouts,
// typing, and what OK takes or refuses.
#include "viewer/MSMask.h"
#include "viewer/SetTimeDlg.h"

#include "support/FakeUiServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

constexpr double k20050301 = 1109635200.0;  // 2005-03-01 00:00:00 UTC

// Each character is sent as a KeyPress with key code 0 that carries it only as the event's text.
// No key release is sent.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class SetTimeDlgTest : public testing::Test
{
protected:
    // Opens the dialog as the frame does (modal run replaced by show()).
    void Open(double start, int duration, int layout = 1)
    {
        // A fresh dialog for each Open, built from the start time in seconds and the duration.
        dialog = std::make_unique<CSetTimeDlg>(start, duration);
        // The layout is set before showing. 1 is year-day and 0 is month-day, as the radio
        // buttons' texts show.
        dialog->SetLayout(layout);
        dialog->show();
    }
    template <class T>
    T* Child(const char* id) const
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void. A missing child is reported and a null pointer is returned.
        T* widget = dialog->findChild<T*>(QLatin1String(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    CMSMask* MonthDay() const { return Child<CMSMask>("1004"); }
    CMSMask* YearDay() const { return Child<CMSMask>("1009"); }
    QLineEdit* Duration() const { return Child<QLineEdit>("1005"); }
    void Ok() const { Child<QPushButton>("1")->click(); }

    FakeUiServices ui;
    std::unique_ptr<CSetTimeDlg> dialog;
};

TEST_F(SetTimeDlgTest, OpensInTheYearDayLayoutWithTheStartAndDuration)
{
    Open(k20050301, 60);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set start time & duration"));
    EXPECT_TRUE(YearDay()->isVisible());
    EXPECT_FALSE(MonthDay()->isVisible());
    // Day 060 of 2005 is 31 January days plus 28 February days plus 1, i.e. 1 March, the start
    // passed in.
    EXPECT_EQ(YearDay()->GetText(), QStringLiteral("2005.060-00:00:00"));
    EXPECT_EQ(Duration()->text(), QStringLiteral("60"));
    EXPECT_TRUE(Child<QRadioButton>("1007")->isChecked());
    EXPECT_EQ(Child<QRadioButton>("1006")->text(), QStringLiteral("MM.DD.YYYY hour:min:sec"));
    EXPECT_EQ(Child<QRadioButton>("1007")->text(), QStringLiteral("YYYY.DDD hour:min:sec"));
}

TEST_F(SetTimeDlgTest, SwitchingLayoutsConvertsTheTypedTimeAndKeepsTheTypedDuration)
{
    Open(k20050301, 60, 0);
    EXPECT_EQ(MonthDay()->GetText(), QStringLiteral("03.01.2005 00:00:00"));
    Duration()->setText(QStringLiteral("90"));
    // Clicking the year-day button rereads the typed month-day text and writes it in the other
    // layout. The duration field is left as typed.
    Child<QRadioButton>("1007")->click();
    EXPECT_EQ(dialog->Layout(), 1);
    EXPECT_TRUE(YearDay()->isVisible());
    EXPECT_FALSE(MonthDay()->isVisible());
    EXPECT_EQ(YearDay()->GetText(), QStringLiteral("2005.060-00:00:00"));
    Child<QRadioButton>("1006")->click();
    EXPECT_EQ(MonthDay()->GetText(), QStringLiteral("03.01.2005 00:00:00"));
    EXPECT_EQ(Duration()->text(), QStringLiteral("90"));
}

TEST_F(SetTimeDlgTest, AnUnfilledPositionCountsAsZeroWhenTheLayoutIsSwitched)
{
    Open(k20050301, 60, 0);
    // SetText keeps the prompt character. On switching, "1_" is read as month 10, and 1 October
    // 2005 is day 31+28+31+30+31+30+31+31+30+1 = 274.
    MonthDay()->SetText(QStringLiteral("1_.01.2005 00:00:00"));
    EXPECT_EQ(MonthDay()->GetText(), QStringLiteral("1_.01.2005 00:00:00"));
    Child<QRadioButton>("1007")->click();
    EXPECT_EQ(YearDay()->GetText(), QStringLiteral("2005.274-00:00:00"));  // 1 October
}

TEST_F(SetTimeDlgTest, TypingOverwritesDigitsAndStepsOverTheLiterals)
{
    Open(k20050301, 60);
    YearDay()->setCursorPosition(0);
    // Typing starts on the first digit. "2006" fills the year, the non-digit leaves the literal
    // dot in place, and "123" lands in the day field.
    Type(YearDay(), QStringLiteral("2006x123"));
    EXPECT_EQ(YearDay()->GetText(), QStringLiteral("2006.123-00:00:00"));
    Ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Day 123 is 122 days after 1 January 2006, whose time is 1136073600 as the time-text tests
    // show.
    EXPECT_DOUBLE_EQ(dialog->Start(), 1136073600.0 + 122 * 86400.0);
    EXPECT_DOUBLE_EQ(dialog->Duration(), 60.0);
}

TEST_F(SetTimeDlgTest, WithoutATableTheFieldsShowOnlyTheMask)
{
    // A start of -1 formats as empty text, so each field shows nothing but its prompt characters.
    Open(-1, 0);
    EXPECT_EQ(YearDay()->GetText(), QStringLiteral("____.___-__:__:__"));
    Child<QRadioButton>("1006")->click();
    EXPECT_EQ(MonthDay()->GetText(), QStringLiteral("__.__.____ __:__:__"));
}

struct OkCase {
    const char* start;  // typed into the year-day field
    const char* duration;
    const char* message;  // nullptr: accepted
    // Read only for accepted cases; refused cases carry 0.
    double expectedStart;
};

// gtest prints each parameter through this overload, so a failure names the typed start and
// duration.
void PrintTo(const OkCase& c, std::ostream* os)
{
    *os << c.start << " for " << c.duration << " s";
}

class SetTimeOkTest : public SetTimeDlgTest, public testing::WithParamInterface<OkCase> {};

TEST_P(SetTimeOkTest, OkTakesAReadableStartAndADurationAbove0)
{
    const OkCase& c = GetParam();
    Open(k20050301, 60);
    YearDay()->SetText(QLatin1String(c.start));
    Duration()->setText(QLatin1String(c.duration));
    Ok();
    if (!c.message) {
        EXPECT_TRUE(ui.messageBoxes.empty());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(dialog->Start(), c.expectedStart);
        EXPECT_DOUBLE_EQ(dialog->Duration(), QString::fromLatin1(c.duration).toDouble());
        return;
    }
    // A refused OK shows exactly one message box and leaves the dialog visible and not accepted.
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, QLatin1String(c.message));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

// 01:02:03 adds 3723 seconds to 1 March, and "1_" is read as hour 1, adding 3600. Day 400 does not
// exist in 2005. The duration must be a whole number above 0.
INSTANTIATE_TEST_SUITE_P(Cases, SetTimeOkTest,
    testing::Values(OkCase{"2005.060-01:02:03", "3600", nullptr, k20050301 + 3723},
                    // The prompt characters reach the parser as separators.
                    OkCase{"2005.060-1_:00:00", "10", nullptr, k20050301 + 3600},
                    OkCase{"2005.400-00:00:00", "60", "Please enter a valid start time.", 0},
                    OkCase{"____.___-__:__:__", "60", "Please enter a valid start time.", 0},
                    OkCase{"2005.060-00:00:00", "12.5", "Please enter an integer.", 0},
                    OkCase{"2005.060-00:00:00", "", "Please enter an integer.", 0},
                    OkCase{"2005.060-00:00:00", "0", "Please enter a duration above 0 seconds.", 0},
                    OkCase{"2005.060-00:00:00", "-5", "Please enter a duration above 0 seconds.", 0}));

// Cancel rejects and shows no message box.
TEST_F(SetTimeDlgTest, CancelLeavesTheCallersValues)
{
    Open(k20050301, 60);
    YearDay()->SetText(QStringLiteral("2006.001-00:00:00"));
    Child<QPushButton>("2")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST(MSMaskTest, SetTextFitsAnyTextToTheMask)
{
    CMSMask field;
    field.SetMask(QStringLiteral("##.##.#### ##:##:##"));
    // Right after SetMask every '#' shows the prompt '_', and literals show as written.
    EXPECT_EQ(field.GetText(), QStringLiteral("__.__.____ __:__:__"));
    // Each input character takes the next mask position. Digits fill '#', a short text leaves
    // prompts, non-digits are dropped, and a character that falls on a literal is used up there.
    const std::pair<const char*, const char*> cases[] = {
        {"05.25.2005 12:34:56", "05.25.2005 12:34:56"},
        {"", "__.__.____ __:__:__"},
        {"1", "1_.__.____ __:__:__"},
        {"ab/cd/efgh", "__.__.____ __:__:__"},
        {"0525200512345699999", "05.52.0512 45:99:99"},  // literal positions keep their literal
    };
    // In the last case the '2' after "05" falls on the first dot, so the month shows "52". Values
    // are not range-checked, as the 99 minutes show.
    for (const auto& [text, shown] : cases) {
        field.SetText(QLatin1String(text));
        EXPECT_EQ(field.GetText(), QLatin1String(shown)) << text;
    }
}

} // namespace
