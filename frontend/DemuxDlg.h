// The front end's main window: where the raw data comes from (a tape drive, a file,
// or the gzip files of a CD-ROM), the recorder's format revision, the station, the
// directories, the record range and a few switches; Begin runs the outside
// demultiplexer on them, Quit keeps them in the settings file and ends the program.
//
// During a run the dialog is disabled under the "Working..." window and the worker
// (CDemuxThread) reaches it only through command 999, which the dialog answers by
// showing the run's output; the worker waits for that answer while looking at its
// cancel flag, so a disc taken out during a run can end the program at once.
#pragma once

#include "frontend/CdRomInput.h"
#include "frontend/DemuxOutputDlg.h"
#include "frontend/DemuxSettings.h"
#include "frontend/DemuxThread.h"
#include "frontend/HoverButtonDlg.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataExchange;
class CWorkingDlg;
class NamedTempFile;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CDemuxDlg : public CHoverButtonDlg, private DemuxRunUi
{
    Q_OBJECT
public:
    enum { IDD = 102 };
    // How often the mount table is looked at for discs that come and go.
    static constexpr int kMediaPollMs = 1000;

    // iniPath: the settings file (the program passes ".\dravinor.ini" fixed to the
    // start-up folder); system: where drives and discs are looked for.
    explicit CDemuxDlg(std::string iniPath, DemuxSystem system = DemuxSystem(), QWidget* parent = nullptr);
    ~CDemuxDlg() override;

    // Commands, as the buttons and radio buttons run them.
    void OnOK();
    void OnCancel();
    void OnTapeInput();
    void OnDiskInput();
    void OnCdInput();
    void OnAllRecords();
    void OnRecordRange();
    void OnFormatRevisionChange();
    void OnBrowseInput();
    void OnBrowseWorkingDir();
    void OnBrowseDatabaseDir();
    void OnSelectAll();
    void OnUnselectAll();
    // Looks at the mount table and handles discs that arrived or left.
    void PollMedia();

    bool Running() const { return m_running; }
    // The run's capture time (a minute unless a test shortens it).
    void SetCaptureTime(int ms) { m_captureMs = ms; }
    CWorkingDlg* WorkingWindow() const { return m_working.get(); }
    // The output dialog while it is shown.
    CDemuxOutputDlg* OutputDialog() const { return m_outputDlg; }
    // The temporary input file of the current CD-ROM run ("" when there is none).
    std::string TempInputPath() const;

public slots:
    // Escape and the close box quit, except during a run.
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    bool UpdateData(bool saveAndValidate);
    void DoDataExchange(CDataExchange* pDX);
    void LoadSettings();
    void SaveSettings();
    void ShowAboutBox();
    void ShowInputWidgets(bool tape, bool disk, bool cd);
    void EnableCdWidgets(bool enable);
    void FillTapeDeviceList();
    DemuxRequest MakeRequest() const;
    bool CommandFaultShown(DemuxCommandFault fault);
    void StartRun();
    void StopRun();

    // The worker's side.
    void PostRunFinished() override;
    void OnRunFinished();
    void ShowRunOutput(const std::string& text, const std::string& outputFileName);

    // CD-ROM input.
    void InitFileListColumns();
    void FillCdDriveList();
    void ClearCdFileList();
    void ReadCdContents();
    void FillGzFileList();
    void ShowCdReadme();
    void SelectFormatRevision(int revision);
    void SetAllFilesSelected(bool selected);
    std::vector<std::string> GetSelectedCdFiles() const;
    bool PrepareCdInput();
    bool DecompressToTempFile(const std::vector<std::string>& paths);
    // Appends a gzip file to the temporary input; the message of a failure, else "".
    QString AppendGzFile(int fd, const std::string& path);
    bool DriveSelected() const;
    std::string SelectedDrive() const;
    std::string SelectedMountPoint() const;
    void OnMediaArrived(const std::string& device);
    void OnMediaRemoved(const std::string& device);
    void EndForRemovedDisc();

    std::string m_iniPath;
    DemuxSystem m_system;

    // Members exchanged with the controls.
    DemuxCommand m_command;
    std::unique_ptr<CWorkingDlg> m_working;
    std::unique_ptr<NamedTempFile> m_tempInput;
    QComboBox* m_tapeList = nullptr;
    QString m_revision;
    QString m_outputDir;
    QString m_workingDir;
    bool m_rawHeaders = false;
    bool m_byteSwap = true;
    int m_recordChoice = 0;
    int m_inputType = 0;
    int m_firstRecord = 0;
    int m_lastRecord = 0;
    QString m_station = QStringLiteral("pfo");
    QString m_databaseDir;
    bool m_timeTags = false;

    // Controls.
    QButtonGroup* m_inputGroup = nullptr;
    QButtonGroup* m_recordGroup = nullptr;
    QRadioButton* m_tapeRadio = nullptr;
    QRadioButton* m_diskRadio = nullptr;
    QRadioButton* m_cdRadio = nullptr;
    QRadioButton* m_allRadio = nullptr;
    QRadioButton* m_rangeRadio = nullptr;
    QLineEdit* m_inputPath = nullptr;
    QComboBox* m_driveList = nullptr;
    QComboBox* m_revisionList = nullptr;
    QLineEdit* m_stationEdit = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
    QLineEdit* m_workingEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    QLineEdit* m_firstEdit = nullptr;
    QLineEdit* m_lastEdit = nullptr;
    QCheckBox* m_rawHeadersCheck = nullptr;
    QCheckBox* m_byteSwapCheck = nullptr;
    QCheckBox* m_timeTagsCheck = nullptr;
    QTreeWidget* m_fileList = nullptr;
    QPlainTextEdit* m_readme = nullptr;

    CDemuxThread m_thread;
    int m_captureMs = kDemuxCaptureMs;
    bool m_running = false;
    bool m_columnsSized = false;
    QPointer<CDemuxOutputDlg> m_outputDlg;
    QTimer m_mediaTimer;
    std::map<std::string, std::string> m_mountPoints; // device -> mount point at the last look
};
