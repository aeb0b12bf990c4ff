// The open-file dialog for wfdisc tables, with a panel below the file list that
// previews the table under the selection: one row per wfdisc line with station,
// channel, samples per second and the first and last sample time.
#pragma once

#include <QFileDialog>

class CReportList;

class OpenFileDlg : public QFileDialog
{
    Q_OBJECT
public:
    // Set up as the frame uses it: default suffix "wfdisc", the wfdisc and all-files
    // filters, the title "Select .wfdisc file name".
    explicit OpenFileDlg(QWidget* parent = nullptr);

    // Replaces the preview by the rows of the table at path. Anything but a regular
    // file (a folder, a device, a pipe that would block) and a file without wfdisc
    // lines give an empty preview; nothing is reported.
    void ShowWfdiscPreview(const QString& path);

    CReportList* PreviewList() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDone();
    void InsertColumns();
    void OnFileNameChange(const QString& path);

    CReportList* m_preview;
    bool m_initDone = false;
};

// Runs the dialog. On OK the chosen table's folder becomes current (rows whose dir is
// "." find their sample files there) and its absolute path is returned; "" on Cancel.
QString AskForWfdiscTable(QWidget* parent);
