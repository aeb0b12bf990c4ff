/*
 * Shows the printers the system offers plus one fixed PDF entry in a combo box, with the selected
 * printer's state, model, location and description in read-only labels below it. Changing the
 * selection refreshes those labels. OK on the PDF entry first asks for a file name and keeps the
 * dialog open without one. ConfigurePrinter and the accessors are meant to be read after OK, since
 * the file name and the header text are stored only in accept.
 */
#include "PrintDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used both as the combo entry's text and as the type shown for it; IsPdfTarget compares against
// it.
const QString kPdfTarget = QStringLiteral("PDF file");

// States not listed here show as an empty label.
QString StateText(QPrinter::PrinterState state)
{
    switch (state) {
    case QPrinter::Idle:
        return QStringLiteral("Ready");
    case QPrinter::Active:
        return QStringLiteral("Printing");
    case QPrinter::Aborted:
        return QStringLiteral("Aborted");
    case QPrinter::Error:
        return QStringLiteral("Error");
    }
    return QString();
}

// The label is created with the dialog as parent, so it is owned there, and returned so the caller
// can fill it later.
QLabel* AddDetail(QFormLayout* form, QWidget* parent, const char* caption)
{
    auto* value = new QLabel(parent);
    form->addRow(QLatin1String(caption), value);
    return value;
}

} // namespace

CPrintDlg::CPrintDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("1538"));
    setWindowTitle(QStringLiteral("Print"));
    setFont(ansiVarFont());

    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("printer"));
    m_printers->setInsertPolicy(QComboBox::NoInsert);
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    // The PDF target is always there, so a machine without printers can still print.
    m_printers->addItem(kPdfTarget);
    // When no default printer is found in the list, index 0 is taken, which on a machine without
    // printers is the PDF entry.
    const int preferred = m_printers->findText(QPrinterInfo::defaultPrinterName());
    m_printers->setCurrentIndex(preferred >= 0 ? preferred : 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_printers);
    m_status = AddDetail(form, this, "Status:");
    m_type = AddDetail(form, this, "Type:");
    m_location = AddDetail(form, this, "Where:");
    m_comment = AddDetail(form, this, "Comment:");
    m_header = new QLineEdit(this);
    m_header->setObjectName(QStringLiteral("1011"));
    form->addRow(QStringLiteral("Header text"), m_header);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);

    // Connected only after every detail label exists: ShowPrinterDetails writes to all four, and
    // the direct call below fills them for the initial selection without waiting for a change.
    connect(m_printers, &QComboBox::currentIndexChanged, this, &CPrintDlg::ShowPrinterDetails);
    connect(ok, &QPushButton::clicked, this, &CPrintDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintDlg::reject);
    ShowPrinterDetails();
}

bool CPrintDlg::IsPdfTarget() const
{
    // The index check tells the appended entry apart from a real printer that happens to carry the
    // same name, which would sit earlier in the list.
    return m_printers->currentText() == kPdfTarget && m_printers->currentIndex() == m_printers->count() - 1;
}

QString CPrintDlg::PrinterName() const
{
    return IsPdfTarget() ? QString() : m_printers->currentText();
}

void CPrintDlg::ShowPrinterDetails()
{
    if (IsPdfTarget()) {
        m_status->setText(QStringLiteral("Ready"));
        m_type->setText(kPdfTarget);
        m_location->clear();
        m_comment->clear();
        return;
    }
    // Only reached for a real printer, so the name passed is never the empty PDF placeholder.
    const QPrinterInfo info = QPrinterInfo::printerInfo(PrinterName());
    m_status->setText(StateText(info.state()));
    m_type->setText(info.makeAndModel());
    m_location->setText(info.location());
    m_comment->setText(info.description());
}

void CPrintDlg::ConfigurePrinter(QPrinter& printer) const
{
    if (IsPdfTarget()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The file name is filled only by accept, so before OK this would be empty.
        printer.setOutputFileName(m_pdfFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(PrinterName());
    }
}

void CPrintDlg::accept()
{
    if (IsPdfTarget()) {
        m_pdfFileName = uiServices().getSaveFileName(this, QStringLiteral("Print to PDF file"), QDir::currentPath(),
                                                     qtFileFilter(QStringLiteral("PDF files|*.pdf||")),
                                                     QStringLiteral("pdf"));
        // Without a file there is nothing to print to: stay open.
        if (m_pdfFileName.isEmpty())
            return;
    }
    // Truncated to kMaxHeaderLength characters, 255, and stored only here, so Cancel leaves the
    // header empty.
    m_headerText = m_header->text().left(kMaxHeaderLength);
    QDialog::accept();
}
