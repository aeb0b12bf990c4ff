// A tap's one window: pick a server, fetch its catalogue, open stations, tick
// channels (one by one or by a wildcard mask), set the time window, choose the
// output table and run the retrieval worker; show the results and start the viewer.
// The tap's traits (captions, settings file, port, columns) and its protocol make
// the window Quellor's or Pellith's.
//
// The worker runs on a thread of its own and reaches the window only through its
// CTapWorkerLink; its end arrives as posted command 500.  While it runs every
// control but Exit is disabled, so nothing the worker reads is changed under it;
// Exit, Escape and the close box ask whether to stop it, and the window closes only
// once the worker has ended.
//
// The dialog's sources, by concern: TapDlg.cpp (building the window, the About box,
// leaving), TapDlgLists.cpp (the station and channel lists), TapDlgTime.cpp (the time
// window and the options), TapDlgCommands.cpp (the server queries and the retrieval)
// and TapWorkerLink.cpp (the worker's side).
#pragma once

#include "tap/engine/Fetch.h"
#include "tap/engine/ServerHistory.h"
#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tap/engine/TapProtocol.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <memory>
#include <string>

class CDateTimeEdit;
class CHoverButton;
class CReportList;
class CTapWorkerLink;
class QComboBox;
class QLabel;
class QProgressBar;

class CTapDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 102 };

    // Reads the catalogue and the time window from the settings file at iniPath
    // (the program passes its settings file fixed to the start-up folder).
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

public slots:
    // Enter never closes the window; Escape and the close box run Exit.
    void accept() override;
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TapDlg.cpp: the window.
    void BuildControls();
    void OnInitDialog();
    CHoverButton* MakeHoverButton(const char* id, const QString& tooltip, bool flat, int icon);
    void ShowAboutBox();
    void SetDefaultCommand(const char* id);
    void ShowStatus(const QString& text);
    void ClearStatus();
    // An error box captioned with the tap's name, after a beep.
    void ErrorBox(const QString& text);

    // TapDlgLists.cpp: the station and channel lists.
    void RefillStationList();
    void ClearChannelList();
    void AddStationChannels(const std::string& name);
    void RemoveStationChannels(const QString& name);
    void SortChannelList();
    void RefreshChannelChecks();
    void RefreshChannelTimes();
    int CountSelectedChannels() const;
    int ChannelColumnCount() const { return static_cast<int>(m_traits.channelColumns.size()); }
    void SizeColumns();
    void SaveColumnWidths() const;
    void LoadColumnWidths();
    void OnStationListClick(const QPoint& pos);
    void OnChannelListClick(const QPoint& pos);
    void OnChannelDblClick(const QPoint& pos);

    // TapDlgTime.cpp: the time window.
    void ApplyTimeFormat();
    double GetBeginTime() const;
    double GetEndTime() const;
    static double EditTime(const CDateTimeEdit* edit);
    static void SetEditTime(CDateTimeEdit* edit, double seconds);
    bool UpdateTimeEdits();

    // TapDlgCommands.cpp: the server queries and the retrieval.
    // The configuration query with its status line; false after the error box.
    bool QueryConfig(const QString& failureText);
    void ShowConnecting();
    void FillServerCombo();
    void AddServerToHistory(const std::string& name);
    void EnableAllControls();
    void DisableAllControls();
    void StartFetch(const QString& wfdiscPath);
    void OnFetchDone();
    void EndRun();
    // Exit during a retrieval: asks whether to stop it and, on Yes, stops it.  true
    // when the run was stopped; a run that ends by itself while the question is open
    // closes the question and ends as usual, with false.
    bool StopRetrieval();
    void CloseStopQuestion();
    void RestoreFolder();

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
    std::unique_ptr<CTapWorkerLink> m_workerLink;
    CFetchThread m_fetchThread;
    bool m_columnsSized = false;
    bool m_retrieving = false;
    bool m_askingStop = false;      // the stop question is open
    bool m_fetchDonePending = false; // the run ended while it was open
};
