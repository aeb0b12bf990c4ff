// The tap's small dialogs and the wildcard matcher, on the offscreen platform.
#include "tap/OptionsDlg.h"
#include "tap/QuellorTraits.h"
#include "tap/ResultsDlg.h"
#include "tap/SelectChannelsDlg.h"
#include "tap/engine/MatchWildcard.h"

#include "tap_files.h"
#include "support/FakeUiServices.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>

TEST(MatchWildcard, FollowsTheMaskCharacterByCharacter)
{
    // Each case pairs a mask and a text with whether MatchWildcard should accept the text.
    struct Case {
        const char* mask;
        const char* text;
        bool match;
    };
    // '?' takes exactly one character and '*' any run, including none. Brackets are plain
    // characters, so "[a-z]" matches only its own text. An empty mask matches only an empty text.
    const Case cases[] = {
        {"bh?", "bhz", true},   {"bh?", "bhn", true},     {"bh?", "bh", false},  {"bh?", "bhzz", false},
        {"b*z", "bhz", true},   {"b*z", "bz", true},      {"b*z", "bhzz", false}, // the star stops at the first z
        {"*", "", true},        {"*", "anything", true},  {"", "", true},        {"", "x", false},
        {"[a-z]", "[a-z]", true}, {"[a-z]", "b", false},  {"**?", "x", true},    {"*?z", "bz", true}, {"*?z", "bhz", false}, // "*?" lets "?" take over
        {"b*", "", false},      {"?", "", false},
        // Channel codes come in upper case while the mask edit gives lower case.
        {"bh?", "BHZ", true},   {"B*E", "bhe", true},     {"h?z", "BHZ", false},
    };
    // Matching ignores case both ways: a lower-case mask matches upper-case text, and the reverse.
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.mask, c.text), c.match) << c.mask << " / " << c.text;
}

class OptionsDialog : public ::testing::Test {
protected:
    // The file uses CRLF line ends. settings.port holds the same port, so the dialog starts with
    // file and memory agreeing.
    void SetUp() override
    {
        writeFileContents(ini, "[-CONFIG-]\r\nPORT=39136\r\nOUTPUTBYTEORDER=0\r\nTIMEFORMAT=0\r\n");
        settings.port = 39136;
    }
    // The edit named "1013" holds the port; the next test shows it filled from settings.port.
    QLineEdit* Port(COptionsDlg& dlg) { return dlg.findChild<QLineEdit*>("1013"); }

    ScratchFolder dir{"taptest"};
    std::string ini = dir.file("Quellor.ini");
    TapSettings settings{kQuellorTraits};
    FakeUiServices ui;
};

TEST_F(OptionsDialog, PortOutsideItsRangeIsRefusedAndNothingIsSaved)
{
    struct Case {
        const char* port;
        const char* message;
    };
    const Case cases[] = {
        {"8999", "Please enter an integer between 9000 and 65535."},
        {"65536", "Please enter an integer between 9000 and 65535."},
        {"", "Please enter an integer."},
    };
    // Kept to show after the loop that no refused attempt touched the file.
    const std::string before = fileContents(ini);
    for (const Case& c : cases) {
        ui.messageBoxes.clear();
        COptionsDlg dlg(kQuellorTraits, settings, ini);
        dlg.show();
        Port(dlg)->setText(c.port);
        // Button "1" accepts. On a bad port it shows one message, keeps the dialog open and gives
        // the focus back to the port edit.
        dlg.findChild<QPushButton*>("1")->click();
        ASSERT_EQ(ui.messageBoxes.size(), 1u) << c.port;
        EXPECT_EQ(ui.messageBoxes[0].text, c.message);
        EXPECT_TRUE(dlg.isVisible()) << c.port;
        EXPECT_EQ(dlg.focusWidget(), Port(dlg)) << c.port;
    }
    // The refused values never reached the settings either.
    EXPECT_EQ(settings.port, 39136);
    EXPECT_EQ(fileContents(ini), before);
}

