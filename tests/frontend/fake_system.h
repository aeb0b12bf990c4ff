// A machine of the tests' own: a SCSI device tree, a mount table, CD trees and
// gzip files, made in a scratch folder.
#pragma once

#include "frontend/CdRomInput.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

class FakeSystem {
public:
    FakeSystem() : m_folder("demux-system")
    {
        std::filesystem::create_directories(SysRoot() + "/bus/scsi/devices");
        SetMounts("");
    }

    DemuxSystem System() const { return {SysRoot(), m_folder.file("mounts")}; }
    std::string SysRoot() const { return m_folder.file("sys"); }
    std::string Path(const std::string& name) const { return m_folder.file(name); }

    // A SCSI device "H:C:T:L" of that type, with a block device when one is named.
    void AddScsiDevice(const std::string& address, int type, const std::string& block = std::string()) const
    {
        const std::string folder = SysRoot() + "/bus/scsi/devices/" + address;
        std::filesystem::create_directories(folder);
        writeFileContents(folder + "/type", std::to_string(type) + "\n");
        if (!block.empty())
            std::filesystem::create_directories(folder + "/block/" + block);
    }

    // The whole mount table, lines of "device mountpoint type options 0 0".
    void SetMounts(const std::string& lines) const { writeFileContents(m_folder.file("mounts"), lines); }

private:
    ScratchFolder m_folder;
};

// A gzip file holding bytes.
inline void WriteGzFile(const std::string& path, const std::string& bytes)
{
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

// A disc's root folder with its files copied from a folder of test data.
inline void CopyDisc(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}
