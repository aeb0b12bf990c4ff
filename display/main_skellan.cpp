// Skellan: the real-time display of a Vorn server.
#include "display/RealTimeApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    CRealTimeApp app(kVornEdition);
    if (!app.InitInstance())
        return 1;
    return qt.exec();
}
