/*
 * Main window: lays out the data view above a fixed-height preview strip, and builds the menus, a
 * hidden toolbar and a status readout. Menu items, toolbar buttons and posted command events all
 * arrive at OnCommand. OnCommand tries the gain and filter id ranges first, then a fixed switch,
 * the amplitude rules, trace commands and finally view commands. The constructor's order matters:
 * menus must exist before the gain items are added, and every item must exist before
 * ConnectCommands runs. ConnectCommands must run before the Auto rule is selected.
 */
#include "MainFrame.h"

#include "viewer/model/Filter.h"
#include "MouseHandler.h"
#include "OpenFileDlg.h"
#include "PreviewWnd.h"
#include "ScrollLock.h"
#include "SplashWindow.h"
#include "TracePrinter.h"
#include "viewer/DataView.h"
#include "controls/Resources.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <array>

namespace {

// String resource id whose text, thirty spaces, sets the readout's starting minimum width.
constexpr int IDS_READOUT_WIDTH = 800;
constexpr int IDR_TOOLBAR = 128;
// Width of each icon cut from the toolbar bitmap strip.
constexpr int kToolButtonWidth = 16;
constexpr int kSeparator = 0;

// The toolbar's buttons in order, 0 for a separator.
constexpr std::array<int, 16> kToolBarButtons = {
    ID_FILE_OPEN,         ID_SELECT_CHANNELS,   kSeparator,         ID_SHIFT_DOWN,          ID_SHIFT_UP,
    ID_SHIFT_LEFT,        ID_SHIFT_RIGHT,       kSeparator,         ID_FIT_AMPLITUDE,       ID_EXPAND_VERTICAL,
    ID_CONTRACT_VERTICAL, ID_CONTRACT_HORIZONTAL, ID_EXPAND_HORIZONTAL, ID_ALIGN_VERTICAL, kSeparator,
    ID_APP_ABOUT,
};

// One amplitude rule: its menu id, its item text, and the view member that applies it.
struct AmpItem {
    int id;
    const char* text;
    const char* title;  // of the amplitude popup while the rule holds
    void (CDataView::*apply)();
};
const std::array<AmpItem, 5> kAmpItems = {{
    {ID_AMP_FIXED, "Fixed", "Ampl:Fx", &CDataView::SetAmpFixed},
    {ID_AMP_AUTO, "Auto", "Ampl:A", &CDataView::SetAmpAuto},
    {ID_AMP_AUTO0, "Auto0", "Ampl:A0", &CDataView::SetAmpAuto0},
    {ID_AMP_AUTO1, "Auto1", "Ampl:A1", &CDataView::SetAmpAuto1},
    {ID_AMP_AUTOA, "AutoA", "Ampl:AA", &CDataView::SetAmpAutoA},
}};

} // namespace

// Returns whether the text parsed as a gain step; the byte overload writes factor.
bool ParseGainStep(const QString& itemText, double& factor)
{
    // Letters beyond Latin-1 become '?', which no gain step holds.
    const QByteArray text = itemText.toLatin1();
    return ParseGainStep(std::string_view(text.constData(), static_cast<size_t>(text.size())), factor);
}

// The view starts one pixel below the toolbar and ends where the preview begins. The preview has
// height kPreviewHeight and sits just above the status bar. With clientBottom 620 and status 20,
// previewTop is 600 - kPreviewHeight.
FrameChildRects LayoutFrameChildren(int clientWidth, int clientBottom, int statusHeight, int toolbarHeight)
{
    const int viewTop = toolbarHeight + 1;
    const int previewTop = clientBottom - statusHeight - kPreviewHeight;
    return {QRect(0, viewTop, clientWidth, previewTop - viewTop), QRect(0, previewTop, clientWidth, kPreviewHeight)};
}

