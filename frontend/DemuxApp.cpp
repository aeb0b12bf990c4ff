/*
 * Starts the front end. It fixes the numeric and time locales, records the start folder, and turns
 * a valid "/CD=" switch into the two globals. It then runs the main dialog until it closes and
 * always returns 0.
 */
#include "frontend/DemuxApp.h"

#include "frontend/DemuxDlg.h"
#include "platform/profile.h"

#include <QApplication>
#include <clocale>

std::string g_cdRootPath;
bool g_cdMode = false;

CDemuxApp::CDemuxApp(std::vector<std::string> args, DemuxSystem system)
    : m_args(std::move(args))
    , m_system(std::move(system))
{
}

void CDemuxApp::ParseCdSwitch()
{
    // When no switch names a drive, the globals are left at "" and false.
    if (const std::optional<std::string> drive = CdSwitchDrive(m_args, m_system)) {
        g_cdRootPath = *drive;
        g_cdMode = true;
    }
}

int CDemuxApp::InitInstance()
{
    // Every number in the settings file is written and read with a point.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    profileRememberStartFolder();
    // The switch must be parsed before the dialog is built, because its setup reads g_cdMode.
    ParseCdSwitch();

    CDemuxDlg dialog(profileFixPath(kDemuxIniName), m_system);
    QApplication::setWindowIcon(dialog.windowIcon());
    dialog.exec();
    return 0;
}
