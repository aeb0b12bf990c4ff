// The text of a private-profile (ini) file as an editable list of lines.
//
// Reads and edits work on the lines as they stand, so a write changes only the lines
// it touches and every other byte of the file survives.  Names and values given to
// and returned by this class are in the ANSI code page (Windows-1252); a file that
// starts with a UTF-8 byte-order mark keeps its text in UTF-8 and is converted on
// the way in and out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile_detail {

enum class LineKind { Blank, Comment, Section, Key, NoEquals };

struct ProfileLine {
    std::string text;   // the line without its line end
    std::string end;    // the run of CR and LF after it ("" on a last line without one)
    LineKind kind = LineKind::Blank;
    std::string name;   // trimmed section or key name, as in the file
    std::string value;  // trimmed value of a key line, as in the file
};

class ProfileDocument {
public:
    explicit ProfileDocument(std::string_view fileBytes);

    std::string bytes() const;

    // The value of the first key of that name in the first section of that name,
    // trimmed and with one pair of matching quotes removed; nullopt when missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Names of all sections (duplicates included, nameless headers left out).
    std::vector<std::string> sectionNames() const;
    // Names of the key lines of the first section of that name, in file order.
    std::vector<std::string> keyNames(std::string_view section) const;

    // Each returns true when the text changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

private:
    struct Range {
        size_t header;  // index of the section's header line
        size_t end;     // one past its last line
    };

    std::optional<Range> findSection(std::string_view section) const;
    std::optional<size_t> findKeyLine(const Range& range, std::string_view key,
                                      bool keysOnly) const;
    void insertAfter(size_t index, ProfileLine line);
    void append(ProfileLine line);
    std::string toFile(std::string_view ansi) const;
    std::string fromFile(std::string_view text) const;

    bool utf8_ = false;
    std::vector<ProfileLine> lines_;
};

// Blanks as the profile rules see them: space, TAB, VT, FF and ^Z.
bool isProfileBlank(char c);
std::string_view trimProfileBlanks(std::string_view text);
// Removes one pair of matching double or single quotes around a text of 2 or more.
std::string_view unquoteProfileValue(std::string_view text);

} // namespace profile_detail
