// The run and its output: the worker started under the "Working..." window, its
// end reported by command 999, the output dialog; Quit, refused during a run.
#include "frontend/DemuxDlg.h"

#include "controls/CommandEvent.h"
#include "controls/UiServices.h"
#include "frontend/DemuxOutputDlg.h"
#include "frontend/WorkingDlg.h"
#include "platform/tempfile.h"

void CDemuxDlg::OnCancel()
{
    reject();
}

void CDemuxDlg::reject()
{
    if (m_running) {
        uiServices().beep(MB_OK);
        return;
    }
    SaveSettings();
    CHoverButtonDlg::reject();
}

void CDemuxDlg::StartRun()
{
    m_working = std::make_unique<CWorkingDlg>(this);
    setEnabled(false);
    m_running = true;
    m_thread.Start(m_command, *this, m_captureMs);
}

void CDemuxDlg::StopRun()
{
    m_thread.Cancel();
    m_thread.Join();
    m_working.reset();
    m_tempInput.reset();
    if (m_running) {
        m_running = false;
        setEnabled(true);
    }
}

void CDemuxDlg::PostRunFinished()
{
    PostCommand(this, ID_DEMUX_DONE);
}

void CDemuxDlg::customEvent(QEvent* event)
{
    if (event->type() != CCommandEvent::EventType())
        return CHoverButtonDlg::customEvent(event);
    // A command of a run that was stopped meanwhile finds the dialog idle.
    if (static_cast<CCommandEvent*>(event)->Command() == ID_DEMUX_DONE && m_running)
        OnRunFinished();
}

void CDemuxDlg::OnRunFinished()
{
    m_working.reset();
    m_running = false;
    setEnabled(true);
    m_tempInput.reset();
    ShowRunOutput(g_demuxOutput.text, g_demuxOutput.outputFileName);
    m_thread.RunFinishedHandled();
    m_thread.Join();
}

void CDemuxDlg::ShowRunOutput(const std::string& text, const std::string& outputFileName)
{
    CDemuxOutputDlg dialog(text, outputFileName, this);
    m_outputDlg = &dialog;
    dialog.exec();
    m_outputDlg = nullptr;
}
