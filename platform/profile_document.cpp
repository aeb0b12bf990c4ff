/*
 * Parses a private-profile file into line and section records that point into the file's own
 * bytes, then answers lookups and applies edits without reparsing. parse() splits the text into
 * lines, gives each a kind, name and value, groups them into sections and fills two hash indexes:
 * section name to sections, and (section, key name) to key lines. Each index entry is a chain of
 * same-named entries in file order, linked through nextSameName. Edits mark lines or sections
 * removed, or add new lines whose text lives in the TextStore. bytes() walks the sections again to
 * write the text back out; an edit that would change how the text divides into sections or lines
 * is handled by reparsing that output.
 */
#include "platform/profile_document.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

namespace profile_detail {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
// The smallest chunk the store allocates; a larger request gets a chunk of exactly its own size.
constexpr size_t kStoreChunk = 16384;

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names match ignoring the case of ASCII letters only.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string_view dropLeadingBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isProfileBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Returns the index just past the run of CR and LF bytes that starts at pos; it returns pos itself
// when there is no break there.
size_t lineBreakEnd(std::string_view bytes, size_t pos)
{
    while (pos < bytes.size() && isLineBreak(bytes[pos]))
        ++pos;
    return pos;
}

// Returns the index of the first CR or LF at or after pos, or the size when there is none.
size_t lineTextEnd(std::string_view bytes, size_t pos)
{
    while (pos < bytes.size() && !isLineBreak(bytes[pos]))
        ++pos;
    return pos;
}

template <typename Line>
void classify(Line& line)
{
    // The tests run in a fixed order: blank, then comment, then header, then key. So ";[x]" is a
    // comment and "[a=b]" is a header.
    std::string_view t = trimProfileBlanks(line.text);
    // Uses the last ']', so "[a]b]" names the section "a]b". "[]" gives an empty name.
    size_t close = t.rfind(']');
    line.name = {};
    line.value = {};
    if (t.empty()) {
        line.kind = LineKind::Blank;
    } else if (t.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (t.front() == '[' && close != std::string_view::npos) {
        line.kind = LineKind::Section;
        line.name = trimProfileBlanks(t.substr(1, close - 1));
    } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = trimProfileBlanks(t.substr(0, eq));
        line.value = trimProfileBlanks(t.substr(eq + 1));
    } else {
        // A line with no '=' is indexed under its whole trimmed text. A write to that name turns
        // it into a key line.
        line.kind = LineKind::NoEquals;
        line.name = t;
    }
}

template <typename Line>
bool hasLineBreak(const Line& line)
{
    // Matches either a lone CR or a lone LF, not only the pair.
    return line.text.find_first_of(kLineEnd) != std::string_view::npos;
}

// An edited or added key line that reads as a header, or holds a line break,
// changes how the text divides into sections and lines.
template <typename Line>
bool splitsSection(const Line& line)
{
    return line.kind == LineKind::Section || hasLineBreak(line);
}

} // namespace

