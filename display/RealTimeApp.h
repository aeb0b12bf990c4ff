// The real-time display as a program: the process-wide settings, station list and run
// flag, start-up in order, and the About box.  Each program's main() is
//     return RunRealTimeApp(argc, argv, kWexEdition);   // or kVornEdition
#pragma once

#include "display/model/Acquisition.h"
#include "display/model/DisplayClock.h"
#include "display/model/DisplayEdition.h"
#include "display/model/DisplaySettings.h"
#include "display/model/SelectionList.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class MainFrame;
class QWidget;

// Everything the display's windows share.  The program fills it with the process-wide
// values below; tests with their own.
struct DisplayContext {
    const DisplayEdition& edition;
    std::string iniPath;         // absolute
    DisplaySettings& settings;   // changed by the settings pages
    CSelectionList& stationList; // the channels a Run shows are its selected ones
    std::atomic<int>& runFlag;   // 1 while a run is active; written by the user-interface thread only
    DisplayClock clock = SystemWholeSecondsUtc;
    // Makes the acquisition of a run; empty: the edition's.
    std::function<std::unique_ptr<CAcquisition>()> makeAcquisition;

    std::unique_ptr<CAcquisition> MakeAcquisition() const
    {
        return makeAcquisition ? makeAcquisition() : edition.makeAcquisition(runFlag);
    }
};

// The process-wide values of the program.
extern DisplaySettings g_settings;
// The Wex display keeps it from start-up; the Vorn display reads it from the settings
// file at every Run.
extern CSelectionList g_stationList;
extern std::atomic<int> g_runFlag;

// Command ids of the display.
enum DisplayCommand : int {
    ID_RUN = 32771,
    ID_CONFIG = 32772,
    ID_FIT_DISPLAYED = 32773,
    ID_STOP = 32775,
    ID_EXPAND_VERTICAL = 32776,
    ID_CONTRACT_VERTICAL = 32777,
    ID_SHIFT_DOWN = 32778,
    ID_SHIFT_UP = 32779,
    ID_FIT_BUFFERED = 32782,
    // No button, menu item or key carries it: it opens a data-processing window when
    // it reaches the frame from elsewhere.
    ID_RUN_DATA_PROCESSING_WINDOW = 32780,
    ID_APP_ABOUT = 57664,
    ID_UPDATE_VIEW = 555,
    ID_ACQUISITION_ENDED = 556,
};

class CRealTimeApp {
public:
    explicit CRealTimeApp(const DisplayEdition& edition);
    ~CRealTimeApp();

    // Start-up: numbers in the C locale, the settings file's folder, sockets (a failure
    // ends the program after "Windows sockets initialization failed."), the settings,
    // the main frame shown maximised, then the station list.  False ends the program.
    bool InitInstance();

    // The About box (command 57664).
    static void ShowAboutBox(QWidget* parent, const DisplayEdition& edition);

    MainFrame* MainWindow() const { return m_frame.get(); }

private:
    const DisplayEdition& m_edition;
    std::unique_ptr<DisplayContext> m_context;
    std::unique_ptr<MainFrame> m_frame;
};

// Runs the display of the edition as the program: the application, its start-up and
// its event loop.  The program's exit code.
int RunRealTimeApp(int argc, char** argv, const DisplayEdition& edition);

// Loads the display's pictures and the command prompts of the edition's string table.
void InitDisplayResources(const DisplayEdition& edition);
