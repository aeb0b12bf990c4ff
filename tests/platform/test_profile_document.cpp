// The parsed document is kept and edited between calls, so after any edit it must
// read exactly as its own text would when parsed afresh.
#include "platform/profile_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using profile_detail::ProfileDocument;

struct Edit {
    const char* section;
    const char* key;    // nullptr: delete the section
    const char* value;  // nullptr: delete the key
};

void apply(ProfileDocument& doc, const Edit& e)
{
    if (e.key == nullptr)
        doc.removeSection(e.section);
    else if (e.value == nullptr)
        doc.removeKey(e.section, e.key);
    else
        doc.setValue(e.section, e.key, e.value);
}

// Everything a caller can read of a section, for comparing two documents.
std::vector<std::string> readable(const ProfileDocument& doc, const std::vector<Edit>& probes)
{
    std::vector<std::string> out = doc.sectionNames();
    for (const Edit& p : probes) {
        for (const std::string& key : doc.keyNames(p.section))
            out.push_back(std::string(p.section) + "/" + key);
        if (p.key != nullptr)
            out.push_back(doc.value(p.section, p.key).value_or("<none>"));
    }
    return out;
}

struct EditCase {
    const char* name;
    const char* file;
    std::vector<Edit> edits;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditedDocument : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditedDocument, ReadsAsItsReparsedText)
{
    const EditCase& c = GetParam();
    ProfileDocument doc{std::string(c.file)};
    // Each edit is followed by all the reads, so a stale index shows at once.
    for (const Edit& e : c.edits) {
        apply(doc, e);
        ProfileDocument fresh{doc.bytes()};
        ASSERT_EQ(readable(doc, c.edits), readable(fresh, c.edits)) << doc.bytes();
    }
    // And further edits land where they would in the reparsed text.
    ProfileDocument fresh{doc.bytes()};
    for (const Edit& e : c.edits) {
        apply(doc, e);
        apply(fresh, e);
    }
    EXPECT_EQ(doc.bytes(), fresh.bytes());
}

const EditCase kEditCases[] = {
    {"KeysAddedToSeveralSections", "[A]\r\na=1\r\n\r\n[B]\nb=2",
     {{"A", "n1", "x"}, {"B", "n2", "y"}, {"A", "n3", "z"}, {"C", "n4", "w"}, {"B", "b", "3"}}},
    {"DuplicateKeyUncoveredByDelete", "[S]\r\nk=1\r\nk=2\r\nk\r\n",
     {{"S", "k", nullptr}, {"S", "K", nullptr}, {"S", "k", "new"}, {"s", "k", nullptr}}},
    {"DuplicateSectionUncoveredByDelete", "[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\n",
     {{"S", nullptr, nullptr}, {"S", "k", "3"}, {"S", nullptr, nullptr}, {"S", "k", "4"}}},
    {"LineWithoutEqualsTakesTheValue", "[S]\r\nflag\r\nk=1",
     {{"S", "flag", "on"}, {"S", "flag", "off"}}},
    {"KeyNamesThatAreNoKeys", "[S]\r\nk=1\r\n",
     {{"S", ";note", "1"}, {"S", "a=b", "2"}, {"S", "[T]", "3"}, {"T", "k", "4"}}},
    {"ValueTurningALineIntoAHeader", "[S]\r\n[x\r\nk=1\r\n", {{"S", "[x", "]"}, {"S", "k", "2"}}},
    {"LineBreaksInNamesAndValues", "[S]\r\nk=1\r\n",
     {{"S", "k", "a\nb=c"}, {"S", "x\r\n[U]\r\ny", "1"}, {"U", "y", "2"}, {"V\nW", "k", "3"}}},
    {"DeletingTheLastLines", "[S]\r\na=1\r\nb=2", {{"S", "b", nullptr}, {"S", "c", "3"},
                                                  {"S", "a", nullptr}, {"S", "c", nullptr},
                                                  {"S", "d", "4"}}},
    {"KeysBeforeTheFirstHeaderStayOutOfReach", "k=1\r\n[S]\r\n",
     {{"S", "k", "2"}, {"S", nullptr, nullptr}, {"S", "k", "3"}}},
    {"Utf8File", "\xEF\xBB\xBF[\xC3\xA9t\xC3\xA9]\r\nk=\xC3\xA9\r\n",
     {{"\xE9t\xE9", "k", "\xE0"}, {"\xE9t\xE9", "n", "1"}, {"\xC9T\xC9", "m", "2"}}},
};

INSTANTIATE_TEST_SUITE_P(Profile, EditedDocument, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileDocument, KeepsTheTextWhenMoved)
{
    // Short files live in the string's own buffer; the lines must not point there.
    ProfileDocument doc{std::string("[S]\nk=1")};
    doc.setValue("S", "n", "2");
    ProfileDocument moved = std::move(doc);
    EXPECT_EQ(moved.value("S", "k"), "1");
    EXPECT_EQ(moved.bytes(), "[S]\nk=1\r\nn=2\r\n");
}

} // namespace
