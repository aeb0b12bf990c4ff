#include "tap/TapApp.h"

#include "platform/profile.h"
#include "tap/TapConfig.h"
#include "tap/TapDlg.h"

#include <QApplication>
#include <clocale>

int CTapApp::InitInstance()
{
    // Every number in the settings file and the tables is written and read with
    // a point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    profileRememberStartFolder();

    CTapDlg dialog(profileFixPath(kTapIniName));
    QApplication::setWindowIcon(dialog.windowIcon());
    dialog.exec();
    return 0;
}
