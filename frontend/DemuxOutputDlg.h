// What the demultiplexer printed, after a run, with "View data" to open the file it
// wrote in the viewer.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

class CDemuxOutputDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 130 };

    // text: the captured output; outputFileName: the name its "Output file name:"
    // line gives ("" when it has none, which disables "View data").
    CDemuxOutputDlg(const std::string& text, std::string outputFileName, QWidget* parent);

    const std::string& OutputFileName() const { return m_outputFileName; }

    // Starts the viewer on the output file; a failed start is reported and the
    // dialog stays open.
    void OnViewData();

protected:
    // Enter closes the dialog, unless a button has the focus and takes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();

    std::string m_outputFileName;
    QPlainTextEdit* m_text;
    QPushButton* m_viewData;
};
