// Dravinor: the front end of the outside demultiplexer.  The program is its main
// dialog; "/CD=" followed by a CD-ROM drive's device path or mount point starts it
// for that drive alone, and it ends when that disc is taken out.
#pragma once

#include "frontend/CdRomInput.h"

#include <string>
#include <vector>

// The drive named by the switch (its device path), and whether a valid switch was
// given; set before the main dialog opens and only read afterwards.
extern std::string g_cdRootPath;
extern bool g_cdMode;

class CDemuxApp
{
public:
    // args: the process's arguments, the program path first.
    explicit CDemuxApp(std::vector<std::string> args, DemuxSystem system = DemuxSystem());

    // Runs the main dialog for the program's whole life; returns the exit code.
    int InitInstance();
    // Sets g_cdRootPath and g_cdMode from the arguments.
    void ParseCdSwitch();

private:
    std::vector<std::string> m_args;
    DemuxSystem m_system;
};