CMainFrame::CMainFrame(ViewerCommandLine commandLine, QWidget* parent)
    : QMainWindow(parent), m_commandLine(std::move(commandLine)), m_chooseTable(AskForWfdiscTable)
{
    InitViewerResources();
    SetStringResource(IDC_PREVIEW, QStringLiteral("Preview Window"));
    SetStringResource(IDS_READOUT_WIDTH, QString(30, QLatin1Char(' ')));
    setWindowTitle(QStringLiteral("Lorvane"));
    // With no primary screen, the window keeps its default geometry.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setFocusPolicy(Qt::StrongFocus);

    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    // View and preview are placed by hand in LayoutChildren, not by a layout, so the client's
    // resizes are filtered below.
    m_view = new CDataView(client);
    m_view->setObjectName(QString::number(IDC_DATA_VIEW));
    auto status = [this](const QString& text) { SetStatusText(text); };
    m_preview = new CPreviewWnd(m_view, status, client);
    m_preview->setToolTip(LoadStringResource(IDC_PREVIEW));
    m_mouse = new CDataViewMouse(m_view, status);
    connect(m_view, &CDataView::previewRedrawRequested, m_preview, &CPreviewWnd::Render);
    connect(m_view, &CDataView::previewInvalidateRequested, m_preview, qOverload<>(&QWidget::update));
    client->installEventFilter(this);

    CreateToolBar();
    CreateStatusBar();
    CreateMenus();
    // Needs m_ampPopup from CreateMenus, and must run before ConnectCommands so that the gain
    // items get connected too.
    BuildGainMenu(m_ampPopup, ReadGainSteps());
    ConnectCommands();
    // Checks the Auto item, titles the popup and applies the rule. Action lookups in OnAmp need
    // the menus built first.
    OnCommand(ID_AMP_AUTO);
    LayoutChildren();
    CSplashWindow::ShowSplash(this);
}

CMainFrame::~CMainFrame() = default;

// The id is stored twice: as data, for ConnectCommands, and as the object name, for Action
// lookups.
QAction* CMainFrame::AddCommand(QMenu* popup, const QString& text, int id)
{
    QAction* action = popup->addAction(text);
    action->setData(id);
    action->setObjectName(QString::number(id));
    return action;
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    AddCommand(file, QStringLiteral("Open..."), ID_FILE_OPEN);
    AddCommand(file, QStringLiteral("Select channels..."), ID_SELECT_CHANNELS);
    AddCommand(file, QStringLiteral("Print"), ID_FILE_PRINT);
    AddCommand(file, QStringLiteral("Exit"), ID_APP_EXIT);

    QMenu* traces = bar->addMenu(QStringLiteral("Traces"));
    AddCommand(traces, QStringLiteral("Select"), ID_TRACES_SELECT);
    AddCommand(traces, QStringLiteral("Delete"), ID_TRACES_DELETE);
    AddCommand(traces, QStringLiteral("Original"), ID_TRACES_ORIGINAL);
    AddCommand(traces, QStringLiteral("Select All"), ID_TRACES_SELECT_ALL);
    AddCommand(traces, QStringLiteral("Delete All"), ID_TRACES_DELETE_ALL);

    m_ampPopup = bar->addMenu(QStringLiteral("AMP:"));
    for (const AmpItem& item : kAmpItems)
        AddCommand(m_ampPopup, QString::fromLatin1(item.text), item.id)->setCheckable(true);
    AddCommand(m_ampPopup, QStringLiteral("Clip off"), ID_AMP_CLIP);
    AddCommand(m_ampPopup, QStringLiteral("Invert"), ID_AMP_INVERT);
    AddCommand(m_ampPopup, QStringLiteral("Gain=1"), ID_AMP_GAIN_ONE);

    QMenu* filters = bar->addMenu(QStringLiteral("Filters"));
    AddCommand(filters, QStringLiteral("none"), ID_FILTER_NONE);
    BuildFilterMenu(filters);

    QMenu* commands = bar->addMenu(QStringLiteral("Commands"));
    AddCommand(commands, QStringLiteral("Fit"), ID_FIT);
    AddCommand(commands, QStringLiteral("Set Time"), ID_SET_TIME);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddCommand(help, QStringLiteral("&About Lorvane..."), ID_APP_ABOUT);

}

