// The channel selection dialog driven as a user would, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "controls/ReportList.h"
#include "tests/viewer/row_fixtures.h"
#include "viewer/ChannelSelectDlg.h"

namespace {

class ChannelDialog : public ::testing::Test {
protected:
    // Rows go into the catalogue before the dialog is shown, and the two lists are then found by
    // their object names.
    void Load(std::initializer_list<WfdiscRow> rows)
    {
        for (const WfdiscRow& r : rows)
            dlg.Catalog().AddRow(r);
        dlg.show();
        stations = dlg.findChild<CReportList*>("1000");
        channels = dlg.findChild<CReportList*>("1001");
        ASSERT_TRUE(stations && channels);
    }

    // Sends a press and release at horizontal position x on the row's centre line; a small x lands
    // on the 16-pixel check icon and a larger one on the name.
    static void Click(QTreeWidget* list, int row, int x)
    {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        const QPoint at(x, r.center().y());
        QWidget* vp = list->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    }
    void ClickButton(const char* id) { dlg.findChild<QPushButton*>(id)->click(); }

    // Channel rows as "name rate state".
    QStringList ChannelRows() const
    {
        QStringList out;
        for (int i = 0; i < channels->ItemCount(); ++i)
            out << channels->ItemText(i, 0) + " " + channels->ItemText(i, 1) + " " +
                       QString::number(channels->ItemStateImage(i));
        return out;
    }
    QStringList StationRows() const
    {
        QStringList out;
        for (int i = 0; i < stations->ItemCount(); ++i)
            out << stations->ItemText(i, 0);
        return out;
    }

    CChannelSelectDlg dlg;
    CReportList* stations = nullptr;
    CReportList* channels = nullptr;
};

} // namespace

TEST_F(ChannelDialog, ShowsTheCatalogue)
{
    Load({StationRow("ABC", "BHZ", 20), StationRow("ABC", "BHN", 0), StationRow("XYZ", "LHZ", 1.5f)});
    EXPECT_EQ(dlg.windowTitle(), "Select channels for visualization");
    EXPECT_EQ(dlg.objectName(), "130");
    for (const auto& [id, text] : {std::pair{"1", "OK"}, {"2", "Cancel"}, {"1003", "Select All"},
                                   {"1004", "Unselect All"}}) {
        auto* button = dlg.findChild<QPushButton*>(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), text);
    }
    EXPECT_EQ(stations->headerItem()->text(0), "Station");
    EXPECT_EQ(channels->headerItem()->text(0), "Channels");
    EXPECT_EQ(channels->headerItem()->text(1), "Samp./sec.");
    // The channel name column takes half the list's visible width.
    EXPECT_EQ(channels->columnWidth(0), channels->viewport()->width() / 2);

    EXPECT_EQ(StationRows(), (QStringList{"ABC", "XYZ"}));
    EXPECT_EQ(stations->currentIndex().row(), 0);
    EXPECT_EQ(dlg.CurrentStation(), "ABC");
    // Rates show three decimals and every channel starts selected; only the channel list has room
    // for state icons.
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 2", "BHN 0.000 2"}));
    EXPECT_EQ(channels->StateImageWidth(), 16);
    EXPECT_EQ(stations->StateImageWidth(), 0);

    // Choosing another station refills the channel list with that station's channels.
    Click(stations, 1, 20);
    EXPECT_EQ(dlg.CurrentStation(), "XYZ");
    EXPECT_EQ(ChannelRows(), (QStringList{"LHZ 1.500 2"}));
}

TEST_F(ChannelDialog, TheCheckIconTogglesTheMarkAndTheNameDoesNot)
{
    Load({StationRow("ABC", "BHZ", 20), StationRow("ABC", "BHN", 20)});
    // x = 60 lands on the name, which leaves the mark alone; x = 5 lands on the icon and toggles
    // it.
    Click(channels, 1, 60);
    EXPECT_EQ(dlg.Catalog().Channel(0, 1).selected, 1) << "a click on the name";

    Click(channels, 1, 5);
    EXPECT_EQ(dlg.Catalog().Channel(0, 1).selected, 0);
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 2", "BHN 20.000 1"}));
    Click(channels, 1, 5);
    EXPECT_EQ(dlg.Catalog().Channel(0, 1).selected, 1);
    EXPECT_EQ(channels->ItemStateImage(1), 2);
}

TEST_F(ChannelDialog, SelectAllReachesStationsNotShown)
{
    Load({StationRow("ABC", "BHZ", 20), StationRow("XYZ", "BHZ", 20), StationRow("XYZ", "BHN", 20)});
    // Unselect All and Select All change the channels of every station, not only the one shown, as
    // the switch to XYZ afterwards shows.
    ClickButton("1004");
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 1"}));
    Click(stations, 1, 20);
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 1", "BHN 20.000 1"}));

    Click(stations, 0, 20);
    ClickButton("1003");
    Click(stations, 1, 20);
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 2", "BHN 20.000 2"}));
    EXPECT_EQ(dlg.Catalog().Channel(1, 1).selected, 1);
}

TEST_F(ChannelDialog, StationsDifferingInCaseShareTheFirstOnesChannels)
{
    Load({StationRow("ABC", "BHZ", 20), StationRow("abc", "LHZ", 1)});
    EXPECT_EQ(StationRows(), (QStringList{"ABC", "abc"}));
    // Stations differing only in case are listed apart, but choosing the second shows and toggles
    // the first one's channels.
    Click(stations, 1, 20);
    EXPECT_EQ(ChannelRows(), (QStringList{"BHZ 20.000 2"}));
    Click(channels, 0, 5);
    EXPECT_EQ(dlg.Catalog().Channel(0, 0).selected, 0);
    EXPECT_EQ(dlg.Catalog().Channel(1, 0).selected, 1);

    dlg.SetChannelSelected("abc", "lhz", false);
    EXPECT_EQ(dlg.Catalog().Channel(1, 0).selected, 1) << "only the first matching station is searched";
}

TEST_F(ChannelDialog, OkAndCancelEndTheModalRun)
{
    // An empty catalogue gives empty lists, and Select All on it changes nothing.
    Load({});
    EXPECT_EQ(stations->ItemCount(), 0);
    EXPECT_EQ(channels->ItemCount(), 0);
    ClickButton("1003");
    EXPECT_EQ(channels->ItemCount(), 0);

    for (const auto& [id, result] : {std::pair{"1", int(QDialog::Accepted)}, {"2", int(QDialog::Rejected)}}) {
        CChannelSelectDlg modal;
        modal.Catalog().AddRow(StationRow("ABC", "BHZ", 20));
        // id is captured by copy because a structured binding cannot itself be captured; the click
        // runs once exec has started its loop.
        QTimer::singleShot(0, &modal, [&modal, id = id] { modal.findChild<QPushButton*>(id)->click(); });
        EXPECT_EQ(modal.exec(), result) << id;
        // Closing by either button leaves the catalogue as it was.
        EXPECT_EQ(modal.Catalog().StationCount(), 1);
    }
}
