// SkellanWex: the real-time display of a Wex server.
#include "display/RealTimeApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    CRealTimeApp app(kWexEdition);
    if (!app.InitInstance())
        return 1;
    return qt.exec();
}