// Connects each menu-bar action carrying an integer id to OnCommand. A second call would connect
// every item again, so each command would run twice.
void CMainFrame::ConnectCommands()
{
    // Every menu item carries its command id, the gain and filter items included.
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        bool isId = false;
        // Actions without integer data, such as the menus' own actions, give false and are left
        // unconnected.
        const int id = action->data().toInt(&isId);
        if (isId)
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

// Finds the first menu-bar action named with this id; it returns null when there is none.
QAction* CMainFrame::Action(int id) const
{
    return menuBar()->findChild<QAction*>(QString::number(id));
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QString::number(IDR_TOOLBAR));
    m_toolBar->setIconSize(QSize(kToolButtonWidth, 15));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    const QPixmap strip = LoadBitmapResource(QString::number(IDR_TOOLBAR));
    const QList<QPixmap> icons = MakeImageList(strip, kToolButtonWidth, strip.width() / kToolButtonWidth,
                                               QColor(0xC0, 0xC0, 0xC0));
    // The image index advances only for buttons, so the nth icon goes to the nth non-separator
    // button; buttons past the strip's end get an empty icon.
    int image = 0;
    for (int id : kToolBarButtons) {
        if (id == kSeparator) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_toolBar->addAction(image < icons.size() ? QIcon(icons[image]) : QIcon(), QString());
        ++image;
        // Toolbar actions are not under the menu bar, so ConnectCommands never sees them and they
        // are connected here.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // The toolbar is made with its commands, but nothing in the program shows it.
    m_toolBar->hide();
}

void CMainFrame::CreateStatusBar()
{
    m_readout = new QLabel(this);
    const QFontMetrics metrics(statusBar()->font());
    m_readout->setMinimumWidth(metrics.horizontalAdvance(LoadStringResource(IDS_READOUT_WIDTH)));
    statusBar()->addPermanentWidget(m_readout);
}

void CMainFrame::SetStatusText(const QString& text)
{
    // The readout's minimum width only grows, to fit the widest text shown so far.
    const int needed = QFontMetrics(m_readout->font()).horizontalAdvance(text);
    if (needed > m_readout->minimumWidth())
        m_readout->setMinimumWidth(needed);
    m_readout->setText(text);
}

QString CMainFrame::StatusText() const
{
    return m_readout->text();
}

void CMainFrame::LayoutChildren()
{
    QWidget* client = centralWidget();
    const int statusHeight = statusBar()->isVisible() ? statusBar()->height() : 0;
    const int toolbarHeight = m_toolBar->isVisible() ? m_toolBar->height() : 0;
    const FrameChildRects rects =
        LayoutFrameChildren(client->width(), client->height() + statusHeight, statusHeight, toolbarHeight);
    // Compared before setGeometry, since afterwards the sizes always match.
    const bool resized = m_view->size() != rects.view.size();
    m_view->setGeometry(rects.view);
    m_preview->setGeometry(rects.preview);
    // The pictures are drawn anew for the new size once the resizing has settled: one
    // redraw for all the size changes that come in one pass of the event loop.
    if (resized && !m_redrawPending) {
        m_redrawPending = true;
        QTimer::singleShot(0, this, [this] {
            m_redrawPending = false;
            m_view->Render();
        });
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Relayout on every resize of the central widget; all events still go on to the base class.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        LayoutChildren();
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event)
{
    // Commands posted as CCommandEvent take the same path as menu items and are consumed here.
    if (event->type() == CCommandEvent::EventType()) {
        OnCommand(static_cast<CCommandEvent*>(event)->Command());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    // Scroll Lock is recorded first, so the mouse handler's check sees the new state. Escape
    // reaches the mouse handler as character 27.
    if (event->key() == Qt::Key_ScrollLock) {
        NoteScrollLockKey();
        m_mouse->CheckScrollLock();
    }
    else if (event->key() == Qt::Key_Escape)
        m_mouse->OnChar(27);
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::keyReleaseEvent(QKeyEvent* event)
{
    // Releasing Shift removes the mouse handler's crosshair.
    if (event->key() == Qt::Key_Shift)
        m_mouse->RemoveCrosshair();
    QMainWindow::keyReleaseEvent(event);
}

// Returns false only when no handler knows the id. The id ranges are tested first, so ids inside
// them never reach the switch.
bool CMainFrame::OnCommand(int id)
{
    if (id >= ID_GAIN_FIRST && id < ID_GAIN_FIRST + kMaxGainSteps) {
        OnGain(id);
        return true;
    }
    if (id >= ID_FILTER_FIRST && id < ID_FILTER_FIRST + FILTER_COUNT) {
        // The filter index is the offset into the range: ID_FILTER_FIRST + 2 selects filter 2.
        // ID_FILTER_NONE is handled elsewhere as -1.
        m_view->SetFilter(id - ID_FILTER_FIRST);
        return true;
    }
    switch (id) {
    case ID_OPEN_COMMAND_LINE:
        OnOpenCommandLine();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_SELECT_CHANNELS:
        m_view->SelectChannels();
        return true;
    case ID_FILE_PRINT:
        OnPrint();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_APP_ABOUT:
        CViewerApp::ShowAboutBox(this);
        return true;
    case ID_AMP_CLIP:
        OnClip();
        return true;
    case ID_PREVIEW_REDRAW:
        m_preview->Render();
        return true;
    case ID_PREVIEW_INVALIDATE:
        m_preview->update();
        return true;
    default:
        break;
    }
    for (const AmpItem& item : kAmpItems)
        if (item.id == id) {
            OnAmp(id);
            return true;
        }
    return OnTraceCommand(id) || OnViewCommand(id);
}

bool CMainFrame::OnTraceCommand(int id)
{
    switch (id) {
    case ID_TRACES_SELECT:
        m_view->KeepSelected();
        return true;
    case ID_TRACES_DELETE:
        m_view->DeleteSelected();
        return true;
    case ID_TRACES_ORIGINAL:
        m_view->ShowAllTraces();
        return true;
    case ID_TRACES_SELECT_ALL:
        m_view->SelectAllTraces();
        return true;
    case ID_TRACES_DELETE_ALL:
        m_view->UnselectAllTraces();
        return true;
    case ID_AMP_INVERT:
        m_view->ToggleInvert();
        return true;
    case ID_AMP_GAIN_ONE:
        m_view->SetGain(1.0, 0);
        return true;
    case ID_FILTER_NONE:
        m_view->SetFilter(-1);
        return true;
    case ID_FIT:
        m_view->Fit();
        return true;
    case ID_SET_TIME:
        m_view->SetTimeWindow();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnViewCommand(int id)
{
    // Built once on first use; each entry names the view member to call.
    static const QHash<int, void (CDataView::*)()> kToolBarCommands = {
        {ID_EXPAND_HORIZONTAL, &CDataView::ExpandHorizontal},
        {ID_CONTRACT_HORIZONTAL, &CDataView::ContractHorizontal},
        {ID_CONTRACT_VERTICAL, &CDataView::ContractVertical},
        {ID_EXPAND_VERTICAL, &CDataView::ExpandVertical},
        {ID_SHIFT_LEFT, &CDataView::ShiftLeft},
        {ID_SHIFT_RIGHT, &CDataView::ShiftRight},
        {ID_SHIFT_DOWN, &CDataView::ShiftDown},
        {ID_SHIFT_UP, &CDataView::ShiftUp},
    };
    // Reported as handled so they do not count as unknown commands.
    if (id == ID_FIT_AMPLITUDE || id == ID_ALIGN_VERTICAL)
        return true;  // buttons without an operation
    const auto command = kToolBarCommands.constFind(id);
    if (command == kToolBarCommands.constEnd())
        return false;
    (m_view->*command.value())();
    return true;
}

void CMainFrame::OnOpenCommandLine()
{
    // Passes two callbacks: one opens the file dialog, the other loads a given path.
    OpenCommandLineTable(m_commandLine, this, [this] { OnFileOpen(); }, [this](const QString& path) { LoadTable(path); });
}

void CMainFrame::OnFileOpen()
{
    const QString path = m_chooseTable(this);
    // An empty path, as from a cancelled dialog, loads nothing.
    if (!path.isEmpty())
        LoadTable(path);
}

void CMainFrame::LoadTable(const QString& path)
{
    m_view->LoadWfdisc(path);
}

void CMainFrame::OnPrint()
{
    CTracePrinter printer(*m_view);
    printer.PrintJob();
}

// Unchecks every other rule and checks the chosen one. Only the chosen rule retitles the popup and
// is applied.
void CMainFrame::OnAmp(int id)
{
    for (const AmpItem& item : kAmpItems) {
        QAction* action = Action(item.id);
        action->setChecked(item.id == id);
        if (item.id != id)
            continue;
        m_ampPopup->setTitle(QString::fromLatin1(item.title));
        (m_view->*item.apply)();
    }
}

void CMainFrame::OnClip()
{
    const bool off = m_view->ToggleClip() != 0;
    // The item's text follows the state ToggleClip returns, so nonzero shows "Clip Off".
    Action(ID_AMP_CLIP)->setText(off ? QStringLiteral("Clip Off") : QStringLiteral("Clip On"));
}

void CMainFrame::OnGain(int id)
{
    const QAction* action = Action(id);
    double factor = 0;
    // The factor is read from the item's own text. Text that does not parse leaves the gain
    // unchanged.
    if (action && ParseGainStep(action->text(), factor))
        m_view->SetGain(factor, 1);
}
