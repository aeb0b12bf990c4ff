/*
 * Sleeps the calling thread; a delay of zero or less returns at once.
 */
#include "util/util.h"

#include <chrono>
#include <thread>

void utilDelayMsec(int msec)
{
    if (msec > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(msec));
}
