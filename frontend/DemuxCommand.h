// The command line of the outside demultiplexer, built from a run's settings.
//
// The program gets one argument per token and is started without a shell, so paths
// go whole and unquoted into their tokens, whatever characters they hold.
#pragma once

#include <array>
#include <string>
#include <vector>

// The entries of the format revision list; each begins with its revision number.
inline constexpr std::array<const char*, 9> kFormatRevisions = {
    "2   RX4 rev 08-88",
    "3   RX4 rev 01-89",
    "4   RX5 rev 10:89, RX6A rev 06/90",
    "5   standard RX6B",
    "6   mini-array RX6B (40 Hz)",
    "7   original RX7",
    "8   bit-shifted RX7",
    "9   rev 8 w/ 200-Hz 24-bit digitizer",
    "10 ZEL",
};

// The revision number of a revision entry: the integer its first two characters
// make; 0 when they make none.
int RevisionNumber(const std::string& revisionText);

// The index of the revision entry of exactly that number; -1 when there is none.
int FindFormatRevision(int revision);

enum class DemuxInputType { Tape = 0, Disk = 1, CdRom = 2 };

// A run's settings as Begin has them from the dialog.
struct DemuxRequest {
    std::string revisionText; // the chosen revision entry; "" when none
    DemuxInputType input = DemuxInputType::Tape;
    std::string inputPath;    // disk input
    std::string cdInputPath;  // CD-ROM input: the file decompressed from the disc
    bool tapeListEnabled = true;
    std::string tapeDevice;   // the tape device field as shown or typed
    std::string workingDir;
    std::string outputDir;
    bool recordRange = false;
    int firstRecord = 0;
    int lastRecord = 0;
    bool byteSwap = true;
    bool rawHeaders = false;
    std::string databaseDir;
    bool timeTags = false;
    std::string station;
};

// Why no command line could be built; the dialog tells the user.
enum class DemuxCommandFault { None, NoRevision, EmptyInputPath, NoTapeDevice, EmptyTapeDevice, EmptyStation };

struct DemuxCommand {
    DemuxCommandFault fault = DemuxCommandFault::None;
    std::string program;           // "Tendrel" or "Tendrel10"
    std::vector<std::string> args; // the tokens after the program name
};

// The demultiplexer and its tokens, in this order: "rev=" (revisions below 10),
// "if=", "outdir=" (with a working directory), "range=" (a record range, not from a
// CD-ROM), "+swab"/"-swab", "+headers"/"-headers" and "dbdir=" (revisions below
// 10), "+ttag" (revision 10 with time tags), "sta=".  The first missing choice in
// that order is the fault.
DemuxCommand BuildDemuxCommand(const DemuxRequest& request);

// The output folder of a run: the output directory name under the working directory.
std::string OutputFolderPath(const std::string& workingDir, const std::string& outputDir);

// Whether path names a folder that could be made current (it exists, is a folder and
// may be entered).  The current folder is left alone.
bool DirectoryExists(const std::string& path);
