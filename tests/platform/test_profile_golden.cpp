// Replays the recorded reference table of the Windows settings calls against the
// profile module.  Where the table itself says Windows behaves differently, the
// expectation below follows Windows; results the table marks as artefacts of the
// recording implementation are listed with the reason and not required.
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

#include "mini_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using mini_json::Value;

// Returns nullopt when no file exists at the path, so a write that leaves no file never compares
// equal to one that leaves an empty file; otherwise the whole file is read with fileContents.
std::optional<std::string> fileBytes(const std::string& path)
{
    if (access(path.c_str(), F_OK) != 0)
        return std::nullopt;
    return fileContents(path);
}

// A JSON null becomes a null pointer, so recorded calls that passed no section, key, default or
// value reach the profile functions the same way; the returned text lives only as long as v.
const char* optText(const Value& v)
{
    return v.isNull() ? nullptr : v.text.c_str();
}

// The parsed content of a settings file, independent of its layout: section headers
// and key lines trimmed, comments and blank lines left out.
std::vector<std::string> parsedContent(const std::optional<std::string>& bytes)
{
    // A missing file yields an empty list, the same as an empty or all-comment file, so this
    // comparison cannot tell those apart.
    std::vector<std::string> out;
    if (!bytes)
        return out;
    // Strips the listed blank characters from both ends; a line of blanks only becomes empty,
    // which the caller then skips.
    auto trim = [](std::string s) {
        const char* blanks = " \t\v\f\x1a";
        size_t a = s.find_first_not_of(blanks);
        if (a == std::string::npos)
            return std::string();
        return s.substr(a, s.find_last_not_of(blanks) - a + 1);
    };
    std::string text = *bytes;
    // Drops a leading UTF-8 byte order mark so that a header on the first line still starts with
    // '['.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    // Turning every CR into LF makes CRLF, LF and a lone CR all end a line; CRLF then leaves an
    // empty line between, which the empty check skips.
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        // The header test takes the last ']', so "[a]b]" gives close 4 and section "a]b"; a '['
        // line with no ']' falls through to the key or raw-line cases.
        size_t close = line.rfind(']');
        size_t eq = line.find('=');
        if (line[0] == '[' && close != std::string::npos)
            out.push_back("[" + trim(line.substr(1, close - 1)) + "]");
        else if (eq != std::string::npos)
            out.push_back(trim(line.substr(0, eq)) + "=" + trim(line.substr(eq + 1)));
        else
            out.push_back(line);
    }
    return out;
}

// Expectations that differ from the recording.
struct Deviation {
    const char* caseName;
    int op;
    // NotRequired runs the call but checks nothing; Expected replaces the recorded ret and bytes
    // with the ones given here.
    enum Kind { NotRequired, Expected } kind;
    const char* why;
    // For Expected: the get's ret and bytes, or a write's ret (1 true) and file after.
    unsigned ret = 0;
    // Every Expected entry must set this: replayGet dereferences it, and for a write nullopt would
    // mean the file must not exist.
    std::optional<std::string> bytes = std::nullopt;
};

