/*
 * Turns the command line into what start-up and the first open command do, fills the gain and
 * filter menus, and runs start-up through CViewerApp. ParseViewerCommandLine feeds
 * DecideCommandLineOpen, whose choice OpenCommandLineTable carries out through the frame's
 * callbacks. InitInstance fixes the start-up order: splash setting, C locale, start folder,
 * resources, About link and window icon, then the event filter, and only after those the frame is
 * built and shown maximised.
 */
#include "ViewerApp.h"

#include "viewer/model/Filter.h"
#include "SplashWindow.h"
#include "controls/AboutDlg.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "platform/profile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <clocale>

ViewerCommandLine ParseViewerCommandLine(const QStringList& arguments)
{
    ViewerCommandLine result;
    bool havePath = false;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            if (!havePath)
                result.path = argument;
            havePath = true;
            continue;
        }
        // Switches are matched without their dash and ignoring case; unknown switches are ignored.
        const QString name = argument.mid(1).toLower();
        if (name == QLatin1String("embedding") || name == QLatin1String("automation"))
            result.showSplash = false;
        else if (name == QLatin1String("p") || name == QLatin1String("pt") || name == QLatin1String("dde")
                 || name == QLatin1String("unregister") || name == QLatin1String("unregserver"))
            result.openTable = false;
    }
    return result;
}

CommandLineOpen DecideCommandLineOpen(const ViewerCommandLine& commandLine)
{
    if (!commandLine.openTable)
        return CommandLineOpen::Nothing;
    if (commandLine.path.isEmpty())
        return CommandLineOpen::AskForFile;
    // A folder or a device is no table; reading a FIFO would hang the program.
    return QFileInfo(commandLine.path).isFile() ? CommandLineOpen::LoadFile : CommandLineOpen::NotFound;
}

void OpenCommandLineTable(const ViewerCommandLine& commandLine, QWidget* frame,
                          const std::function<void()>& askForTable,
                          const std::function<void(const QString&)>& loadTable)
{
    switch (DecideCommandLineOpen(commandLine)) {
    case CommandLineOpen::Nothing:
        return;
    case CommandLineOpen::AskForFile:
        askForTable();
        return;
    case CommandLineOpen::LoadFile: {
        // Rows whose dir is "." find their sample files in the table's folder.
        const QFileInfo table(commandLine.path);
        const QString absolute = table.absoluteFilePath();
        QDir::setCurrent(table.absolutePath());
        loadTable(absolute);
        return;
    }
    case CommandLineOpen::NotFound:
        uiServices().messageBox(frame, QStringLiteral("File '%1'not found").arg(commandLine.path),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        // A null frame only skips the close.
        if (frame)
            frame->close();
        return;
    }
}

QStringList ReadGainSteps(const std::string& iniPath)
{
    QStringList steps;
    // fromLocal8Bit decodes the file's bytes with the system's locale encoding.
    for (const std::string& step : ReadGainStepTexts(iniPath))
        steps << QString::fromLocal8Bit(step);
    return steps;
}

namespace {

// Where the About box's link leads; set with the build.
const QString kLinkAddress = QStringLiteral("https://ovu.example/");

void AppendCommand(QMenu* popup, const QString& text, int id)
{
    QAction* action = popup->addAction(text);
    // The id is stored both as data and as object name, so a handler or a test can find the item
    // either way.
    action->setData(id);
    action->setObjectName(QString::number(id));
}

} // namespace

void BuildGainMenu(QMenu* ampPopup, const QStringList& gainSteps)
{
    // At most kMaxGainSteps items are added, keeping ids below ID_GAIN_FIRST + kMaxGainSteps;
    // extra steps are left out.
    for (int i = 0; i < gainSteps.size() && i < kMaxGainSteps; ++i)
        AppendCommand(ampPopup, QStringLiteral("GAIN") + gainSteps[i], ID_GAIN_FIRST + i);
}

void BuildFilterMenu(QMenu* filterPopup)
{
    for (int i = 0; i < FILTER_COUNT; ++i)
        AppendCommand(filterPopup, QString::fromLatin1(FilterTable[i].name), ID_FILTER_FIRST + i);
}

void InitViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

void RestoreCLocale()
{
    // Only numbers and times go back to C. On Unix, QApplication takes the locale from the
    // environment, which can make printf and strtod use a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}

CViewerApp::CViewerApp(const QStringList& qtArguments)
    : m_commandLine(ParseViewerCommandLine(qtArguments.mid(1)))
{
}

CViewerApp::~CViewerApp()
{
    // The application object may already be gone when this runs; in that case there is no filter
    // to remove.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CViewerApp::InitInstance(const std::function<QWidget*()>& createFrame)
{
    CSplashWindow::EnableSplash(m_commandLine.showSplash);
    RestoreCLocale();
    profileRememberStartFolder();
    InitViewerResources();
    SetStringResource(IDC_ABOUT_LINK, kLinkAddress);
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    // The filter is installed before the frame is built, so input that arrives during construction
    // reaches the splash filter.
    QCoreApplication::instance()->installEventFilter(this);
    m_mainWindow = createFrame();
    // Without a frame, start-up fails and nothing is shown.
    if (!m_mainWindow)
        return false;
    m_mainWindow->showMaximized();
    return true;
}

void CViewerApp::ShowAboutBox(QWidget* parent)
{
    // Resources are loaded again, so the About box finds its icon even when InitInstance has not
    // run.
    InitViewerResources();
    RunAboutBox(parent, QStringLiteral("About Lorvane"), IDR_MAINFRAME, QStringLiteral("Lorvane Version 1.0"),
                IDC_ABOUT_LINK, IDC_LINK_CURSOR);
}

bool CViewerApp::eventFilter(QObject* watched, QEvent* event)
{
    // Input the splash window consumed stops here; everything else takes the normal route.
    if (CSplashWindow::FilterStartupInput(event))
        return true;
    return QObject::eventFilter(watched, event);
}
