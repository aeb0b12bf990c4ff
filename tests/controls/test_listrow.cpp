// Fitting texts with "..." and painting report-list rows.
#include "controls/AnsiVarFont.h"
#include "controls/ListRow.h"
#include "controls/ReportList.h"
#include "controls/Resources.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(FitTextWithEllipsis, ShortensFromTheEndUntilTextAndDotsFitTheWidthLessFour)
{
    // Widths in the fixed font: "Samp./sec." 63, "..." 12, "Samp./" 40, "St" 11.
    struct Case
    {
        const char* text;
        int bufferSize;
        int width;
        bool fits;
        const char* result;
    };
    const Case cases[] = {
        {"Samp./sec.", 256, 67, true, "Samp./sec."},  // exactly the width less 4
        {"Samp./sec.", 256, 66, true, "Samp./s..."},
        {"Samp./sec.", 256, 60, true, "Samp./..."},
        {"Samp./sec.", 256, 16, true, "..."},         // the dots alone
        {"Samp./sec.", 256, 15, false, "Samp./sec."}, // not even the dots: unchanged
        {"Samp./sec.", 256, 4, false, "Samp./sec."},
        {"Samp./sec.", 256, 3, true, "Samp./sec."},   // below 4 pixels: no limit
        {"Samp./sec.", 256, 0, true, "Samp./sec."},
        {"Station", 6, 30, true, "St..."},
        {"Station", 5, 30, true, "S..."},             // the buffer holds no more
        {"Station", 4, 30, true, "..."},
        {"", 256, 10, true, ""},
    };
    QImage image(8, 8, QImage::Format_RGB32);
    QPainter dc(&image);
    dc.setFont(ansiVarFont());
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(FitTextWithEllipsis(&dc, text, c.bufferSize, c.width), c.fits)
            << c.text << " in " << c.width;
        EXPECT_EQ(text, QString::fromLatin1(c.result)) << c.text << " in " << c.width;
    }
}

constexpr QRgb kBase = 0xFFFFFFFF;
constexpr QRgb kHighlight = 0xFF000080;

class ReportListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QPalette pal;
        pal.setColor(QPalette::Base, QColor::fromRgb(kBase));
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::Highlight, QColor::fromRgb(kHighlight));
        pal.setColor(QPalette::HighlightedText, Qt::white);
        list.setPalette(pal);
        list.setFont(ansiVarFont());
        list.setColumnCount(2);
        list.setHeaderLabels({"Station", "Channels"});
        list.setColumnWidth(0, 60);
        list.setColumnWidth(1, 40);
        list.resize(200, 120);
        for (const char* name : {"ABC", "DEFG"})
            list.addTopLevelItem(new QTreeWidgetItem(QStringList{name, "BHZ"}));
        list.show();
    }

    // The row's picture within the viewport.
    QImage Row(int row)
    {
        const QImage all = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(list.visualItemRect(list.topLevelItem(row)));
    }

    CReportList list;
};

// The tick of the ticked box lies at (8, 9) of the 16 x 16 image; the box's
// inside is white at (4, 4).
constexpr QPoint kTick(8, 9);
constexpr QPoint kBoxInside(4, 4);

TEST_F(ReportListTest, StateIndexOneShowsTheEmptyBoxAnyOtherTheTickedOne)
{
    list.SetStateImageList(LoadCheckBoxImages());
    ASSERT_EQ(list.StateImageList().size(), 2);
    list.SetOwnerDraw(2, true);
    list.SetItemStateImage(0, 1);
    list.SetItemStateImage(1, 2);
    EXPECT_EQ(Row(0).pixel(kTick), 0xFFFFFFFFu);
    EXPECT_EQ(Row(1).pixel(kTick), 0xFF000000u);
    list.SetItemStateImage(1, 0);
    EXPECT_EQ(Row(1).pixel(kTick), 0xFF000000u);
    // The red around the box is transparent.
    EXPECT_EQ(Row(0).pixel(0, 0), kBase);
}

TEST_F(ReportListTest, HighlightColoursSelectedRowsOnlyWhenAskedFor)
{
    list.SetStateImageList(LoadCheckBoxImages());
    list.SetItemStateImage(0, 2);
    list.topLevelItem(0)->setSelected(true);
    const QPoint cellCorner(list.StateImageWidth(), 0);  // first pixel of column 0's cell

    list.SetOwnerDraw(2, true);
    QImage row = Row(0);
    EXPECT_EQ(row.pixel(cellCorner), kHighlight);
    EXPECT_EQ(row.pixel(61, 0), kHighlight);  // column 1
    const QColor blended(row.pixel(kBoxInside));
    EXPECT_LT(blended.red(), 200);            // the box blended with the highlight
    EXPECT_GT(blended.blue(), blended.red());

    list.SetOwnerDraw(2, false);
    row = Row(0);
    EXPECT_EQ(row.pixel(cellCorner), kBase);
    EXPECT_EQ(row.pixel(kBoxInside), 0xFFFFFFFFu);  // unblended
    EXPECT_EQ(Row(1).pixel(cellCorner), kBase);
}

TEST_F(ReportListTest, WithoutStateImagesTheFirstColumnStartsAtTheRowEdge)
{
    list.SetOwnerDraw(1, true);
    list.topLevelItem(0)->setSelected(true);
    const QImage row = Row(0);
    EXPECT_EQ(row.pixel(0, 0), kHighlight);
    // Only one column is painted: column 1 keeps the list's own background.
    EXPECT_EQ(row.pixel(61, 0), kBase);
}

TEST_F(ReportListTest, FocusedRowGetsDotsFromTheIndentToTheRowEnd)
{
    list.SetStateImageList(LoadCheckBoxImages());
    list.SetOwnerDraw(2, false);
    QApplication::setActiveWindow(&list);
    list.setFocus();
    list.setCurrentItem(list.topLevelItem(1));
    ASSERT_TRUE(list.hasFocus());
    const QImage row = Row(1);
    EXPECT_EQ(row.pixel(16, 0), 0xFF000000u);  // inverted white
    EXPECT_EQ(row.pixel(17, 0), kBase);
    EXPECT_EQ(row.pixel(15, 0), kBase);        // the image's column is left out
    EXPECT_EQ(Row(0).pixel(16, 0), kBase);
}

TEST(DrawCellText, TextStaysInsideItsCellEvenWhenNotShortened)
{
    // A cell narrower than the dots plus 4 pixels shows its text clipped.
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    dc.setFont(ansiVarFont());
    dc.setPen(Qt::black);
    dc.setBackground(QColor(Qt::yellow));
    DrawCellText(&dc, "WWWWWW", QRect(10, 2, 10, 15));
    dc.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool inCell = x >= 10 && x < 20 && y >= 2 && y < 17;
            if (!inCell)
                ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
            else
                ink += QColor(image.pixel(x, y)).blue() < 100 && QColor(image.pixel(x, y)).red() < 100;
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(image.pixel(10, 2), QColor(Qt::yellow).rgb());  // filled with the background
}

}  // namespace

namespace {

TEST(AnsiVarFont, IsDejaVuSansWithALineHeightOf13)
{
    // Without the font package another face would stand in silently and every
    // layout and measured table would shift.
    const QFont font = ansiVarFont();
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(QFontMetrics(font).height(), 13);
}

}  // namespace
