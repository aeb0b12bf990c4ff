// The text of a private-profile (ini) file as an editable list of lines.
//
// Reads and edits work on the lines as they stand, so a write changes only the lines
// it touches and every other byte of the file survives.  Names and values given to
// and returned by this class are in the ANSI code page (Windows-1252); a file that
// starts with a UTF-8 byte-order mark keeps its text in UTF-8 and is converted on
// the way in and out.
//
// The file's bytes are kept in one buffer and each line is a set of views into it;
// edited and new lines get their text from a small store of their own.  Sections
// and the keys of each section are indexed by name, so a lookup or an edit costs the
// same in a file of ten keys as in one of ten thousand, and a long run of writes
// stays linear.  After any edit the document reads exactly as the reparsed text of
// bytes() would.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace profile_detail {

enum class LineKind { Blank, Comment, Section, Key, NoEquals };

// Owns the text of edited and new lines in large chunks, so the views into it stay
// valid while the document lives and moves.
class TextStore {
public:
    // Copies the parts, one after the other, into the store and returns a view of
    // the copy.
    std::string_view keep(std::initializer_list<std::string_view> parts);

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t used_ = 0;
    size_t room_ = 0;
};

class ProfileDocument {
public:
    ProfileDocument();
    explicit ProfileDocument(std::string&& fileBytes);
    explicit ProfileDocument(std::string_view fileBytes);
    // Lines are views into the document's own buffers: a copy would point into the
    // original, so there are only moves.
    ProfileDocument(ProfileDocument&&) noexcept;
    ProfileDocument& operator=(ProfileDocument&&) noexcept;
    ProfileDocument(const ProfileDocument&) = delete;
    ProfileDocument& operator=(const ProfileDocument&) = delete;
    ~ProfileDocument();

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
    static constexpr size_t kNone = static_cast<size_t>(-1);

    struct Line {
        std::string_view text;  // the line without its line end
        std::string_view end;   // the run of CR and LF after it ("" on a last line without one)
        std::string_view name;  // trimmed section or key name, as in the file
        std::string_view value; // trimmed value of a key line, as in the file
        LineKind kind = LineKind::Blank;
        bool removed = false;
        size_t nextSameName = kNone;  // the next key or section line of the same name
    };

    // A header with the lines up to the next header.  The lines before the first
    // header form a section without one (header kNone) that no name finds.  New keys
    // only ever go at the end of a section, so its lines are the parsed run
    // [first, end) followed by the lines added since.
    struct Section {
        size_t header = kNone;
        size_t first = 0;
        size_t end = 0;
        std::vector<size_t> added;
        bool removed = false;
        size_t nextSameName = kNone;
    };

    // First and last entry of a chain linked through nextSameName, in file order.
    struct Chain {
        size_t head = kNone;
        size_t tail = kNone;
    };
    struct KeyRef {
        size_t section;
        std::string_view name;
    };
    struct NameHash {
        size_t operator()(std::string_view name) const;
        size_t operator()(const KeyRef& ref) const;
    };
    struct NameEqual {
        bool operator()(std::string_view a, std::string_view b) const;
        bool operator()(const KeyRef& a, const KeyRef& b) const;
    };

    void parse();
    void rebuild();
    void indexLine(size_t section, size_t line);
    void indexSection(size_t section);
    template <typename Map, typename Ref>
    static auto* liveChain(Map& map, const Ref& ref);
    static void unlinkHead(Chain& chain, size_t next);
    std::string fileName(std::string_view name) const;
    size_t findSection(std::string_view section) const;
    size_t findKeyLine(size_t section, std::string_view key, bool keysOnly) const;
    size_t lastLineOf(const Section& section) const;
    size_t lastLine() const;
    size_t addLine(std::string_view stored, size_t textSize);
    size_t addAtEndOf(size_t section, std::string_view text);
    void appendSection(std::string_view name, std::string_view keyLine);
    template <typename Visit>
    void forEachLine(const Section& section, Visit visit) const;
    std::string toFile(std::string_view ansi) const;
    std::string fromFile(std::string_view text) const;

    std::unique_ptr<std::string> fileBytes_;
    TextStore store_;
    bool utf8_ = false;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string_view, Chain, NameHash, NameEqual> sectionIndex_;
    std::unordered_map<KeyRef, Chain, NameHash, NameEqual> keyIndex_;
};

// Blanks as the profile rules see them: space, TAB, VT, FF and ^Z.
bool isProfileBlank(char c);
std::string_view trimProfileBlanks(std::string_view text);
// Removes one pair of matching double or single quotes around a text of 2 or more.
std::string_view unquoteProfileValue(std::string_view text);

} // namespace profile_detail
