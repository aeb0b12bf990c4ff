/*
 * Builds and drives the display's main window and routes all of its commands. The constructor
 * makes the status pane, every toolbar action and the trace and overview windows, and wires their
 * signals to the frame. Buttons, posted command events and the trace window's update request all
 * reach OnCommand, which first asks HasCommand whether the edition has that command. A run starts
 * in OnRun, which swaps in the running toolbar, starts acquisition and starts the timer. OnStop
 * only clears the run flag and wakes the thread; the thread then posts the ended command, and
 * EndRun joins it, stops acquisition, clears the overview and brings back the stopped toolbar.
 * Closing or destroying the frame first closes the data-processing windows and ends any run still
 * going.
 */
#include "display/MainFrame.h"

#include "controls/AnsiVarFont.h"
#include "controls/CommandEvent.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "controls/WaitCursor.h"
#include "display/DBPickView.h"
#include "display/OverviewWnd.h"
#include "display/PropertySheet.h"
#include "display/RealTimeApp.h"
#include "display/SelectChan.h"
#include "display/SettingsPages.h"
#include "display/TraceWnd.h"
#include "display/model/FrameLayout.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>

namespace {

// The resource ids of the two toolbar bitmaps; LoadToolBar records the shown one for ToolBarId.
constexpr int kToolBarStopped = 128;
constexpr int kToolBarRunning = 134;
// These are set only as object names on the toolbar, the status bar and the status pane.
constexpr int kToolBarId = 59392;
constexpr int kStatusBarId = 59393;
constexpr int kStatusPaneId = 34000;
constexpr int kStatusPaneWidth = 250;
// The timer fires every second while a run is active; the pacer decides which of those ticks
// refresh the windows.
constexpr int kTimerPeriodMs = 1000;

// The buttons of the two toolbars in order; 0 is a separator.
const int kStoppedButtons[] = {ID_RUN, ID_CONFIG, 0, ID_APP_ABOUT};
// The non-zero entries take images in order from their toolbar's bitmap: 7 here and 3 in the
// stopped list, the same counts CreateActions cuts. ID_FIT_BUFFERED, for example, is the third
// non-zero entry, so it gets image 2.
const int kRunningButtons[] = {ID_STOP,           0,           ID_FIT_DISPLAYED, ID_FIT_BUFFERED, ID_EXPAND_VERTICAL,
                               ID_CONTRACT_VERTICAL, 0,        ID_SHIFT_DOWN,    ID_SHIFT_UP};

// The command prompt of a string: the status-bar text before the line break, the
// tooltip after it.
void SetPrompt(QAction* action, int id)
{
    // "Stop\nStop" splits at index 4 into the status tip "Stop" and the tooltip "Stop". "Update
    // view" has no break, so indexOf gives -1, left(-1) returns the whole string, and both tips
    // get the full text.
    const QString prompt = LoadStringResource(id);
    const qsizetype lineBreak = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(prompt.left(lineBreak));
    action->setToolTip(lineBreak < 0 ? prompt : prompt.mid(lineBreak + 1));
}

} // namespace

MainFrame::MainFrame(DisplayContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QLatin1String(context.edition.title));

    statusBar()->setObjectName(QString::number(kStatusBarId));
    m_statusPane = new QLabel(this);
    m_statusPane->setObjectName(QString::number(kStatusPaneId));
    m_statusPane->setFixedWidth(kStatusPaneWidth);
    m_statusPane->setFont(ansiVarFont());
    statusBar()->addPermanentWidget(m_statusPane);

    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QString::number(kToolBarId));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    // The actions of both toolbars are made once here; LoadToolBar later only chooses which ones
    // the toolbar shows, and it starts with the stopped set.
    CreateActions();
    LoadToolBar(kToolBarStopped);

    // No layout manages the two windows. The event filter on the client widget calls
    // LayoutChildren on every resize, and that places them.
    auto* client = new QWidget(this);
    setCentralWidget(client);
    m_traceWnd = new CTraceWnd(context, client);
    m_overviewWnd = new COverviewWnd(context, m_traceWnd, client);
    client->installEventFilter(this);
    // The trace window's update request goes through OnCommand, so it ends in OnUpdateView and
    // redraws the overview.
    connect(m_traceWnd, &CTraceWnd::updateView, this, [this] { OnCommand(ID_UPDATE_VIEW); });
    connect(m_traceWnd, &CTraceWnd::statusText, this, &MainFrame::SetStatusText);
    connect(m_overviewWnd, &COverviewWnd::statusText, this, &MainFrame::SetStatusText);
}

MainFrame::~MainFrame()
{
    // The data-processing windows read the trace window.
    CloseDataProcessingWindows();
    // The acquisition thread posts to this frame as it ends: it must be gone first.
    if (m_traceWnd->AcquisitionStarted()) {
        // OnStop only tells the thread to end, and the join then waits for it to return.
        OnStop();
        m_traceWnd->JoinAcquisition();
    }
}

