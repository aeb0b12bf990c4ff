// The working window and the output dialog on their own.
#include "frontend/DemuxOutputDlg.h"
#include "frontend/WorkingDlg.h"
#include "support/FakeUiServices.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The constructor shows the window itself. The picture is found by its object name "1034". Five
// ticks give 133, 134, 133, 134, 133: the first tick leaves 133 in place, so the first bitmap
// lasts two periods (one second at 500 ms) before the pictures alternate.
TEST(WorkingDlg, ShowsTheFirstBitmapForASecondThenTurnsEveryHalfSecond)
{
    QWidget owner;
    CWorkingDlg working(&owner);
    EXPECT_TRUE(working.isVisible());
    EXPECT_EQ(working.windowTitle(), "Working...");
    EXPECT_EQ(working.ShownBitmap(), 133);
    auto* picture = working.findChild<QLabel*>(QStringLiteral("1034"));
    ASSERT_NE(picture, nullptr);
    const qint64 first = picture->pixmap().cacheKey();
    EXPECT_FALSE(picture->pixmap().isNull());

    std::vector<int> shown;
    for (int tick = 0; tick < 5; ++tick) {
        working.OnTimer();
        shown.push_back(working.ShownBitmap());
    }
    EXPECT_EQ(shown, (std::vector<int>{133, 134, 133, 134, 133}));
    working.OnTimer();
    // After the sixth tick, bitmap 134 is shown, so the label's pixmap differs from the first one.
    EXPECT_NE(picture->pixmap().cacheKey(), first);
    EXPECT_EQ(CWorkingDlg::kPeriodMs, 500);
}

TEST(WorkingDlg, NeitherEscapeNorTheCloseBoxClosesIt)
{
    CWorkingDlg working(nullptr);
    QTest::keyClick(&working, Qt::Key_Escape);
    EXPECT_TRUE(working.isVisible());
    // close() returns false because the close is refused, and the window stays up.
    EXPECT_FALSE(working.close());
    EXPECT_TRUE(working.isVisible());
    EXPECT_FALSE(working.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(DemuxOutputDlg, ShowsTheTextUpToItsFirstZeroAndClosesWithEnterOrDone)
{
    FakeUiServices ui;
    // The explicit length keeps the zero byte and the text after it inside the string, and the
    // view shows only what comes before the zero.
    const std::string text("line 1\nOutput file name: /w/x.wfdisc\n\0hidden", 42);
    // A new dialog is built for each way of closing it. Enter in the text view accepts, while
    // button "2" rejects; both hide the dialog, and neither starts a program.
    for (const bool useEnter : {true, false}) {
        CDemuxOutputDlg dialog(text, "/w/x.wfdisc", nullptr);
        dialog.show();
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText(),
                  "line 1\nOutput file name: /w/x.wfdisc\n");
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("1035"))->isEnabled());
        if (useEnter) {
            QTest::keyClick(dialog.findChild<QPlainTextEdit*>(QStringLiteral("1031")), Qt::Key_Return);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        } else {
            dialog.findChild<QPushButton*>(QStringLiteral("2"))->click();
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(ui.programs.empty());
}

// With View Data focused, Enter presses that button instead of closing the dialog. Exactly one of
// two things is recorded: a started program or a message box.
TEST(DemuxOutputDlg, EnterOnViewDataViews)
{
    FakeUiServices ui;
    CDemuxOutputDlg dialog("Output file name: /w/x.wfdisc", "/w/x.wfdisc", nullptr);
    dialog.show();
    auto* viewData = dialog.findChild<QPushButton*>(QStringLiteral("1035"));
    viewData->setFocus();
    QTest::keyClick(viewData, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.programs.size() + ui.messageBoxes.size(), 1u) << "the viewer started, or its failure shown";
}

// An empty name disables View Data from the start, even though show() is never called.
TEST(DemuxOutputDlg, NoNameNoViewData)
{
    CDemuxOutputDlg dialog("nothing to see\n", "", nullptr);
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("1035"))->isEnabled());
}

} // namespace
