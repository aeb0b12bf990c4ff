// Puts the stand-in demultiplexers (and whatever else the tests need) first on PATH
// for the life of the object.
#pragma once

#include <cstdlib>
#include <string>

class PathPrefix {
public:
    explicit PathPrefix(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        m_saved = path != nullptr ? path : "";
        setenv("PATH", (folder + ":" + m_saved).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", m_saved.c_str(), 1); }
    PathPrefix(const PathPrefix&) = delete;
    PathPrefix& operator=(const PathPrefix&) = delete;

private:
    std::string m_saved;
};

inline std::string TendrelFolder()
{
    return std::string(OVU_BINARY_DIR) + "/tests/tendrel";
}

inline std::string DemoRawData()
{
    return std::string(OVU_TEST_DATA_DIR) + "/frontend/demo.raw";
}

// TENDREL_BEHAVIOUR for the life of the object.
class TendrelBehaviour {
public:
    explicit TendrelBehaviour(const char* words) { setenv("TENDREL_BEHAVIOUR", words, 1); }
    ~TendrelBehaviour() { unsetenv("TENDREL_BEHAVIOUR"); }
    TendrelBehaviour(const TendrelBehaviour&) = delete;
    TendrelBehaviour& operator=(const TendrelBehaviour&) = delete;
};