void MainFrame::CreateActions()
{
    // Each bitmap is cut into 16-pixel-wide images, 3 for the stopped toolbar and 7 for the
    // running one.
    const QList<QPixmap> stopped =
        MakeImageList(LoadBitmapResource(QString::number(kToolBarStopped)), 16, 3, QColor(255, 0, 255));
    const QList<QPixmap> running =
        MakeImageList(LoadBitmapResource(QString::number(kToolBarRunning)), 16, 7, QColor(255, 0, 255));
    const auto add = [this](int id, const QList<QPixmap>& images, int index) {
        auto* action = new QAction(this);
        action->setObjectName(QString::number(id));
        action->setData(id);
        // An id whose index is past the image count still gets an action, only without an icon.
        if (index < images.size())
            action->setIcon(QIcon(images[index]));
        SetPrompt(action, id);
        // Each button goes through OnCommand, so an id the edition lacks does nothing even if it
        // is triggered.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = action;
    };
    // The index counts only non-zero ids, so a separator uses no image. Both lists start again at
    // image 0.
    int index = 0;
    for (const int id : kStoppedButtons)
        if (id != 0)
            add(id, stopped, index++);
    index = 0;
    for (const int id : kRunningButtons)
        if (id != 0)
            add(id, running, index++);
}

void MainFrame::LoadToolBar(int id)
{
    // The toolbar is emptied and refilled. Any id other than the running one gives the stopped
    // buttons.
    m_toolBar->clear();
    const auto fill = [this](const auto& buttons) {
        for (const int button : buttons) {
            // Separators are always added. A command the edition lacks is left off, and that is
            // why the shown buttons can differ from the lists.
            if (button == 0)
                m_toolBar->addSeparator();
            else if (HasCommand(button))
                m_toolBar->addAction(m_actions.at(button));
        }
    };
    if (id == kToolBarRunning)
        fill(kRunningButtons);
    else
        fill(kStoppedButtons);
    m_toolBarId = id;
}

QAction* MainFrame::Action(int id) const
{
    const auto found = m_actions.find(id);
    // Returns null for an id that has no action.
    return found == m_actions.end() ? nullptr : found->second;
}

// Only two commands depend on the edition. Every other id, unknown ones too, passes here, and
// OnCommand's default case then rejects an unknown id.
bool MainFrame::HasCommand(int id) const
{
    const DisplayEdition& edition = m_context.edition;
    if (id == ID_FIT_BUFFERED)
        return edition.twoFitCommands;
    if (id == ID_RUN_DATA_PROCESSING_WINDOW)
        return edition.dataProcessingWindow;
    return true;
}

bool MainFrame::OnCommand(int id)
{
    if (!HasCommand(id))
        return false;
    switch (id) {
    case ID_RUN:
        OnRun();
        return true;
    case ID_CONFIG:
        OnConfig();
        return true;
    case ID_APP_ABOUT:
        CRealTimeApp::ShowAboutBox(this, m_context.edition);
        return true;
    case ID_STOP:
        OnStop();
        return true;
    case ID_FIT_DISPLAYED:
        // With one fit command it fits to all buffered data.
        m_traceWnd->FitVertical(m_context.edition.twoFitCommands ? kFitDisplayed : kFitBuffered);
        return true;
    case ID_FIT_BUFFERED:
        m_traceWnd->FitVertical(kFitBuffered);
        return true;
    case ID_EXPAND_VERTICAL:
        m_traceWnd->ExpandVertical();
        return true;
    case ID_CONTRACT_VERTICAL:
        m_traceWnd->ContractVertical();
        return true;
    case ID_SHIFT_UP:
        m_traceWnd->ShiftGraphUp();
        return true;
    case ID_SHIFT_DOWN:
        m_traceWnd->ShiftGraphDown();
        return true;
    case ID_UPDATE_VIEW:
        OnUpdateView();
        return true;
    case ID_ACQUISITION_ENDED:
        OnAcquisitionEnded();
        return true;
    case ID_RUN_DATA_PROCESSING_WINDOW:
        OnRunDataProcessingWindow();
        return true;
    default:
        return false;
    }
}

void MainFrame::OnRun()
{
    // A run that needs a selection and has no selected channel only shows the message. The
    // toolbar, the timer and the run state stay as they are.
    if (m_context.edition.runNeedsSelection && m_context.stationList.CountSelected() == 0) {
        uiServices().messageBox(this, QStringLiteral("No channels selected"), QApplication::applicationDisplayName(),
                                MB_OK | MB_ICONSTOP);
        return;
    }
    // The running toolbar is shown before the thread starts and taken back if it cannot start. The
    // frame itself is passed as the AcquisitionUi that the thread posts back to.
    LoadToolBar(kToolBarRunning);
    if (!m_traceWnd->StartAcquisition(*this)) {
        // The thread could not be started: nothing runs, the display stays stopped.
        LoadToolBar(kToolBarStopped);
        return;
    }
    // The pacer starts counting again with this run, and only after acquisition has really
    // started.
    m_pacer.Restart();
    m_timer.start(kTimerPeriodMs, this);
}

