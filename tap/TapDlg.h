// The data tap's one window: pick a server, fetch its catalogue, open stations,
// tick channels (one by one or by a wildcard mask), set the time window, choose
// the output table and run the retrieval worker; show the results and start
// the viewer.
//
// The worker runs on a thread of its own and reaches the window only through
// FetchUi: progress and status as queued calls, its questions and error boxes as
// blocking queued calls, its end as posted command 500.  While it runs every
// control is disabled and the window refuses to close, so nothing the worker
// reads is changed or freed under it.
#pragma once

#include "tap/engine/Fetch.h"
#include "tap/engine/ServerHistory.h"
#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tap/engine/TapProtocol.h"

#include <QDialog>
#include "controls/CommandEvent.h"

#include <QEvent>
#include <QList>
#include <QPixmap>
#include <atomic>
#include <functional>
#include <string>

class CDateTimeEdit;
class CHoverButton;
class CReportList;
class QComboBox;
class QLabel;
class QProgressBar;
class QTreeWidgetItem;

// Commands posted to the main dialog.
constexpr int ID_FETCH_DONE = 500; // the worker has ended; its outcome is in the CTapRun

class CTapDlg : public QDialog, public FetchUi
{
    Q_OBJECT
public:
    enum { IDD = 102 };

    // Reads the catalogue and the time window from the settings file at iniPath
    // (the program passes its settings file fixed to the start-up folder).  The
    // traits and the protocol make the dialog Quellor's or Pellith's.
    CTapDlg(const TapTraits& traits, TapProtocol& protocol, std::string iniPath, QWidget* parent = nullptr);
    ~CTapDlg() override;

    // Commands, as the buttons and the list notifications run them.
    void OnQueryServer();
    void OnServerSelChange(int index);
    void OnUpdateTimes();
    void OnSelectChannels();
    void SelectChannelsByMask(const QString& mask);
    void OnSelectAll();
    void OnUnselectAll();
    void OnClear();
    void OnOptions();
    void OnGetData();
    void OnExit();
    // Starts the viewer on the table at path, found in this program's folder or
    // on PATH; a failed start is reported.
    void StartViewer(const std::string& path);

    bool Retrieving() const { return m_retrieving; }
    const TapSettings& Settings() const { return m_settings; }

    // FetchUi, called by the worker thread.
    void SetProgress(int percent) override;
    void SetStatusText(const std::string& text) override;
    void HideProgress() override;
    void RestoreCursor() override;
    void ShowError(const std::string& text) override;
    FetchAnswer AskAbortRetryIgnore(const std::string& text) override;
    void Beep() override;
    void PostFetchDone() override;

public slots:
    // Enter never closes the window; Escape and the close box run Exit.
    void accept() override;
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    CHoverButton* MakeHoverButton(const char* id, const QString& tooltip, bool flat, int icon);
    void ShowAboutBox();

    // The configuration query with its status line; false after the error box.
    bool QueryConfig(const QString& failureText);
    void ShowStatus(const QString& text);
    void ShowConnecting();
    void ClearStatus();
    // An error box captioned with the tap's name, after a beep.
    void ErrorBox(const QString& text);
    void SetDefaultCommand(const char* id);

    void RefillStationList();
    void ClearChannelList();
    void AddStationChannels(const std::string& name);
    void RemoveStationChannels(const QString& name);
    void SortChannelList();
    void RefreshChannelChecks();
    void RefreshChannelTimes();
    void ApplyTimeFormat();
    void FillServerCombo();
    void AddServerToHistory(const std::string& name);
    double GetBeginTime() const;
    double GetEndTime() const;
    static double EditTime(const CDateTimeEdit* edit);
    static void SetEditTime(CDateTimeEdit* edit, double seconds);
    int CountSelectedChannels() const;
    void EnableAllControls();
    void DisableAllControls();
    bool UpdateTimeEdits();
    int ChannelColumnCount() const { return static_cast<int>(m_traits.channelColumns.size()); }
    void SaveColumnWidths() const;
    void LoadColumnWidths();

    void OnStationListClick(const QPoint& pos);
    void OnChannelListClick(const QPoint& pos);
    void OnChannelDblClick(const QPoint& pos);
    void OnFetchDone();
    void StartFetch(const QString& wfdiscPath);
    void RestoreFolder();
    // Runs fn on the window's thread once the event loop gets to it.
    void Queue(std::function<void()> fn);

    const TapTraits& m_traits;
    TapProtocol& m_protocol;
    std::string m_iniPath;
    CServerHistory m_history;
    CStationList m_catalogue;
    QList<QPixmap> m_checkImages;
    CDateTimeEdit* m_beginEdit = nullptr;
    CDateTimeEdit* m_endEdit = nullptr;
    double m_begin = 0;
    double m_end = 0;
    QString m_previousFolder; // current before "Get data", restored after the run
    QString m_channelMask;
    QComboBox* m_serverCombo = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    CReportList* m_stationList = nullptr;
    CReportList* m_channelList = nullptr;
    QLabel* m_layoutLabel = nullptr;

    TapSettings m_settings;
    CTapRun m_run;
    CFetchThread m_fetchThread;
    bool m_columnsSized = false;
    bool m_retrieving = false;
    std::atomic<bool> m_workerDone{true};
    std::atomic<bool> m_closing{false};
};
