#include "ScrollLock.h"

#include <QGuiApplication>

#include <dlfcn.h>

namespace {

std::optional<bool> g_override;
bool g_toggled = false;
// Whether the display server's indicator follows the key (assumed until a key press
// shows otherwise), and its state when last asked.
bool g_indicatorDriven = true;
std::optional<bool> g_lastIndicator;

// The X keyboard extension's named indicator, reached through the X library loaded at
// run time: the viewer needs nothing of X to build, and on any other display server the
// state kept here serves.
class XIndicator {
public:
    static XIndicator& Instance()
    {
        static XIndicator instance;
        return instance;
    }

    // The indicator's state, or nothing when it cannot be asked.
    std::optional<bool> State()
    {
        if (!m_display)
            return std::nullopt;
        int on = 0;
        if (!m_getNamedIndicator(m_display, m_atom, nullptr, &on, nullptr, nullptr))
            return std::nullopt;
        return on != 0;
    }

private:
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using GetNamedIndicator = int (*)(void*, unsigned long, int*, int*, void*, int*);

    XIndicator()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(lib, "XInternAtom"));
        m_getNamedIndicator = reinterpret_cast<GetNamedIndicator>(dlsym(lib, "XkbGetNamedIndicator"));
        if (!open || !intern || !m_getNamedIndicator)
            return;
        // A connection of our own: Qt's is not ours to share across its event thread.
        m_display = open(nullptr);
        if (m_display)
            m_atom = intern(m_display, "Scroll Lock", 0);
    }

    void* m_display = nullptr;
    unsigned long m_atom = 0;
    GetNamedIndicator m_getNamedIndicator = nullptr;
};

} // namespace

bool ScrollLockOn()
{
    if (g_override)
        return *g_override;
    if (g_indicatorDriven)
        if (const std::optional<bool> state = XIndicator::Instance().State()) {
            g_lastIndicator = state;
            return *state;
        }
    return g_toggled;
}

void NoteScrollLockKey()
{
    g_toggled = !g_toggled;
    if (!g_indicatorDriven)
        return;
    const std::optional<bool> now = XIndicator::Instance().State();
    // Many key maps leave the indicator alone: when the key did not flip it, the state
    // kept here takes over, going on from what the indicator showed.
    if (now && g_lastIndicator && *now == *g_lastIndicator) {
        g_indicatorDriven = false;
        g_toggled = !*now;
    }
    g_lastIndicator = now;
}

void SetScrollLockOverride(std::optional<bool> on)
{
    g_override = on;
}
