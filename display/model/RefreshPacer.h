// The pace of the refreshes on the one-second timer: the first at the first tick after
// Run, then one every REFRESHTIME + 1 ticks.
#pragma once

class CRefreshPacer {
public:
    // At Run.
    void Restart() { m_countdown = 0; }
    // One tick; true when this tick refreshes.
    bool Tick(int refreshTime)
    {
        const int value = m_countdown--;
        if (value != 0)
            return false;
        m_countdown = refreshTime;
        return true;
    }

private:
    int m_countdown = 0;
};
