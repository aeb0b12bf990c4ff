// lorvane: the waveform viewer. Everything lives in the viewer library; this only
// starts it.
#include "viewer/MainFrame.h"
#include "viewer/ViewerApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    CViewerApp app(qt.arguments());
    if (!app.InitInstance([&app] { return new CMainFrame(app.CommandLine()); }))
        return 1;
    return qt.exec();
}
