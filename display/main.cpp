// SkellanWex: the real-time display of a Wex server.
#include "display/RealTimeApp.h"

int main(int argc, char** argv)
{
    return RunRealTimeApp(argc, argv, kWexEdition);
}