// Built once on the first call; the "s" literals keep embedded NULs, so "dflt\0"s is five bytes
// where a plain char pointer would stop at four.
const std::vector<Deviation>& deviations()
{
    using namespace std::string_literals;
    static const std::vector<Deviation> table = {
        // Artefacts of the recording implementation that Windows is not known to share.
        {"default_argument_processing", 6, Deviation::NotRequired,
         "a default of only spaces comes back as one space"},
        {"quotes_with_small_buffers", 6, Deviation::NotRequired,
         "a quoted value loses one more character in a buffer just too small for it"},
        // Deliberate choices where the recording is an artefact: checked as we do them.
        {"duplicate_sections_read", 6, Deviation::Expected,
         "a key delete looks only at the first section of that name, as reads do", 1,
         "[S]\r\na=1\r\n[T]\r\nt=1\r\n[s]\r\na=2\r\nb=2\r\n"s},
        {"comment_lines", 4, Deviation::Expected, "a comment is never a key", 4, "dflt\0"s},
        {"comment_lines", 5, Deviation::Expected, "a comment is never a key", 4, "dflt\0"s},
        {"write_value_with_blanks", 2, Deviation::Expected,
         "trailing blanks written stay until the key is written again", 1,
         "[S]\r\nk=padded  \r\nt=x\t\r\n"s},
        {"write_value_with_blanks", 4, Deviation::Expected,
         "trailing blanks written stay until the key is written again", 1,
         "[S]\r\nk=padded  \r\nt=x\t\r\nq=\"  quoted  \"\r\n"s},
        {"write_value_with_blanks", 6, Deviation::Expected,
         "trailing blanks written stay until the key is written again", 1,
         "[S]\r\nk=padded  \r\nt=x\t\r\nq=\"  quoted  \"\r\nsq='x'\r\n"s},
        {"section_header_with_blanks", 9, Deviation::Expected,
         "a key list trims the section name as a single-key read does", 2, "k\0\0"s},
        {"section_header_oddities", 8, Deviation::Expected,
         "an overwrite keeps every other line, the nameless header included", 1,
         "[S]\r\na=9\r\n[broken\r\nb=2\r\n[T]x\r\nc=3\r\n[U] ; comment\r\nd=4\r\n[a]b]\r\ne=5\r\n[]\r\nf=6\r\n"s},
        {"enumerate_keys_small_buffers", 2, Deviation::Expected,
         "a list cut to nothing holds no byte of the default", 0, "\0"s},
        {"enumerate_keys_oddities", 0, Deviation::Expected,
         "nameless keys are left out of key lists", 2, "k\0\0"s},
        {"enumerate_keys_oddities", 1, Deviation::Expected,
         "nameless keys are left out of key lists", 2, "k\0\0"s},
        {"enumerate_keys_oddities", 2, Deviation::Expected,
         "nameless keys are left out of key lists", 2, "k\0\0"s},
        {"enumerate_keys_oddities", 3, Deviation::Expected,
         "nameless keys are left out of key lists", 2, "x\0\0"s},
        // Where Windows is known to differ from the recording.
        {"delete_in_nonexistent_file", 0, Deviation::Expected,
         "Windows creates the missing file, empty", 1, ""s},
        {"delete_in_nonexistent_file", 1, Deviation::Expected,
         "Windows creates the missing file, empty", 1, ""s},
        {"enumerate_sections_with_global_keys", 1, Deviation::Expected,
         "keys before the first section belong to no section", 4, "dflt\0"s},
        {"enumerate_sections_with_global_keys", 2, Deviation::Expected,
         "keys before the first section belong to no section", 4, "dflt\0"s},
    };
    return table;
}

// Linear search where the first entry for the pair wins; null means the call is checked against
// the recording.
const Deviation* deviationFor(const std::string& caseName, int op)
{
    for (const Deviation& d : deviations())
        if (caseName == d.caseName && op == d.op)
            return &d;
    return nullptr;
}

// Every call should land in exactly one of the three result counts; a replay that stops on a
// failed ASSERT counts in none, so the final check fails as well.
struct Tally {
    int cases = 0;
    int calls = 0;
    int asRecorded = 0;
    int asExpected = 0;
    int notRequired = 0;
};

void replayGet(const std::string& path, const Value& op, const Deviation* dev, Tally& t,
               const std::string& where)
{
    // The buffer gets 16 guard bytes beyond the recorded size, all set to one fill byte; any guard
    // byte that changes shows a write past size.
    unsigned size = static_cast<unsigned>(op["bufsize"].number);
    std::vector<char> buf(size + 16, '\xCC');
    unsigned ret = profileGetString(optText(op["section"]), optText(op["key"]),
                                    optText(op["default"]), buf.data(), size, path.c_str());
    for (size_t i = size; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], '\xCC') << where << ": wrote past the buffer";
    // ret counts characters without the terminator, so ret + 1 takes the terminator too, capped at
    // size; ret 4 with size 10 keeps "dflt\0", and size 0 keeps nothing.
    std::string got(buf.data(), std::min<size_t>(ret + 1, size));
    bool isList = op["section"].isNull() || op["key"].isNull();
    // The size >= 2 guard stops size - 2 from wrapping round as unsigned; ret == size - 2 is where
    // a list cut to fit would end.
    if (isList && size >= 2 && ret == size - 2) {
        // Windows ends a list that was cut with two NULs (the recording does not).
        std::vector<char> whole(1 << 16);
        // Rereading into a 64 KiB buffer gives the list's full length, to tell a cut list from one
        // that fitted exactly.
        unsigned full = profileGetString(optText(op["section"]), optText(op["key"]),
                                         optText(op["default"]), whole.data(),
                                         static_cast<unsigned>(whole.size()), path.c_str());
        // With size 10 and ret 8, a full length of 12 means the list was cut and byte 9 must be
        // NUL; a full length of 8 means it fitted and nothing more is checked.
        if (full + 1 >= size) {
            EXPECT_EQ(buf[size - 1], '\0') << where << ": a cut list ends in two NULs";
        }
    }
    if (dev && dev->kind == Deviation::Expected) {
        EXPECT_EQ(ret, dev->ret) << where;
        EXPECT_EQ(got, *dev->bytes) << where;
        ++t.asExpected;
        return;
    }
    if (dev) {
        ++t.notRequired;
        return;
    }
    // No deviation: ret and the bytes up to the terminator must match the recording.
    EXPECT_EQ(ret, static_cast<unsigned>(op["ret"].number)) << where;
    EXPECT_EQ(got, op["result"].text) << where;
    ++t.asRecorded;
}

