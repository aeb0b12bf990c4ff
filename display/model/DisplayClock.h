// The wall clock of the displays, with a seam so that tests choose the time.
#pragma once

#include <functional>

// The current UTC time in whole epoch seconds.
using DisplayClock = std::function<double()>;

// The system's UTC time broken down to year, day of year, hour, minute and second
// and joined again: the current time in whole seconds, milliseconds dropped.
double SystemWholeSecondsUtc();
