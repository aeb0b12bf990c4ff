// Releasing a handle and everything it owns.
#include "plen/plen.h"

#include <cstdlib>

void plenFreeHandle(PLEN_HANDLE* ph)
{
    if (ph == nullptr)
        return;
    ph->sd = utilCloseSocket(ph->sd);
    if (ph->traffic != nullptr)
        fclose(ph->traffic);
    free(ph->trafficPath);
    delete ph;
}