void replayGetInt(const std::string& path, const Value& op, const Deviation* dev, Tally& t,
                  const std::string& where)
{
    // Every deviation on an integer read, Expected or not, only counts as not required.
    unsigned ret = profileGetInt(optText(op["section"]), optText(op["key"]),
                                 static_cast<int>(op["default"].number), path.c_str());
    if (dev) {
        ++t.notRequired;
        return;
    }
    EXPECT_EQ(ret, static_cast<unsigned>(op["ret"].number)) << where;
    ++t.asRecorded;
}

void replayWrite(const std::string& path, const Value& op, bool compareBytes,
                 const Deviation* dev, Tally& t, const std::string& where)
{
    bool ret = profileWriteString(optText(op["section"]), optText(op["key"]),
                                  optText(op["value"]), path.c_str());
    // Read after the call so the file, or its absence, is what this write left behind.
    std::optional<std::string> after = fileBytes(path);
    std::optional<std::string> expected;
    // A null file_after in the recording means no file is expected.
    if (!op["file_after"].isNull())
        expected = op["file_after"].text;
    if (dev && dev->kind == Deviation::Expected) {
        EXPECT_EQ(ret, dev->ret != 0) << where;
        EXPECT_EQ(after, dev->bytes) << where;
        ++t.asExpected;
        return;
    }
    if (dev) {
        ++t.notRequired;
        return;
    }
    EXPECT_EQ(ret, op["ret"].boolean) << where;
    // Bytes are compared only when the case starts from a canonical file; otherwise only the
    // parsed content has to match, so layout may differ.
    if (compareBytes)
        EXPECT_EQ(after, expected) << where;
    else
        EXPECT_EQ(parsedContent(after), parsedContent(expected)) << where;
    ++t.asRecorded;
}

// Each recorded case starts from its own folder with the recorded starting file, then replays its
// calls in order, because every call sees what earlier writes left.
TEST(ProfileGolden, EveryRecordedCallBehavesAsWindows)
{
    const std::string dir = std::string(OVU_TEST_DATA_DIR) + "/ini-golden/";
    Value cases = mini_json::Parser(fileContents(dir + "cases.json")).parseDocument();
    Value golden = mini_json::Parser(fileContents(dir + "golden.json")).parseDocument();
    // Only the case counts of the two files are compared; the calls and results all come from
    // golden.json.
    ASSERT_EQ(cases.items.size(), golden["cases"].items.size());

    Tally t;
    for (const Value& c : golden["cases"].items) {
        const std::string name = c["name"].text;
        // A fresh folder per case keeps one case's file from reaching the next; a null file_before
        // leaves no settings file at all.
        ScratchFolder folder("ovu-profile");
        const std::string settings = folder.file("settings.ini");
        if (!c["file_before"].isNull()) {
            // Binary mode writes the recorded line endings unchanged.
            std::ofstream(settings, std::ios::binary) << c["file_before"].text;
        }
        bool compareBytes = c["file_before_canonical"].boolean;
        ++t.cases;
        for (size_t i = 0; i < c["ops"].items.size(); ++i) {
            const Value& op = c["ops"].items[i];
            const std::string where = name + " op " + std::to_string(i);
            // Deviations are keyed by case name and zero-based call index, the same numbering as
            // the deviation table.
            const Deviation* dev = deviationFor(name, static_cast<int>(i));
            const std::string& kind = op["op"].text;
            ++t.calls;
            // Any kind other than get and getint is replayed as a write.
            if (kind == "get")
                replayGet(settings, op, dev, t, where);
            else if (kind == "getint")
                replayGetInt(settings, op, dev, t, where);
            else
                replayWrite(settings, op, compareBytes, dev, t, where);
        }
    }
    std::cout << "settings reference: " << t.cases << " cases, " << t.calls << " calls: "
              << t.asRecorded << " as recorded, " << t.asExpected << " as expected here, "
              << t.notRequired << " not required\n";
    // Holds only if every call reached exactly one tally.
    EXPECT_EQ(t.asRecorded + t.asExpected + t.notRequired, t.calls);
}

} // namespace
