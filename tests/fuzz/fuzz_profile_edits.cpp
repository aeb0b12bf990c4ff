// Runs of settings writes, single and batched, on a file of any text.  After each
// step the file must read, through the settings calls and through a document that
// took every edit in memory without being reparsed, exactly as a fresh parse of the
// file's bytes reads: the documents' name indexes must never drift from their text.
#include "platform/profile.h"
#include "platform/profile_document.h"
#include "tests/support/scratch_folder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using profile_detail::ProfileDocument;

namespace {

// The settings file, in a folder of its own that goes when the run ends.
const std::string& settingsPath()
{
    static const std::string path = programScratchFolder("fuzz_profile").file("settings.ini");
    return path;
}

// Puts the starting text in place as a new file, as another program would.
void startFile(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".start";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0 ||
        std::rename(temp.c_str(), path.c_str()) != 0)
        std::abort();
}

struct Edit {
    std::string section;
    std::optional<std::string> key;    // none: delete the section
    std::optional<std::string> value;  // none: delete the key
};

// Names the calls can take (no zeros), often one the file already has or one of a
// few short ones, in any case, so that edits meet existing and earlier lines.
std::string fuzzName(FuzzedDataProvider& in, const std::vector<std::string>& known)
{
    static const char* const kCommon[] = {"S", "k", " k ", "[S]", "k=v", ";k", ""};
    std::string name;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        name = in.ConsumeRandomLengthString(24);
        break;
    case 1:
        name = kCommon[in.ConsumeIntegralInRange<size_t>(0, std::size(kCommon) - 1)];
        break;
    default:
        if (!known.empty())
            name = known[in.ConsumeIntegralInRange<size_t>(0, known.size() - 1)];
        break;
    }
    name.resize(std::string_view(name.c_str()).size());
    if (in.ConsumeBool())
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

Edit fuzzEdit(FuzzedDataProvider& in, const ProfileDocument& doc)
{
    Edit edit;
    std::vector<std::string> sections = doc.sectionNames();
    edit.section = fuzzName(in, sections);
    const int kind = in.ConsumeIntegralInRange(0, 3);  // set twice as often as a delete
    if (kind == 0)
        return edit;
    edit.key = fuzzName(in, doc.keyNames(edit.section));
    if (kind > 1) {
        edit.value = in.ConsumeRandomLengthString(32);
        edit.value->resize(std::string_view(edit.value->c_str()).size());
    }
    return edit;
}

const char* orNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

void apply(ProfileDocument& doc, const Edit& edit)
{
    if (!edit.key)
        doc.removeSection(edit.section);
    else if (!edit.value)
        doc.removeKey(edit.section, *edit.key);
    else
        doc.setValue(edit.section, *edit.key, *edit.value);
}

// One write alone, or a batch of a few committed together.
void writeStep(FuzzedDataProvider& in, ProfileDocument& shadow, const std::string& path)
{
    const bool single = in.ConsumeBool();
    const int count = single ? 1 : in.ConsumeIntegralInRange(1, 6);
    std::vector<Edit> edits;
    for (int i = 0; i < count; ++i) {
        edits.push_back(fuzzEdit(in, shadow));
        apply(shadow, edits.back());
    }
    if (single) {
        const Edit& e = edits.front();
        if (!profileWriteString(e.section.c_str(), orNull(e.key), orNull(e.value), path.c_str()))
            std::abort();
        return;
    }
    ProfileBatch batch(path);
    for (const Edit& e : edits)
        if (!batch.write(e.section.c_str(), orNull(e.key), orNull(e.value)))
            std::abort();
    if (!batch.commit())
        std::abort();
}

bool hasZero(std::string_view name)
{
    return name.find('\0') != std::string_view::npos;
}

// The names of a list read through profileGetString, the way callers split it.
std::vector<std::string> readList(const char* section, const std::string& path)
{
    // Room for every name even if the file's UTF-8 widens on the way to ANSI.
    std::vector<char> buf(2 * fileContents(path).size() + 16);
    const unsigned n = profileGetString(section, nullptr, "", buf.data(), static_cast<unsigned>(buf.size()),
                                        path.c_str());
    std::vector<std::string> names;
    for (size_t at = 0; at < n; at += names.back().size() + 1)
        names.emplace_back(buf.data() + at);
    return names;
}

void checkKeys(const ProfileDocument& fresh, const ProfileDocument& shadow, const std::string& section,
               const std::string& path)
{
    const std::vector<std::string> keys = fresh.keyNames(section);
    if (shadow.keyNames(section) != keys)
        std::abort();
    const bool viaCalls = !hasZero(section);
    // A name holding NUL, or an empty one, cannot come back through a NUL-separated list.
    bool listable = viaCalls && !keys.empty();
    for (const std::string& key : keys)
        listable = listable && !hasZero(key) && !key.empty();
    if (listable && readList(section.c_str(), path) != keys)
        std::abort();
    for (const std::string& key : keys) {
        const std::optional<std::string> value = fresh.value(section, key);
        if (shadow.value(section, key) != value)
            std::abort();
        if (viaCalls && !hasZero(key) &&
            profileReadString(section.c_str(), key.c_str(), "\x01", path.c_str()) != value.value_or("\x01"))
            std::abort();
    }
}

void checkAgainstFile(const ProfileDocument& shadow, const std::string& path)
{
    const std::string text = fileContents(path);
    if (shadow.bytes() != text)
        std::abort();
    const ProfileDocument fresh(text);
    const std::vector<std::string> sections = fresh.sectionNames();
    if (shadow.sectionNames() != sections)
        std::abort();
    bool listable = true;
    for (const std::string& section : sections)
        listable = listable && !hasZero(section) && !section.empty();
    if (listable && readList(nullptr, path) != sections)
        std::abort();
    for (const std::string& section : sections)
        checkKeys(fresh, shadow, section, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string& path = settingsPath();
    const std::string start = in.ConsumeRandomLengthString(2048);
    startFile(path, start);
    ProfileDocument shadow{std::string_view(start)};
    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        writeStep(in, shadow, path);
        checkAgainstFile(shadow, path);
    }
    return 0;
}