void MainFrame::OnConfig()
{
    // A modal sheet with three pages over the shared context. The pages write nothing unless they
    // are applied through the sheet's OK or Apply.
    CPropertySheet sheet(QStringLiteral("Set All Parameters"), this);
    sheet.AddPage(new CSelectChan(m_context));
    sheet.AddPage(new CNetworkPage(m_context));
    sheet.AddPage(new CDisplayParamDlg(m_context));
    sheet.exec();
}

void MainFrame::OnStop()
{
    // Clearing the run flag also stops OnTimer and COverviewWnd::Redraw. The join and the toolbar
    // change wait until the thread posts ID_ACQUISITION_ENDED.
    m_timer.stop();
    m_context.runFlag = 0;
    m_traceWnd->WakeAcquisition();
}

void MainFrame::OnRunDataProcessingWindow()
{
    auto* view = new CDBPickView(m_context, m_traceWnd);
    // Made over the whole desktop, as the frame is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        view->setGeometry(screen->availableGeometry());
    view->show();
    view->BuildFromDisplay();
    // A QPointer becomes null when its view is deleted. Dropping those entries before adding the
    // new one keeps closed windows from piling up in the list.
    m_pickViews.erase(std::remove(m_pickViews.begin(), m_pickViews.end(), nullptr), m_pickViews.end());
    m_pickViews.emplace_back(view);
}

std::vector<CDBPickView*> MainFrame::DataProcessingWindows() const
{
    // Only the views still alive are returned.
    std::vector<CDBPickView*> views;
    for (const QPointer<CDBPickView>& view : m_pickViews)
        if (view != nullptr)
            views.push_back(view);
    return views;
}

void MainFrame::CloseDataProcessingWindows()
{
    // Each deletes itself when it closes.
    for (CDBPickView* view : DataProcessingWindows())
        delete view;
    // The list is emptied, since every view it held has just been deleted.
    m_pickViews.clear();
}

void MainFrame::OnUpdateView()
{
    m_overviewWnd->Redraw();
}

void MainFrame::OnAcquisitionEnded()
{
    WaitCursor wait;
    EndRun();
}

void MainFrame::EndRun()
{
    // Also the end of a run whose watchdog could not start: nothing may run on.
    m_timer.stop();
    m_context.runFlag = 0;
    // The thread is joined before StopAcquisition, so it is no longer running when acquisition is
    // stopped and the overview is cleared.
    m_traceWnd->JoinAcquisition();
    m_traceWnd->StopAcquisition();
    m_overviewWnd->Clear();
    LoadToolBar(kToolBarStopped);
}

void MainFrame::OnTimer()
{
    if (m_context.runFlag == 0)
        return;
    // The pacer is given the refresh setting and decides whether this tick refreshes. Most ticks
    // may return here.
    if (!m_pacer.Tick(m_context.settings.refreshTime))
        return;
    m_traceWnd->Refresh();
    m_overviewWnd->Redraw();
}

void MainFrame::SetStatusText(const QString& text)
{
    m_statusPane->setText(text);
}

QString MainFrame::StatusText() const
{
    return m_statusPane->text();
}

void MainFrame::PostAcquisitionEnded()
{
    // This posts rather than calls, so ID_ACQUISITION_ENDED runs later on the frame's own thread
    // through event().
    PostCommand(this, ID_ACQUISITION_ENDED);
}

bool MainFrame::event(QEvent* event)
{
    // Every command event is taken as handled, even when OnCommand rejects its id.
    if (event->type() == CCommandEvent::EventType()) {
        OnCommand(static_cast<CCommandEvent*>(event)->Command());
        return true;
    }
    return QMainWindow::event(event);
}

void MainFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        QMainWindow::timerEvent(event);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter's result is passed on, so the resize still reaches the client widget.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        LayoutChildren();
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::LayoutChildren()
{
    // PlaceFrameChildren works in frame coordinates, so each place is moved by the client's
    // offset. With the client at (0, 26) in the frame, a place with top 26 becomes top 0 inside
    // the client.
    const QPoint origin = centralWidget()->mapTo(this, QPoint(0, 0));
    const int toolBarHeight = m_toolBar->isVisible() ? m_toolBar->height() : 0;
    const FramePlaces places =
        PlaceFrameChildren(width(), height(), statusBar()->isVisible() ? statusBar()->height() : 0, toolBarHeight);
    const auto place = [&origin](QWidget* child, const ChildPlace& at) {
        child->setGeometry(at.left - origin.x(), at.top - origin.y(), at.width, at.height);
    };
    place(m_traceWnd, places.trace);
    place(m_overviewWnd, places.overview);
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    CloseDataProcessingWindows();
    // Closing during a run: the run ends and its threads are waited for before
    // anything they use goes.
    if (m_traceWnd->AcquisitionStarted()) {
        OnStop();
        // EndRun joins the thread here at once instead of waiting for the posted ended command.
        EndRun();
    }
    QMainWindow::closeEvent(event);
}
