// The dialog shown before the traces are printed: which printer (any the system offers,
// or a PDF file) and the header text for the page.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;

class CPrintDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxHeaderLength = 255;

    explicit CPrintDlg(QWidget* parent = nullptr);

    // After OK: the header typed (at most 255 characters; empty before OK and after Cancel).
    QString GetHeaderText() const { return m_headerText; }

    // After OK: the chosen target. PrinterName() is empty when a PDF file was chosen.
    bool IsPdfTarget() const;
    QString PrinterName() const;
    QString PdfFileName() const { return m_pdfFileName; }

    // Points printer at the chosen printer or PDF file; the page setup is the caller's.
    void ConfigurePrinter(QPrinter& printer) const;

    void accept() override;  // OK

private:
    void ShowPrinterDetails();

    QString m_headerText;
    QString m_pdfFileName;
    QComboBox* m_printers;
    QLabel* m_status;
    QLabel* m_type;
    QLabel* m_location;
    QLabel* m_comment;
    QLineEdit* m_header;
};