bool isProfileBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view trimProfileBlanks(std::string_view text)
{
    text = dropLeadingBlanks(text);
    while (!text.empty() && isProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view unquoteProfileValue(std::string_view text)
{
    // Both ends must be the same quote character: "\"x\"" gives x, but "\"x'" and a lone "\"" stay
    // as they are.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'')
        && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

std::string_view TextStore::keep(std::initializer_list<std::string_view> parts)
{
    size_t total = 0;
    for (std::string_view part : parts)
        total += part.size();
    // When the parts do not fit in what is left of the current chunk, a new chunk is started.
    // Older chunks stay owned by the store, so views already handed out stay valid.
    if (room_ - used_ < total) {
        room_ = std::max(kStoreChunk, total);
        chunks_.push_back(std::make_unique<char[]>(room_));
        used_ = 0;
    }
    // With nothing stored yet and an empty request, no chunk exists and the view is empty with a
    // null pointer.
    char* start = chunks_.empty() ? nullptr : chunks_.back().get() + used_;
    char* out = start;
    for (std::string_view part : parts) {
        if (!part.empty())
            std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    used_ += total;
    return std::string_view(start, total);
}

size_t ProfileDocument::NameHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-cased bytes, so names that match hash alike.
    size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(lowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

size_t ProfileDocument::NameHash::operator()(const KeyRef& ref) const
{
    // Mixes in the section index, so the same key name in two sections usually hashes apart.
    // Equality still compares both fields.
    return (*this)(ref.name) ^ (ref.section * 0x9E3779B97F4A7C15ull);
}

bool ProfileDocument::NameEqual::operator()(std::string_view a, std::string_view b) const
{
    return sameName(a, b);
}

bool ProfileDocument::NameEqual::operator()(const KeyRef& a, const KeyRef& b) const
{
    return a.section == b.section && sameName(a.name, b.name);
}

ProfileDocument::ProfileDocument()
    : ProfileDocument(std::string())
{
}

ProfileDocument::ProfileDocument(std::string&& bytes)
    : fileBytes_(std::make_unique<std::string>(std::move(bytes)))
{
    parse();
}

ProfileDocument::ProfileDocument(std::string_view bytes)
    : ProfileDocument(std::string(bytes))
{
}

ProfileDocument::ProfileDocument(ProfileDocument&&) noexcept = default;
ProfileDocument& ProfileDocument::operator=(ProfileDocument&&) noexcept = default;
ProfileDocument::~ProfileDocument() = default;

void ProfileDocument::parse()
{
    std::string_view bytes = *fileBytes_;
    // The mark is dropped from the views and tracked in utf8_. bytes() writes it back, and names
    // and values are converted through toFile and fromFile.
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        utf8_ = true;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    // One slot per LF, plus one for a last line without a break, so the views' vector does not
    // reallocate while it is filled.
    lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    sections_.emplace_back();  // the lines before the first header
    // Any run of CR and LF ends a line; the run is kept whole so blank lines and
    // the file's own line ends survive a rewrite.
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t textEnd = lineTextEnd(bytes, pos);
        size_t runEnd = lineBreakEnd(bytes, textEnd);
        Line line;
        line.text = bytes.substr(pos, textEnd - pos);
        line.end = bytes.substr(textEnd, runEnd - textEnd);
        classify(line);
        size_t index = lines_.size();
        lines_.push_back(line);
        // A header closes the previous section at its own index. Example: "a=1\r\n[S]\r\nk=v"
        // gives the headerless section [0,1) and section 1 with header 1 and lines [2,3).
        if (line.kind == LineKind::Section) {
            sections_.back().end = index;
            Section section;
            section.header = index;
            section.first = index + 1;
            sections_.push_back(std::move(section));
            indexSection(sections_.size() - 1);
        } else {
            indexLine(sections_.size() - 1, index);
        }
        pos = runEnd;
    }
    // The last section runs to the end of the file. For an empty file, only the headerless section
    // exists, and it is empty.
    sections_.back().end = lines_.size();
}

// The rare edit that turns a line into a header or puts a line break into it
// changes how the text divides; reading the text afresh is the simple way to be
// exactly what the file will read as.
void ProfileDocument::rebuild()
{
    *this = ProfileDocument(bytes());
}

void ProfileDocument::indexLine(size_t section, size_t line)
{
    const Line& l = lines_[line];
    // Keys before the first header belong to no section and are never looked up.
    if (section == 0 || (l.kind != LineKind::Key && l.kind != LineKind::NoEquals))
        return;
    // operator[] creates the chain on first use. The KeyRef keeps a view of the line's name, which
    // lives as long as the document's buffers.
    Chain& chain = keyIndex_[KeyRef{section, l.name}];
    // Entries are linked in the order they are indexed. Parsed lines come first, and added lines
    // go at a section's end, so the chain follows file order.
    if (chain.head == kNone)
        chain.head = line;
    else
        lines_[chain.tail].nextSameName = line;
    chain.tail = line;
}

void ProfileDocument::indexSection(size_t section)
{
    // Keyed by the header's name as written in the file, so a lookup must first pass its name
    // through fileName().
    Chain& chain = sectionIndex_[lines_[sections_[section].header].name];
    if (chain.head == kNone)
        chain.head = section;
    else
        sections_[chain.tail].nextSameName = section;
    chain.tail = section;
}

// Only the first live entry of a chain is ever removed, and removing it moves the
// head on, so a chain never holds removed entries and its head is the one wanted.
template <typename Map, typename Ref>
auto* ProfileDocument::liveChain(Map& map, const Ref& ref)
{
    auto found = map.find(ref);
    return found == map.end() || found->second.head == kNone ? nullptr : &found->second;
}

void ProfileDocument::unlinkHead(Chain& chain, size_t next)
{
    // Emptying a chain also clears its tail, so the next line indexed under that name starts the
    // chain afresh.
    chain.head = next;
    if (next == kNone)
        chain.tail = kNone;
}

std::string ProfileDocument::fileName(std::string_view name) const
{
    // Lookups compare in the file's own encoding, after trimming the way classify trims names read
    // from the file.
    return toFile(trimProfileBlanks(name));
}

size_t ProfileDocument::findSection(std::string_view section) const
{
    const auto* chain = liveChain(sectionIndex_, std::string_view(fileName(section)));
    return chain != nullptr ? chain->head : kNone;
}

size_t ProfileDocument::findKeyLine(size_t section, std::string_view key, bool keysOnly) const
{
    std::string wanted = fileName(key);
    const auto* chain = liveChain(keyIndex_, KeyRef{section, wanted});
    // With keysOnly, a line without '=' that shares the name is skipped and the next line in the
    // chain is tried.
    for (size_t i = chain != nullptr ? chain->head : kNone; i != kNone; i = lines_[i].nextSameName)
        if (!keysOnly || lines_[i].kind == LineKind::Key)
            return i;
    return kNone;
}

template <typename Visit>
void ProfileDocument::forEachLine(const Section& section, Visit visit) const
{
    // The parsed run comes first, then added lines in the order they were added, which matches
    // their place in bytes().
    for (size_t i = section.first; i < section.end; ++i)
        if (!lines_[i].removed)
            visit(lines_[i]);
    for (size_t i : section.added)
        if (!lines_[i].removed)
            visit(lines_[i]);
}

size_t ProfileDocument::lastLineOf(const Section& section) const
{
    // Added lines follow the parsed run, so they are searched first, from the newest.
    for (auto i = section.added.rbegin(); i != section.added.rend(); ++i)
        if (!lines_[*i].removed)
            return *i;
    for (size_t i = section.end; i > section.first; --i)
        if (!lines_[i - 1].removed)
            return i - 1;
    // When every line is removed or there are none, the header is the last line. The headerless
    // section gives kNone then.
    return section.header;
}

size_t ProfileDocument::lastLine() const
{
    // Searches from the last live section backwards, so sections that are empty or removed are
    // passed over.
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (s->removed)
            continue;
        size_t line = lastLineOf(*s);
        if (line != kNone)
            return line;
    }
    return kNone;
}

// Adds a line whose text and line end were stored together as one view.
size_t ProfileDocument::addLine(std::string_view stored, size_t textSize)
{
    Line line;
    // The line end is split from the text so that bytes() writes the stored copy back unchanged.
    line.text = stored.substr(0, textSize);
    line.end = stored.substr(textSize);
    classify(line);
    lines_.push_back(line);
    return lines_.size() - 1;
}

// Puts a line of text after the last line of the section and returns its index;
// the caller indexes it.  The new line takes the place right after the previous
// line's first line break, so blank lines that followed it stay between the section
// and the next one.
size_t ProfileDocument::addAtEndOf(size_t section, std::string_view text)
{
    Line& prev = lines_[lastLineOf(sections_[section])];
    std::string_view rest;
    // A previous line with no break was the file's last line. It gets CRLF so the new line does
    // not run into it.
    if (prev.end.empty()) {
        prev.end = kLineEnd;
    } else {
        // Keeps only the first break, either CRLF or one byte, on the previous line. Example:
        // "\r\n\r\n" leaves "\r\n" there, and the new line ends "\r\n\r\n", so the blank line
        // still comes before the next section.
        size_t first = prev.end.substr(0, 2) == kLineEnd ? 2 : 1;
        rest = prev.end.substr(first);
        prev.end = prev.end.substr(0, first);
    }
    // The text, CRLF and the moved rest are stored as one view, so that the new line's text and
    // its end are adjacent.
    size_t line = addLine(store_.keep({text, kLineEnd, rest}), text.size());
    sections_[section].added.push_back(line);
    return line;
}

void ProfileDocument::appendSection(std::string_view name, std::string_view keyLine)
{
    // Without this, a file whose last line lacks a break would get the header on that same line.
    if (size_t last = lastLine(); last != kNone && lines_[last].end.empty())
        lines_[last].end = kLineEnd;
    Section section;
    // The header line's text is the bracketed name, two bytes longer than the name itself.
    section.header = addLine(store_.keep({"[", name, "]", kLineEnd}), name.size() + 2);
    // The new section has no parsed lines, so its run is empty. Its lines are only in added.
    section.first = section.end = lines_.size();
    const size_t header = section.header;
    sections_.push_back(std::move(section));
    const size_t index = sections_.size() - 1;
    const size_t key = addAtEndOf(index, keyLine);
    // Covers a name or key line holding CR or LF, or a key line such as "[a=b]" that reads as a
    // header. The reparse indexes everything, so the indexing below is skipped.
    if (hasLineBreak(lines_[header]) || splitsSection(lines_[key])) {
        rebuild();
        return;
    }
    indexSection(index);
    indexLine(index, key);
}

std::string ProfileDocument::bytes() const
{
    std::string out;
    // Written only when the file had the mark, so a file read without one is written without one.
    if (utf8_)
        out = kUtf8Mark;
    auto put = [&out](const Line& line) {
        out += line.text;
        out += line.end;
    };
    // Removed sections and their lines are skipped, but their records stay, so stored indexes keep
    // pointing at the right entries.
    for (const Section& section : sections_) {
        if (section.removed)
            continue;
        if (section.header != kNone)
            put(lines_[section.header]);
        forEachLine(section, put);
    }
    return out;
}

std::string ProfileDocument::toFile(std::string_view ansi) const
{
    // Names and values arrive in ANSI. For a UTF-8 file they are converted before being compared
    // with or written into its text.
    return utf8_ ? ansiToUtf8(ansi) : std::string(ansi);
}

std::string ProfileDocument::fromFile(std::string_view text) const
{
    return utf8_ ? utf8ToAnsi(text) : std::string(text);
}

std::optional<std::string> ProfileDocument::value(std::string_view section,
                                                  std::string_view key) const
{
    size_t s = findSection(section);
    if (s == kNone)
        return std::nullopt;
    // Reads take only real key lines. A bare name without '=' is not a key with an empty value.
    size_t line = findKeyLine(s, key, true);
    if (line == kNone)
        return std::nullopt;
    // Quotes are removed before conversion. The result is the trimmed text minus one pair of
    // matching quotes.
    return fromFile(unquoteProfileValue(lines_[line].value));
}

std::vector<std::string> ProfileDocument::sectionNames() const
{
    std::vector<std::string> names;
    // A header "[]" has an empty name and is left out, because it would end a NUL-separated list
    // early.
    for (const Section& section : sections_)
        if (!section.removed && section.header != kNone && !lines_[section.header].name.empty())
            names.push_back(fromFile(lines_[section.header].name));
    return names;
}

std::vector<std::string> ProfileDocument::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    size_t s = findSection(section);
    if (s == kNone)
        return names;
    // A nameless key would end the NUL-separated list early, so it is left out.
    forEachLine(sections_[s], [&](const Line& line) {
        if (line.kind == LineKind::Key && !line.name.empty())
            names.push_back(fromFile(line.name));
    });
    return names;
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value)
{
    // Only leading blanks are dropped here. Trailing blanks stay in the written text, although
    // classify trims them from the stored value.
    std::string newValue = toFile(dropLeadingBlanks(value));
    std::string keyText = toFile(dropLeadingBlanks(key));
    size_t s = findSection(section);
    if (s == kNone) {
        // A missing section is added at the end of the file, with this key as its only line.
        appendSection(toFile(dropLeadingBlanks(section)), keyText + "=" + newValue);
        return true;
    }
    // Also finds a line without '=', which is then rewritten as a key line in place.
    size_t index = findKeyLine(s, key, false);
    if (index == kNone) {
        size_t line = addAtEndOf(s, keyText + "=" + newValue);
        if (splitsSection(lines_[line]))
            rebuild();
        else
            indexLine(s, line);
        return true;
    }
    Line& line = lines_[index];
    // Compares in file encoding with the trimmed value read from the file. Example: "Key = 5"
    // written with "5" changes nothing and returns false.
    if (line.kind == LineKind::Key && line.value == newValue)
        return false;
    // The key keeps its spelling from the file and its place.
    line.text = store_.keep({line.name, "=", newValue});
    // An edited line always ends with a line break, even when it was the file's last line without
    // one.
    if (line.end.empty())
        line.end = kLineEnd;
    classify(line);
    // Example: key "[a" with value "b]" gives the text "[a=b]", which classify now reads as a
    // header, so the document is reparsed.
    if (splitsSection(line))
        rebuild();
    return true;
}

bool ProfileDocument::removeKey(std::string_view section, std::string_view key)
{
    size_t s = findSection(section);
    std::string wanted = fileName(key);
    // The head of a live chain is the first key of that name in the first section of that name. It
    // may be a line without '='.
    Chain* chain = s != kNone ? liveChain(keyIndex_, KeyRef{s, wanted}) : nullptr;
    if (chain == nullptr)
        return false;
    Line& line = lines_[chain->head];
    // The line stays in lines_ and is only skipped, so no other index moves.
    line.removed = true;
    unlinkHead(*chain, line.nextSameName);
    return true;
}

bool ProfileDocument::removeSection(std::string_view section)
{
    Chain* chain = liveChain(sectionIndex_, std::string_view(fileName(section)));
    if (chain == nullptr)
        return false;
    // The section's lines are dropped with it. The chain moves on to the next section of the same
    // name, which later lookups then find.
    Section& removed = sections_[chain->head];
    removed.removed = true;
    unlinkHead(*chain, removed.nextSameName);
    return true;
}

} // namespace profile_detail
