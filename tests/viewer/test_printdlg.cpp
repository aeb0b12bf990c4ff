// The print dialog: the targets it offers, the header text OK takes, and the PDF file.
#include "viewer/PrintDlg.h"

#include "support/FakeUiServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class PrintDlgTest : public testing::Test
{
protected:
    void SetUp() override { dialog.show(); }
    QComboBox* Printers() const { return dialog.findChild<QComboBox*>(QStringLiteral("printer")); }
    // The header field is found by its object name "1011", and the OK and Cancel buttons by "1"
    // and "2".
    QLineEdit* Header() const { return dialog.findChild<QLineEdit*>(QStringLiteral("1011")); }
    // If the target is not offered, findText gives -1, and setCurrentIndex(-1) leaves no entry
    // chosen.
    void Choose(const QString& target) const { Printers()->setCurrentIndex(Printers()->findText(target)); }
    void Click(const char* id) const { dialog.findChild<QPushButton*>(QLatin1String(id))->click(); }

    // ui is declared before dialog, so it is built first and destroyed last, outliving the dialog.
    FakeUiServices ui;
    CPrintDlg dialog;
};

TEST_F(PrintDlgTest, OffersTheSystemsPrintersAndAPdfFile)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print"));
    QStringList offered;
    for (int i = 0; i < Printers()->count(); ++i)
        offered << Printers()->itemText(i);
    // The PDF target comes after every printer the system reports, in the system's order.
    EXPECT_EQ(offered, QPrinterInfo::availablePrinterNames() << QStringLiteral("PDF file"));
    // Before OK the dialog holds no header text.
    EXPECT_TRUE(dialog.GetHeaderText().isEmpty());
}

TEST_F(PrintDlgTest, OkTakesTheHeaderCutTo255Characters)
{
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("Station ABC, 25 May 2005"), QStringLiteral("Station ABC, 25 May 2005")},
        {QString(300, QLatin1Char('h')), QString(255, QLatin1Char('h'))},
    };
    for (const auto& [typed, taken] : cases) {
        // An answer is queued each round because the current target may be the PDF file, which OK
        // then asks a file name for. On a machine with no printers it is the only entry.
        ui.fileDialogAnswers.push_back(QStringLiteral("/tmp/out.pdf"));
        Header()->setText(typed);
        Click("1");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A 300-character header comes back as its first 255 characters. Shorter text, the empty
        // one included, comes back unchanged.
        EXPECT_EQ(dialog.GetHeaderText(), taken);
    }
}

TEST_F(PrintDlgTest, CancelLeavesTheHeaderEmpty)
{
    Header()->setText(QStringLiteral("not printed"));
    Click("2");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetHeaderText().isEmpty());
}

TEST_F(PrintDlgTest, ThePdfTargetAsksForItsFileAndStaysOpenWithoutOne)
{
    Choose(QStringLiteral("PDF file"));
    ASSERT_TRUE(dialog.IsPdfTarget());
    Header()->setText(QStringLiteral("head"));
    Click("1");
    // The first OK opens one save dialog with the default suffix pdf. With no answer queued it
    // gets no file, so the dialog stays visible and no header is taken.
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].kind, FakeUiServices::FileDialogKind::Save);
    EXPECT_EQ(ui.fileDialogs[0].defaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetHeaderText().isEmpty());

    ui.fileDialogAnswers.push_back(QStringLiteral("/tmp/traces.pdf"));
    Click("1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetHeaderText(), QStringLiteral("head"));
    // The PDF target has no printer name; ConfigurePrinter instead sets PDF output to the chosen
    // file.
    EXPECT_TRUE(dialog.PrinterName().isEmpty());
    QPrinter printer;
    dialog.ConfigurePrinter(printer);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), QStringLiteral("/tmp/traces.pdf"));
}

TEST_F(PrintDlgTest, APrinterOfTheSystemIsTakenByName)
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // Skipped rather than failed, since the test needs at least one system printer.
    if (printers.isEmpty())
        GTEST_SKIP() << "this machine offers no printer";
    Choose(printers.front());
    Click("1");
    // A system printer takes OK without asking for a file.
    EXPECT_TRUE(ui.fileDialogs.empty());
    EXPECT_EQ(dialog.PrinterName(), printers.front());
    QPrinter printer;
    dialog.ConfigurePrinter(printer);
    EXPECT_EQ(printer.printerName(), printers.front());
}

} // namespace