TEST_F(OptionsDialog, OkAppliesAndSavesTheChoices)
{
    {
        COptionsDlg shown(kQuellorTraits, settings, ini);
        EXPECT_EQ(Port(shown)->text(), "39136");
        // With byte order and time format 0 in the file, these two radio buttons start checked.
        EXPECT_TRUE(shown.findChild<QRadioButton*>("1018")->isChecked());
        EXPECT_TRUE(shown.findChild<QRadioButton*>("1019")->isChecked());
    }
    // Both ends of the accepted range, 9000 and 65535. Each accept writes the settings and the
    // file, so the file ends with the second port.
    for (const char* port : {"9000", "65535"}) {
        COptionsDlg dlg(kQuellorTraits, settings, ini);
        Port(dlg)->setText(port);
        dlg.findChild<QRadioButton*>("1021")->setChecked(true);
        dlg.findChild<QRadioButton*>("1022")->setChecked(true);
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(settings.port, std::atoi(port));
    }
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(settings.outputByteOrder, 1);
    EXPECT_EQ(settings.timeFormat, 2);
    // Radio buttons "1021" and "1022" gave byte order 1 and time format 2, and the saved section
    // holds them with the last accepted port.
    EXPECT_EQ(ReadSettingsLines(ini), "[-CONFIG-]\nPORT=65535\nOUTPUTBYTEORDER=1\nTIMEFORMAT=2\n");
}

TEST_F(OptionsDialog, CancelChangesNothing)
{
    const std::string before = fileContents(ini);
    COptionsDlg dlg(kQuellorTraits, settings, ini);
    Port(dlg)->setText("12345");
    dlg.findChild<QRadioButton*>("1020")->setChecked(true);
    // Button "2" rejects, so the edited port and the "1020" choice are dropped.
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(settings.port, 39136);
    EXPECT_EQ(settings.timeFormat, 0);
    EXPECT_EQ(fileContents(ini), before);
}

TEST(SelectChannelsDialog, TypedMaskIsLowerCaseAndAtMostFourCharacters)
{
    CSelectChannelsDlg dlg;
    // SetMask before show fills the edit.
    dlg.SetMask("bh?");
    dlg.show();
    auto* edit = dlg.findChild<QLineEdit*>("1025");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "bh?");
    edit->clear();
    // Typed letters are lowered and the edit takes at most four characters, so the fifth, "E", is
    // dropped.
    QTest::keyClicks(edit, "HH*ZE");
    EXPECT_EQ(edit->text(), "hh*z");
    dlg.findChild<QPushButton*>("2")->click();
    // Cancel keeps the mask set before; only accepting takes the edit's text.
    EXPECT_EQ(dlg.Mask(), "bh?");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.Mask(), "hh*z");
}

namespace {

WfdiscRow Row(const char* sta, const char* chan, float rate, int nsamp, double time, double endtime)
{
    // Starting from WFDISC_NULL_ROW leaves every other column at its null value. strcpy needs sta
    // and chan to fit their fields.
    WfdiscRow row = WFDISC_NULL_ROW;
    std::strcpy(row.sta, sta);
    std::strcpy(row.chan, chan);
    row.samprate = rate;
    row.nsamp = nsamp;
    row.time = time;
    row.endtime = endtime;
    return row;
}

} // namespace

TEST(ResultsDialog, ListsEveryChannelAndNoDataWhereNothingArrived)
{
    CWriterArray writers;
    writers.push_back(std::make_unique<CWfdiscWriter>("."));
    // 600 samples at 40 per second span 599 / 40 = 14.975 seconds, hence the end time.
    writers.back()->row = Row("ABC", "BHZ00", 40, 600, 1104537600.0, 1104537614.975);
    writers.push_back(std::make_unique<CWfdiscWriter>("."));
    // No samples and null times: the list shows "no data" with empty time columns.
    writers.back()->row = Row("ABC", "BHN00", 40, 0, -9999999999.999, -9999999999.999);

    CResultsDlg dlg(writers, 1);
    dlg.show();
    auto* list = dlg.findChild<QTreeWidget*>("1027");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Results");
    EXPECT_EQ(list->headerItem()->text(3), "Tbeg.");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Collects the five column texts of one row.
    auto rowTexts = [list](int row) {
        QStringList texts;
        for (int c = 0; c < 5; ++c)
            texts << list->topLevelItem(row)->text(c);
        return texts;
    };
    EXPECT_EQ(rowTexts(0), QStringList({"ABC", "BHZ00", "40.000", "2005.001-00:00:00", "2005.001-00:00:14"}));
    EXPECT_EQ(rowTexts(1), QStringList({"ABC", "BHN00", "no data", "", ""}));
    // Five columns share the list's width as tenths, fifteenths and thirds.
    EXPECT_NEAR(list->columnWidth(3), list->viewport()->width() * 0.3, 1.0);
    EXPECT_EQ(dlg.findChild<QPushButton*>("1")->text(), "View Data");
    EXPECT_EQ(dlg.findChild<QPushButton*>("2")->text(), "Exit");
}
