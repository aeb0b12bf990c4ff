// Skellan: the real-time display of a Vorn server.
#include "display/RealTimeApp.h"

int main(int argc, char** argv)
{
    return RunRealTimeApp(argc, argv, kVornEdition);
}
