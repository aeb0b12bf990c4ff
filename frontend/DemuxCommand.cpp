/*
 * Turns a run's settings into the demultiplexer's program name and argument tokens. It also reads
 * revision numbers out of the revision entries and checks candidate output folders.
 */
#include "frontend/DemuxCommand.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text made only of blanks gives "".
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

int RevisionNumber(const std::string& revisionText)
{
    // atoi reads the leading digits of the first two characters: "10 ZEL" gives 10, "2   RX4 rev
    // 08-88" reads "2 " and gives 2, and text without leading digits gives 0.
    return std::atoi(revisionText.substr(0, 2).c_str());
}

int FindFormatRevision(int revision)
{
    for (size_t i = 0; i < kFormatRevisions.size(); ++i) {
        // The first entry with that number wins.
        if (RevisionNumber(kFormatRevisions[i]) == revision)
            return static_cast<int>(i);
    }
    return -1;
}

std::string OutputFolderPath(const std::string& workingDir, const std::string& outputDir)
{
    // No slashes are trimmed: "/work/" and "out" give "/work//out".
    return workingDir + "/" + outputDir;
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    // Execute permission on a folder is what lets it be entered, so a folder that exists without
    // it gives false.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

DemuxCommand BuildDemuxCommand(const DemuxRequest& request)
{
    DemuxCommand command;
    // On a fault the tokens built so far are cleared, and a copy of the command is returned, so a
    // faulted command never carries a partial line.
    auto fail = [&command](DemuxCommandFault fault) {
        command.fault = fault;
        command.args.clear();
        return command;
    };
    if (request.revisionText.empty())
        return fail(DemuxCommandFault::NoRevision);
    const int revision = RevisionNumber(request.revisionText);
    std::vector<std::string>& args = command.args;

    // Every revision except 10 gets a rev token, an unparsable 0 included. Example: "2   RX4 rev
    // 08-88" gives "rev=2".
    if (revision != 10)
        args.push_back("rev=" + Trimmed(request.revisionText.substr(0, 2)));

    switch (request.input) {
    case DemuxInputType::CdRom:
        args.push_back("if=" + request.cdInputPath);
        break;
    case DemuxInputType::Disk:
        if (request.inputPath.empty())
            return fail(DemuxCommandFault::EmptyInputPath);
        args.push_back("if=" + request.inputPath);
        break;
    case DemuxInputType::Tape: {
        if (!request.tapeListEnabled)
            return fail(DemuxCommandFault::NoTapeDevice);
        // The listed device texts end in a blank of their own.
        const std::string device = Trimmed(request.tapeDevice);
        if (device.empty())
            return fail(DemuxCommandFault::EmptyTapeDevice);
        args.push_back("if=" + device);
        break;
    }
    }

    if (!request.workingDir.empty())
        args.push_back("outdir=" + OutputFolderPath(request.workingDir, request.outputDir));
    // Example: records 5 to 20 give "range=5,20".
    if (request.recordRange && request.input != DemuxInputType::CdRom)
        args.push_back("range=" + std::to_string(request.firstRecord) + "," + std::to_string(request.lastRecord));
    if (revision < 10) {
        args.push_back(request.byteSwap ? "+swab" : "-swab");
        args.push_back(request.rawHeaders ? "+headers" : "-headers");
        if (!request.databaseDir.empty())
            args.push_back("dbdir=" + request.databaseDir);
    }
    // Only revision 10 (ZEL) is above 9 in the revision list; the token is added when time tags
    // are on.
    if (revision > 9 && request.timeTags)
        args.push_back("+ttag");
    if (request.station.empty())
        return fail(DemuxCommandFault::EmptyStation);
    args.push_back("sta=" + request.station);

    // The program name is set only on success; every fault returns before this line.
    command.program = revision > 9 ? "Tendrel10" : "Tendrel";
    return command;
}
