// Settings files come from users: any bytes must parse, survive a rewrite unchanged
// where untouched, and take a write that reads back.
#include "platform/profile_document.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using profile_detail::ProfileDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProfileDocument doc(bytes);
    if (doc.bytes() != bytes)
        std::abort();  // parsing must lose nothing

    for (const std::string& section : doc.sectionNames())
        doc.keyNames(section);
    doc.value("Fuzz", "Key");

    ProfileDocument edited(bytes);
    edited.setValue("Fuzz", "Key", "Value");
    if (edited.value("Fuzz", "Key") != "Value")
        std::abort();
    ProfileDocument reread(edited.bytes());
    if (reread.value("Fuzz", "Key") != "Value")
        std::abort();
    edited.removeKey("Fuzz", "Key");
    edited.removeSection("Fuzz");
    return 0;
}
