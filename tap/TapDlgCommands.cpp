// The main dialog's commands that reach out: the server queries with the server
// history, and the retrieval from "Get data" to the results and the viewer.
#include "tap/TapDlg.h"

#include "controls/DateTimeEdit.h"
#include "controls/Resources.h"
#include "controls/StoppableCall.h"
#include "controls/UiServices.h"
#include "controls/WaitCursor.h"
#include "platform/process.h"
#include "tap/ResultsDlg.h"
#include "tap/TapDlgShared.h"
#include "tap/TapWorkerLink.h"
#include "tap/engine/TapText.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <utility>

namespace {

constexpr int IDS_CONNECTING = 1029;
const QString kStopQuestion = QStringLiteral("A retrieval is running. Stop it?");

enum class QueryEnd { Arrived, Failed, Stopped };

// One catalogue query of the protocol on a worker thread, into a catalogue of its own
// (the dialog's lists point into the user's), while the dialog stays drawn and Escape
// or the close box can stop it.  A stopped query is no failure to report: the user
// asked for it.
QueryEnd RunQuery(TapProtocol& protocol, bool (TapProtocol::*query)(CStationList&, const TapServer&, const StopFlags&),
                  CStationList& answer, const TapServer& server)
{
    StopFlags stop;
    bool arrived = false;
    if (!RunStoppableCall(stop, [&] { arrived = (protocol.*query)(answer, server, stop); }))
        return QueryEnd::Stopped;
    return arrived ? QueryEnd::Arrived : QueryEnd::Failed;
}

// Every child window of the dialog; a group box takes its controls along.
void SetChildrenEnabled(QWidget* dialog, bool enabled)
{
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

} // namespace

// ---- server and catalogue queries ----

void CTapDlg::ShowConnecting()
{
    ShowStatus(LoadStringResource(IDS_CONNECTING).arg(ToQt(m_settings.serverName)).arg(m_settings.port));
}

bool CTapDlg::QueryConfig(const QString& failureText)
{
    ShowConnecting();
    CStationList answer;
    const QueryEnd end =
        RunQuery(m_protocol, &TapProtocol::QueryConfig, answer, {m_settings.serverName, m_settings.port});
    if (end == QueryEnd::Arrived) {
        WaitCursor wait;
        m_catalogue.stations.swap(answer.stations);
        m_catalogue.SaveToIni();
        RefillStationList();
    }
    // A failed query keeps the catalogue, and so the lists, as they were.
    if (end == QueryEnd::Failed)
        ErrorBox(failureText);
    ClearStatus();
    return end == QueryEnd::Arrived;
}

void CTapDlg::OnQueryServer()
{
    m_settings.serverName = m_serverCombo->currentText().toStdString();
    if (QueryConfig(QStringLiteral("Load Config from Vorn server error")))
        AddServerToHistory(m_settings.serverName);
}

void CTapDlg::OnServerSelChange(int index)
{
    m_settings.serverName = m_serverCombo->itemText(index).toStdString();
    QueryConfig(QStringLiteral("Load Config from Vorn server '%1' error").arg(ToQt(m_settings.serverName)));
}

void CTapDlg::OnUpdateTimes()
{
    ShowConnecting();
    CStationList answer;
    answer.stations = CopyStations(m_catalogue.stations);
    const QueryEnd end =
        RunQuery(m_protocol, &TapProtocol::QueryTimes, answer, {m_settings.serverName, m_settings.port});
    if (end == QueryEnd::Arrived) {
        WaitCursor wait;
        TakeChannelTimes(m_catalogue.stations, answer.stations);
        RefreshChannelTimes();
    } else if (end == QueryEnd::Failed && m_traits.timesQueryBeeps) {
        uiServices().beep(MB_OK);
    }
    ClearStatus();
}

void CTapDlg::FillServerCombo()
{
    m_serverCombo->clear();
    m_history.ReadList();
    for (int i = 0; i < m_history.Count(); ++i) {
        if (!m_history.Entry(i).empty())
            m_serverCombo->addItem(ToQt(m_history.Entry(i)));
    }
    m_serverCombo->setEditText(ToQt(m_settings.serverName));
}

void CTapDlg::AddServerToHistory(const std::string& name)
{
    if (!m_history.Add(name))
        return;
    m_serverCombo->addItem(ToQt(name));
    m_history.WriteList();
}

// ---- retrieval ----

void CTapDlg::EnableAllControls()
{
    SetChildrenEnabled(this, true);
}

void CTapDlg::DisableAllControls()
{
    SetChildrenEnabled(this, false);
}

void CTapDlg::OnGetData()
{
    if (!UpdateTimeEdits())
        return;
    if (CountSelectedChannels() == 0) {
        ErrorBox(QStringLiteral("Not channel selected"));
        return;
    }
    m_begin = GetBeginTime();
    m_end = GetEndTime();
    CDateTimeEdit* wrong = m_begin < 0 ? m_beginEdit : m_end < 0 ? m_endEdit : m_end <= m_begin ? m_beginEdit : nullptr;
    if (wrong) {
        ErrorBox(QStringLiteral("Wrong time interval"));
        wrong->setFocus();
        return;
    }
    SaveTimes(m_begin, m_end, m_iniPath);
    m_catalogue.SaveToIni();
    DisableAllControls();
    m_previousFolder = QDir::currentPath();

    const QString path =
        uiServices().getSaveFileName(this, QStringLiteral("Select .wfdisc file name"), ToQt(m_settings.wfdiscFolder),
                                     qtFileFilter(QStringLiteral("wfdisc files|*.wfdisc||")), QStringLiteral("wfdisc"));
    if (path.isEmpty()) {
        m_previousFolder.clear();
        EnableAllControls();
        return;
    }
    StartFetch(QDir::cleanPath(QDir(m_previousFolder).absoluteFilePath(path)));
}

void CTapDlg::StartFetch(const QString& wfdiscPath)
{
    m_settings.wfdiscPath = wfdiscPath.toStdString();
    m_settings.wfdiscFolder = PathDirectory(m_settings.wfdiscPath);
    // The viewer started after the run inherits this folder, and the table names
    // its sample files relative to it.
    QDir::setCurrent(ToQt(m_settings.wfdiscFolder));
    setCursor(Qt::WaitCursor);

    m_run.Reset();

    m_status->setEnabled(true);
    m_status->show();
    m_progress->setEnabled(true);
    m_progress->show();
    // Exit stays at hand, to stop a run that takes too long.
    if (auto* exit = findChild<QPushButton*>(QStringLiteral("2")))
        exit->setEnabled(true);
    m_retrieving = true;
    m_workerLink->RunStarted();
    m_fetchThread.Start(m_protocol, MakeFetchJob(m_catalogue, m_settings, m_begin, m_end), m_run, *m_workerLink);
}

void CTapDlg::OnFetchDone()
{
    // The worker touches nothing after posting its end, so this returns at once.
    m_fetchThread.Join();
    m_retrieving = false;
    if (m_run.failureFlag == 0) {
        DisableAllControls();
        CResultsDlg results(m_run.writers, UsableLayout(m_settings.timeFormat), this);
        if (results.exec() == QDialog::Accepted)
            StartViewer(m_settings.wfdiscPath);
    }
    EndRun();
}

void CTapDlg::EndRun()
{
    m_run.writers.clear();
    RestoreFolder();
    EnableAllControls();
    unsetCursor();
}

bool CTapDlg::StopRetrieval()
{
    // The worker waits for the answer to its own box, which this thread shows further
    // up its stack: waiting for the worker here would never end.
    if (m_workerLink->WorkerAsks()) {
        uiServices().beep(MB_OK);
        return false;
    }
    m_askingStop = true;
    const int answer =
        uiServices().messageBox(this, kStopQuestion, QLatin1String(m_traits.caption), MB_YESNO | MB_ICONQUESTION);
    m_askingStop = false;
    // A run that has ended by now is not stopped: whatever the answer, it ends as
    // every finished run does, and the window stays.
    if (std::exchange(m_fetchDonePending, false) || m_workerLink->WorkerEnded()) {
        OnFetchDone();
        return false;
    }
    if (answer != IDYES)
        return false;
    m_workerLink->StopRun(m_run);
    m_fetchThread.Join();
    m_retrieving = false;
    EndRun();
    return true;
}

void CTapDlg::CloseStopQuestion()
{
    for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->text() == kStopQuestion)
            box->reject();
    }
}

void CTapDlg::RestoreFolder()
{
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    m_previousFolder.clear();
}

void CTapDlg::StartViewer(const std::string& path)
{
    const std::string viewer = findProgram("lorvane");
    std::string error = std::string("lorvane was found neither beside ") + m_traits.caption + " nor on PATH";
    if (viewer.empty() || !uiServices().startProgram(viewer, {path}, &error))
        uiServices().messageBox(this, ToQt("The viewer could not be started: " + error),
                                QLatin1String(m_traits.caption), MB_OK | MB_ICONSTOP);
    if (m_traits.viewerStartHidesStatus) {
        m_status->hide();
        m_status->setEnabled(false);
    }
}
