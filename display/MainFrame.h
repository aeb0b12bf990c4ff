// The display's one top-level window: a toolbar with either the stopped buttons (Run,
// Config, About) or the running ones (Stop and the vertical scaling commands), the
// trace window over the overview strip, and a status bar whose second pane shows the
// read-outs.  It starts and stops runs, opens the settings sheet and paces the
// refreshes with a one-second timer.
#pragma once

#include "display/model/Acquisition.h"
#include "display/model/RefreshPacer.h"

#include <QBasicTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

struct DisplayContext;
class CDBPickView;
class COverviewWnd;
class CTraceWnd;
class QAction;
class QLabel;
class QToolBar;

class MainFrame : public QMainWindow, public AcquisitionUi {
    Q_OBJECT
public:
    explicit MainFrame(DisplayContext& context, QWidget* parent = nullptr);
    ~MainFrame() override;

    // Runs a command; false for an id the frame does not know or the edition lacks.
    bool OnCommand(int id);
    bool HasCommand(int id) const;

    void OnRun();
    void OnConfig();
    void OnStop();
    void OnUpdateView();
    void OnAcquisitionEnded();
    // Command 32780: a new data-processing window over the trace window, which the
    // frame closes with itself.
    void OnRunDataProcessingWindow();
    std::vector<CDBPickView*> DataProcessingWindows() const;
    // One tick of the one-second timer.
    void OnTimer();

    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Posts command 556 to the frame (from the acquisition thread).
    void PostAcquisitionEnded() override;

    CTraceWnd* TraceWnd() const { return m_traceWnd; }
    COverviewWnd* OverviewWnd() const { return m_overviewWnd; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The toolbar resource shown: 128 stopped, 134 running.
    int ToolBarId() const { return m_toolBarId; }
    QAction* Action(int id) const;
    bool TimerActive() const { return m_timer.isActive(); }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void LoadToolBar(int id);
    void LayoutChildren();
    // The run's thread has ended or was told to: it is joined, the channels and
    // pictures go, and the stopped toolbar comes back.
    void EndRun();
    void CloseDataProcessingWindows();

    DisplayContext& m_context;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_statusPane = nullptr;
    CTraceWnd* m_traceWnd = nullptr;
    COverviewWnd* m_overviewWnd = nullptr;
    std::map<int, QAction*> m_actions;
    std::vector<QPointer<CDBPickView>> m_pickViews;
    int m_toolBarId = 0;
    QBasicTimer m_timer;
    CRefreshPacer m_pacer;
};
