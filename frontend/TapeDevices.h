// The SCSI tape drives of the machine, as the tape device list shows them.
#pragma once

#include <string>
#include <vector>

// One SCSI device: its host adapter, channel (bus), target id and LUN, and its
// folder under the system's device tree.
struct ScsiDevice {
    int adapter = 0;
    int channel = 0;
    int target = 0;
    int lun = 0;
    std::string folder;
};

// The SCSI peripheral device types the front end looks for.
inline constexpr int kScsiTypeSequentialAccess = 1; // tape drives
inline constexpr int kScsiTypeCdRom = 5;

// The SCSI devices of one peripheral type listed under <sysRoot>/bus/scsi/devices
// (folders named adapter:channel:target:lun with a "type" file), in adapter,
// channel, target, LUN order.  Empty when there are none or the tree cannot be read.
std::vector<ScsiDevice> ScanScsiDevices(const std::string& sysRoot, int type);

// The tape drives (sequential-access devices).
std::vector<ScsiDevice> ScanTapeDevices(const std::string& sysRoot);

// The tape device list's text of a drive: "/dev/%d:%d:%d " with adapter, target and
// LUN, and the trailing blank.
std::string TapeDeviceText(const ScsiDevice& device);
