// Quellor: the data tap of a Wex server.
#include "tap/QuellorTraits.h"
#include "tap/TapApp.h"
#include "tap/wex/WexProtocol.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    CWexProtocol protocol;
    return CTapApp(kQuellorTraits, protocol).InitInstance();
}
