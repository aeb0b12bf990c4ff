// Pellith: the data tap of a Vorn server.
#include "tap/PellithTraits.h"
#include "tap/TapApp.h"
#include "tap/vorn/VornProtocol.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    CVornProtocol protocol;
    return CTapApp(kPellithTraits, protocol).InitInstance();
}
