// Quellor: the data tap of a Wex server.
#include "tap/TapApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    return CTapApp().InitInstance();
}
