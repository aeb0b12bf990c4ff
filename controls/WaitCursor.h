// The wait cursor over the whole program for as long as the object lives, so the
// arrow comes back on every way out of a command.
#pragma once

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
