#include "tap/TapApp.h"

#include "platform/profile.h"
#include "tap/TapDlg.h"

#include <QApplication>
#include <clocale>

CTapApp::CTapApp(const TapTraits& traits, TapProtocol& protocol)
    : m_traits(traits)
    , m_protocol(protocol)
{
}

int CTapApp::InitInstance()
{
    // Every number in the settings file and the tables is written and read with
    // a point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    profileRememberStartFolder();

    CTapDlg dialog(m_traits, m_protocol, profileFixPath(m_traits.iniName));
    QApplication::setWindowIcon(dialog.windowIcon());
    dialog.exec();
    return 0;
}
