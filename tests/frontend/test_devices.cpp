// Tape drives and CD-ROM drives of the machine, over a device tree and a mount table
// of the tests' own.
#include "fake_system.h"
#include "frontend/TapeDevices.h"

#include <gtest/gtest.h>

namespace {

// Eight devices are added out of order, yet only three come back: type 1 with an address of
// exactly four numbers. They are sorted by adapter, then target, then lun. "0:0:3:0" comes before
// "0:0:10:2", so the target is compared as a number, not as text. "1:0:4:0" is last because of its
// adapter. Each text leaves out the second number and ends with a blank.
TEST(TapeDevices, SequentialAccessDevicesInAdapterTargetLunOrder)
{
    FakeSystem machine;
    machine.AddScsiDevice("1:0:4:0", 1);
    machine.AddScsiDevice("0:0:3:0", 1);
    machine.AddScsiDevice("0:0:10:2", 1);
    machine.AddScsiDevice("0:0:0:0", 0);          // a disk
    machine.AddScsiDevice("0:0:1:0", 5, "sr0");   // a CD-ROM drive
    // "host0", "target0:0:3" with three numbers and "0:0:3:0:9" with five are all type 1 but are
    // dropped, because their names do not parse as four numbers.
    machine.AddScsiDevice("host0", 1);            // not a device address
    machine.AddScsiDevice("target0:0:3", 1);
    machine.AddScsiDevice("0:0:3:0:9", 1);

    std::vector<std::string> texts;
    for (const ScsiDevice& device : ScanTapeDevices(machine.SysRoot()))
        texts.push_back(TapeDeviceText(device));
    EXPECT_EQ(texts, (std::vector<std::string>{"/dev/0:3:0 ", "/dev/0:10:2 ", "/dev/1:4:0 "}));
}

// A missing tree and an empty one both give an empty list rather than a failure.
TEST(TapeDevices, NoTreeNoDrives)
{
    EXPECT_TRUE(ScanTapeDevices("/nonexistent-sys").empty());
    FakeSystem machine;
    EXPECT_TRUE(ScanTapeDevices(machine.SysRoot()).empty());
}

TEST(CdDrives, DrivesFromTheDeviceTreeAndDiscFileSystemsWithTheirMountPoints)
{
    FakeSystem machine;
    machine.AddScsiDevice("0:0:1:0", 5, "sr1");
    machine.AddScsiDevice("2:0:0:0", 5, "sr0");
    machine.AddScsiDevice("3:0:0:0", 1);
    // The "\\040" in the source becomes the escape "\040" in the table, which is read back as a
    // blank in "/media/my disc". sr0 is mounted twice and the first line's mount point is kept.
    // The loop device holding udf counts as a drive; the one holding squashfs does not, and
    // neither does ext4.
    machine.SetMounts("/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/sr0 /media/my\\040disc iso9660 ro 0 0\n"
                      "/dev/loop3 /mnt/image udf ro 0 0\n"
                      "/dev/loop4 /mnt/squash squashfs ro 0 0\n"
                      "/dev/sr0 /media/again iso9660 ro 0 0\n");
    // The list is sorted by device path ("/dev/loop3" < "/dev/sr0" < "/dev/sr1"), even though sr1
    // was added to the tree first. The type-1 device at 3:0:0:0 is not a drive.
    const std::vector<CdDrive> drives = ListCdDrives(machine.System());
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].device, "/dev/loop3");
    EXPECT_EQ(drives[0].mountPoint, "/mnt/image");
    EXPECT_EQ(drives[1].device, "/dev/sr0");
    EXPECT_EQ(drives[1].mountPoint, "/media/my disc");
    EXPECT_EQ(drives[2].device, "/dev/sr1");
    EXPECT_EQ(drives[2].mountPoint, "") << "a drive without a disc";

    EXPECT_EQ(MountPointOf(machine.System().mountTable, "/dev/sr0"), "/media/my disc");
    EXPECT_EQ(MountPointOf(machine.System().mountTable, "/dev/sr1"), "");
    // A mount table that cannot be read gives "", the same as a device that is not mounted.
    EXPECT_EQ(MountPointOf("/nonexistent-mounts", "/dev/sr0"), "");
}

TEST(CdDrives, TheSwitchNamesADriveByDeviceOrMountPoint)
{
    FakeSystem machine;
    machine.AddScsiDevice("0:0:1:0", 5, "sr0");
    machine.SetMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/stick vfat rw 0 0\n"
                      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n");
    // args[0] is the program name. The switch letters match in any case ("/cd", "/CD", "/Cd"), but
    // the value is compared exactly, so "/dev/SR0" fails. A mount point matches with or without a
    // trailing slash. Mounted devices that are not CD drives, an empty value, and switches without
    // the leading "/" all give normal mode. A later switch naming a non-drive does not undo an
    // earlier one that named a drive.
    const struct {
        std::vector<std::string> args;
        const char* drive; // nullptr: normal mode
    } cases[] = {
        {{"Dravinor", "/cd=/dev/sr0"}, "/dev/sr0"},
        {{"Dravinor", "/CD=/media/cdrom/"}, "/dev/sr0"},
        {{"Dravinor", "/Cd=/media/cdrom"}, "/dev/sr0"},
        {{"Dravinor", "/CD=/dev/sda1"}, nullptr},
        {{"Dravinor", "/CD=/media/stick"}, nullptr},
        {{"Dravinor", "/CD="}, nullptr},
        {{"Dravinor", "/CD=/dev/SR0"}, nullptr},
        {{"Dravinor", "-CD=/dev/sr0", "CD=/dev/sr0"}, nullptr},
        {{"Dravinor", "/CD=/dev/sr0", "/CD=/dev/sda1", "other"}, "/dev/sr0"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> drive = CdSwitchDrive(c.args, machine.System());
        // Each failure is labelled with the first argument after the program name.
        if (c.drive == nullptr)
            EXPECT_FALSE(drive.has_value()) << c.args[1];
        else
            EXPECT_EQ(drive.value_or("none"), c.drive) << c.args[1];
    }
}

} // namespace
