// The viewer as a program: its command line, its settings file ".\lorvane.ini", the
// menus filled from settings and from the filter table, the posted commands, and
// CViewerApp, which runs start-up in order and routes early input to the splash window.
//
// A thin main() reads:
//     QApplication qt(argc, argv);
//     CViewerApp app(qt.arguments());
//     if (!app.InitInstance([] { return new CMainFrame; })) return 1;
//     return qt.exec();
#pragma once

#include "controls/CommandEvent.h"
#include "viewer/model/ViewerSettings.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QMenu;
class QWidget;

// Menu item ids of the gain steps and the filters (id = base + index).
constexpr int ID_GAIN_FIRST = 5000;
constexpr int ID_FILTER_FIRST = 5500;

// The About box's link label; its id is also the string that holds the address.
constexpr int IDC_ABOUT_LINK = 1010;
constexpr int IDC_LINK_CURSOR = 136;
constexpr int IDR_MAINFRAME = 128;

// The command line as the viewer reads it: only arguments that begin with "-" are
// switches (so "/" can begin an absolute path); the first other argument is the table's
// path, further ones are ignored.
struct ViewerCommandLine {
    QString path;
    bool showSplash = true;  // off when started embedded or for automation
    bool openTable = true;   // off with the print, DDE and unregister switches
};

// `arguments` without the program name.
ViewerCommandLine ParseViewerCommandLine(const QStringList& arguments);

// What command 700 does with the command line.
enum class CommandLineOpen {
    Nothing,     // a switch that asks for no window of tables
    AskForFile,  // no path: the open-file dialog
    LoadFile,    // the path names a regular file
    NotFound,    // the path names nothing usable
};
CommandLineOpen DecideCommandLineOpen(const ViewerCommandLine& commandLine);

// Command 700's whole work for the frame: asks for a table (askForTable), or makes the
// table's folder current and hands its absolute path to loadTable, or shows
// "File '%s'not found" and closes the frame, which ends the program. The frame's
// handler reads:
//     auto load = [this](const QString& path) { m_view.LoadWfdisc(path); };
//     OpenCommandLineTable(app->CommandLine(), this,
//                          [&] { const QString p = AskForWfdiscTable(this); if (!p.isEmpty()) load(p); },
//                          load);
void OpenCommandLineTable(const ViewerCommandLine& commandLine, QWidget* frame,
                          const std::function<void()>& askForTable,
                          const std::function<void(const QString&)>& loadTable);

// The gain steps of ReadGainStepTexts as menu texts.
QStringList ReadGainSteps(const std::string& iniPath = ViewerIniPath());

// Appends "GAIN<step>" items with ids 5000 + i (as the action's data and object name).
void BuildGainMenu(QMenu* ampPopup, const QStringList& gainSteps);

// Appends one item per filter-table entry with ids 5500 + index.
void BuildFilterMenu(QMenu* filterPopup);

// The application object: one per process, made after the QApplication.
class CViewerApp : public QObject
{
    Q_OBJECT
public:
    explicit CViewerApp(const QStringList& qtArguments);
    ~CViewerApp() override;

    // Start-up: splash enabled by the command line, the C locale for numbers and times,
    // the settings file's folder recorded, the frame made by createFrame (which shows
    // the splash window as it is built) and shown maximised. False when no frame came.
    bool InitInstance(const std::function<QWidget*()>& createFrame);

    // The About command (57664): the common About box with the viewer's icon and link.
    static void ShowAboutBox(QWidget* parent);

    const ViewerCommandLine& CommandLine() const { return m_commandLine; }
    QWidget* MainWindow() const { return m_mainWindow; }

protected:
    // Early input goes to the splash window first (key or button presses hide it and
    // are swallowed).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewerCommandLine m_commandLine;
    QPointer<QWidget> m_mainWindow;
};

// After QApplication is built: numbers and times in texts and files use the C locale.
void RestoreCLocale();

// Makes the viewer's pictures (":/bitmap/104", ":/icon/128") available; they live in the
// static viewer library, which the linker would otherwise leave out. Idempotent.
void InitViewerResources();
