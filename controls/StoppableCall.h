// A call that may keep the user waiting (a server query) run on a thread of its own
// while this, the user-interface thread, goes on processing events: the windows
// repaint and their timers fire, the wait cursor shows, and the user's input is held
// back except Escape and a window's close box, which stop the call.
#pragma once

#include "platform/stopflags.h"

#include <functional>

// Runs call on a worker thread and returns once it has ended.  Escape or a close box
// sets stop (on this thread); call passes stop down as the cancel flag of the client
// library it waits in, so that it ends within a second.  The call touches nothing
// this thread owns.  True when the call ended by itself, false when the user stopped
// it (its result is then to be dropped).
bool RunStoppableCall(StopFlags& stop, const std::function<void()>& call);
