/*
 * Holds the settings, the station list and the run flag for the whole process, and starts the
 * display. InitInstance fixes the C locale for numbers and times, registers the resources and
 * command prompts, starts sockets, loads the settings over the edition's defaults, builds the
 * shared DisplayContext over these globals, and shows the main frame maximised. RunRealTimeApp
 * ties this start-up to the Qt event loop.
 */
#include "display/RealTimeApp.h"

#include "controls/AboutDlg.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "display/MainFrame.h"
#include "platform/profile.h"
#include "platform/sockets.h"

#include <QApplication>
#include <QScreen>
#include <clocale>

DisplaySettings g_settings;
CSelectionList g_stationList;
std::atomic<int> g_runFlag{0};

namespace {

constexpr int IDR_MAINFRAME = 128;

// The command prompts of the string table: status-bar text, line break, tooltip.
struct Prompt {
    int id;
    const char* text;
};
// ID_FIT_DISPLAYED is missing from this table because its prompt comes from the edition.
const Prompt kPrompts[] = {
    {ID_RUN, "Run Skellan\nRun"},
    {ID_CONFIG, "Config\nConfig"},
    {ID_STOP, "Stop\nStop"},
    {ID_EXPAND_VERTICAL, "Expand vertical\nExpand vertical"},
    {ID_CONTRACT_VERTICAL, "Contract vertical\nContract vertical"},
    {ID_SHIFT_DOWN, "Shift graph down\nShift graph down"},
    {ID_SHIFT_UP, "Shift graph up\nShift graph up"},
    {ID_FIT_BUFFERED, "Fit buffered signal data to window\nFit buffered signal data to window"},
    {ID_UPDATE_VIEW, "Update view"},
    {ID_RUN_DATA_PROCESSING_WINDOW, "Run data processing window"},
};

} // namespace

void InitDisplayResources(const DisplayEdition& edition)
{
    Q_INIT_RESOURCE(display);
    for (const Prompt& prompt : kPrompts)
        SetStringResource(prompt.id, QLatin1String(prompt.text));
    SetStringResource(ID_FIT_DISPLAYED, QLatin1String(edition.fitPrompt));
}

CRealTimeApp::CRealTimeApp(const DisplayEdition& edition)
    : m_edition(edition)
{
}

CRealTimeApp::~CRealTimeApp() = default;

bool CRealTimeApp::InitInstance()
{
    // Every number in the settings file is written and read with a point.
    std::setlocale(LC_NUMERIC, "C");
    // Times are also formatted in the C locale.
    std::setlocale(LC_TIME, "C");
    profileRememberStartFolder();
    InitDisplayResources(m_edition);
    // If sockets fail to start, start-up stops before any settings are read or any window exists.
    if (!wsaStartup()) {
        uiServices().messageBox(nullptr, QStringLiteral("Windows sockets initialization failed."),
                                QApplication::applicationDisplayName(), MB_OK | MB_ICONERROR);
        return false;
    }
    const std::string iniPath = profileFixPath(m_edition.iniPath);
    // The file's values are loaded over a fresh copy of the edition's defaults.
    g_settings = m_edition.defaults;
    LoadConfigSettings(g_settings, iniPath);
    // The context refers to the global settings, station list and run flag, so the frame and its
    // windows all share them.
    m_context.reset(new DisplayContext{m_edition, iniPath, g_settings, g_stationList, g_runFlag, SystemWholeSecondsUtc, {}});
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    m_frame = std::make_unique<MainFrame>(*m_context);
    // Made over the whole desktop, then maximised (a desktop without a window manager
    // leaves it at that size).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    // The station list is read only after the frame is shown, and only in editions that keep it in
    // memory.
    if (m_edition.stationListInMemory)
        g_stationList.LoadFromIni(iniPath, m_edition.locationCodes);
    return true;
}

void CRealTimeApp::ShowAboutBox(QWidget* parent, const DisplayEdition& edition)
{
    AboutInfo info;
    info.caption = QStringLiteral("About %1").arg(QLatin1String(edition.title));
    info.icon = LoadIconResource(IDR_MAINFRAME);
    info.versionLine = QLatin1String(edition.versionLine);
    CAboutDlg dialog(info, parent);
    dialog.exec();
}

int RunRealTimeApp(int argc, char** argv, const DisplayEdition& edition)
{
    QApplication qt(argc, argv);
    CRealTimeApp app(edition);
    // If start-up fails, 1 is returned without entering the event loop. Locals are destroyed in
    // reverse order, so the app and its frame go while the QApplication still exists.
    if (!app.InitInstance())
        return 1;
    return qt.exec();
}
