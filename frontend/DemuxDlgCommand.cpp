// Begin: the checks of the choices and the demultiplexer's command line built from
// them; a command that can run starts the run (DemuxDlgRun).
#include "frontend/DemuxDlg.h"

#include "controls/UiServices.h"
#include "platform/tempfile.h"

#include <QComboBox>
#include <QLineEdit>

DemuxRequest CDemuxDlg::MakeRequest() const
{
    DemuxRequest request;
    request.revisionText = m_revision.toStdString();
    // 2 is CD-ROM, 1 is file, and any other value, including -1 when no button is checked, is
    // tape.
    request.input = m_inputType == 2 ? DemuxInputType::CdRom
                    : m_inputType == 1 ? DemuxInputType::Disk
                                       : DemuxInputType::Tape;
    // The file path and the tape device come straight from the controls; the other fields come
    // from the members UpdateData filled in.
    request.inputPath = m_inputPath->text().toStdString();
    request.cdInputPath = TempInputPath();
    request.tapeListEnabled = m_tapeList->isEnabled();
    request.tapeDevice = m_tapeList->currentText().toStdString();
    request.workingDir = m_workingDir.toStdString();
    request.outputDir = m_outputDir.toStdString();
    request.recordRange = m_recordChoice == 1;
    request.firstRecord = m_firstRecord;
    request.lastRecord = m_lastRecord;
    request.byteSwap = m_byteSwap;
    request.rawHeaders = m_rawHeaders;
    request.databaseDir = m_databaseDir.toStdString();
    request.timeTags = m_timeTags;
    request.station = m_station.toStdString();
    return request;
}

std::string CDemuxDlg::TempInputPath() const
{
    // Non-empty only between a successful DecompressToTempFile and the end of the run or a refused
    // command.
    return m_tempInput ? m_tempInput->path() : std::string();
}

// Returns false only for None. A missing tape device gets a message; every other fault beeps and
// puts the focus on the control that has to be filled in.
bool CDemuxDlg::CommandFaultShown(DemuxCommandFault fault)
{
    QWidget* focus = nullptr;
    switch (fault) {
    case DemuxCommandFault::None:
        return false;
    case DemuxCommandFault::NoTapeDevice:
        uiServices().messageBox(this, QStringLiteral("There is no available tape device"), QStringLiteral("Error"),
                                MB_OK | MB_ICONERROR);
        return true;
    case DemuxCommandFault::NoRevision: focus = m_revisionList; break;
    case DemuxCommandFault::EmptyInputPath: focus = m_inputPath; break;
    case DemuxCommandFault::EmptyTapeDevice: focus = m_tapeList; break;
    case DemuxCommandFault::EmptyStation: focus = m_stationEdit; break;
    }
    uiServices().beep(MB_OK);
    focus->setFocus();
    return true;
}

void CDemuxDlg::OnOK()
{
    // One run at a time: a program left running past its minute still counts.
    if (m_running || m_thread.ProgramStillRunning()) {
        uiServices().beep(MB_OK);
        return;
    }
    // A failed exchange stops Begin before any check or temporary file.
    if (!UpdateData(true))
        return;
    // Any earlier command is cleared, so a refused Begin never leaves an old one in place.
    m_command = DemuxCommand();
    // The run must create its output folder, so a folder that already exists is refused and the
    // output field gets the focus.
    if (DirectoryExists(OutputFolderPath(m_workingDir.toStdString(), m_outputDir.toStdString()))) {
        uiServices().messageBox(this, QStringLiteral("Directory already exists"), QStringLiteral("Error"),
                                MB_OK | MB_ICONERROR);
        m_outputEdit->setFocus();
        return;
    }
    // True here means PrepareCdInput has already shown its message.
    if (m_inputType == 2 && PrepareCdInput())
        return;
    // From here every way out but a started run takes the temporary input along.
    if (!UpdateData(true)) {
        m_tempInput.reset();
        return;
    }
    DemuxCommand command = BuildDemuxCommand(MakeRequest());
    if (CommandFaultShown(command.fault)) {
        m_tempInput.reset();
        return;
    }
    m_command = std::move(command);
    // Settings are saved only for a command that passed every check, just before the run starts.
    SaveSettings();
    StartRun();
}
