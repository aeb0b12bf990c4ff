/*
 * Lists SCSI devices of one peripheral type from the device tree under a given root and formats
 * tape drives for the device list. A folder is kept when its name is a full H:C:T:L address and
 * its type file holds the wanted number, and the list is then sorted by address.
 */
#include "frontend/TapeDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <tuple>

namespace {

// "H:C:T:L" and nothing else; the tree also holds "host0", "target0:0:0" and the like.
bool ParseScsiAddress(const char* name, ScsiDevice& device)
{
    // %n stores how many characters were read without counting toward sscanf's result, so the
    // zero-byte test rejects trailing text such as "0:0:3:0x".
    int consumed = 0;
    return std::sscanf(name, "%d:%d:%d:%d%n", &device.adapter, &device.channel, &device.target, &device.lun,
                       &consumed) == 4 &&
           name[consumed] == '\0';
}

int DeviceType(const std::string& folder)
{
    std::ifstream in(folder + "/type");
    int type = -1;
    in >> type;
    // A missing or non-numeric type file gives -1.
    return in ? type : -1;
}

} // namespace

std::vector<ScsiDevice> ScanScsiDevices(const std::string& sysRoot, int type)
{
    std::vector<ScsiDevice> devices;
    const std::string base = sysRoot + "/bus/scsi/devices";
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr)
        return devices;
    // readdir gives entries in no set order, hence the sort below; "." and ".." fail the parse and
    // are skipped.
    while (const dirent* entry = readdir(dir)) {
        ScsiDevice device;
        if (!ParseScsiAddress(entry->d_name, device))
            continue;
        device.folder = base + "/" + entry->d_name;
        if (DeviceType(device.folder) == type)
            devices.push_back(device);
    }
    closedir(dir);
    std::sort(devices.begin(), devices.end(), [](const ScsiDevice& a, const ScsiDevice& b) {
        return std::tie(a.adapter, a.channel, a.target, a.lun) < std::tie(b.adapter, b.channel, b.target, b.lun);
    });
    return devices;
}

std::vector<ScsiDevice> ScanTapeDevices(const std::string& sysRoot)
{
    return ScanScsiDevices(sysRoot, kScsiTypeSequentialAccess);
}

std::string TapeDeviceText(const ScsiDevice& device)
{
    char text[64];
    // The channel is left out: adapter 2, channel 1, target 5, LUN 0 gives "/dev/2:5:0 ".
    std::snprintf(text, sizeof text, "/dev/%d:%d:%d ", device.adapter, device.target, device.lun);
    return text;
}
