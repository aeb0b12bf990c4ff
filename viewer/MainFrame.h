// The viewer's one top-level window: the data view over the preview strip, a status bar
// with a read-out pane, a toolbar that is made but kept hidden, and the menu bar whose
// commands it turns into operations of the data view, the display list, the printout
// and the dialogs. It also keeps the amplitude popup's title and checks, the clipping
// item's text and the gain steps.
#pragma once

#include "viewer/ViewerApp.h"

#include <QMainWindow>
#include <QRect>
#include <QString>

#include <functional>

class CDataView;
class CDataViewMouse;
class CPreviewWnd;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

// Command ids of the menus and the toolbar.
enum ViewerCommand : int {
    ID_FILE_OPEN = 57601,
    ID_SELECT_CHANNELS = 32771,
    ID_FILE_PRINT = 32805,
    ID_APP_EXIT = 32802,
    ID_TRACES_SELECT = 32785,
    ID_TRACES_DELETE = 32786,
    ID_TRACES_ORIGINAL = 32787,
    ID_TRACES_SELECT_ALL = 32788,
    ID_TRACES_DELETE_ALL = 32790,
    ID_AMP_FIXED = 32791,
    ID_AMP_AUTO = 32792,
    ID_AMP_AUTO0 = 32796,
    ID_AMP_AUTO1 = 32797,
    ID_AMP_AUTOA = 32795,
    ID_AMP_CLIP = 32794,
    ID_AMP_INVERT = 32798,
    ID_AMP_GAIN_ONE = 32799,
    ID_FILTER_NONE = 32804,
    ID_FIT = 32803,
    ID_SET_TIME = 32801,
    ID_EXPAND_HORIZONTAL = 32780,
    ID_CONTRACT_HORIZONTAL = 32779,
    ID_CONTRACT_VERTICAL = 32778,
    ID_EXPAND_VERTICAL = 32783,
    ID_SHIFT_LEFT = 32774,
    ID_SHIFT_RIGHT = 32775,
    ID_SHIFT_DOWN = 32772,
    ID_SHIFT_UP = 32784,
    ID_FIT_AMPLITUDE = 32782,
    ID_ALIGN_VERTICAL = 32781,
    ID_APP_ABOUT = 57664,
};

constexpr int IDC_DATA_VIEW = 901;
constexpr int IDC_PREVIEW = 902;
constexpr int kPreviewHeight = 35;

// ParseGainStep of viewer/model/ViewerSettings.h on a menu item's text.
bool ParseGainStep(const QString& itemText, double& factor);

// Where the frame's children go in a client area clientBottom rows high: the data view
// from just under the toolbar to 35 rows above the status bar, the preview strip in
// those 35 rows.
struct FrameChildRects {
    QRect view;
    QRect preview;
};
FrameChildRects LayoutFrameChildren(int clientWidth, int clientBottom, int statusHeight, int toolbarHeight);

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Asks for a table to open: its absolute path, or "" when the user cancelled.
    using TableChooser = std::function<QString(QWidget* parent)>;

    explicit CMainFrame(ViewerCommandLine commandLine = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Runs a menu or toolbar command; false for an id the frame does not know.
    bool OnCommand(int id);

    // Shows text in the status bar's read-out pane, widening the pane when it is too
    // narrow for it.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    void SetTableChooser(TableChooser chooser) { m_chooseTable = std::move(chooser); }

    CDataView* View() const { return m_view; }
    CPreviewWnd* Preview() const { return m_preview; }
    CDataViewMouse* Mouse() const { return m_mouse; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QLabel* ReadoutPane() const { return m_readout; }
    // The menu item of a command id, or nullptr.
    QAction* Action(int id) const;
    // Popup 2 of the menu bar, whose title names the amplitude rule.
    QMenu* AmpPopup() const { return m_ampPopup; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateMenus();
    QAction* AddCommand(QMenu* popup, const QString& text, int id);
    void ConnectCommands();
    void CreateToolBar();
    void CreateStatusBar();
    void LayoutChildren();
    void OnOpenCommandLine();
    void OnFileOpen();
    void LoadTable(const QString& path);
    void OnPrint();
    void OnAmp(int id);
    void OnClip();
    void OnGain(int id);
    bool OnViewCommand(int id);
    bool OnTraceCommand(int id);

    ViewerCommandLine m_commandLine;
    CDataView* m_view = nullptr;
    CPreviewWnd* m_preview = nullptr;
    CDataViewMouse* m_mouse = nullptr;
    QMenu* m_ampPopup = nullptr;
    QLabel* m_readout = nullptr;
    QToolBar* m_toolBar = nullptr;
    TableChooser m_chooseTable;
    bool m_redrawPending = false;  // a redraw for a new view size is queued
};
