#include "platform/profile_document.h"

#include "platform/codepage.h"

namespace profile_detail {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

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

void classify(ProfileLine& line)
{
    std::string_view t = trimProfileBlanks(line.text);
    size_t close = t.rfind(']');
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
        line.kind = LineKind::NoEquals;
        line.name = t;
    }
}

ProfileLine makeLine(std::string text)
{
    ProfileLine line;
    line.text = std::move(text);
    line.end = kLineEnd;
    classify(line);
    return line;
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
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'')
        && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

ProfileDocument::ProfileDocument(std::string_view bytes)
{
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        utf8_ = true;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    // Any run of CR and LF ends a line; the run is kept whole so blank lines and
    // the file's own line ends survive a rewrite.
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t textEnd = pos;
        while (textEnd < bytes.size() && !isLineBreak(bytes[textEnd]))
            ++textEnd;
        size_t runEnd = textEnd;
        while (runEnd < bytes.size() && isLineBreak(bytes[runEnd]))
            ++runEnd;
        ProfileLine line;
        line.text = bytes.substr(pos, textEnd - pos);
        line.end = bytes.substr(textEnd, runEnd - textEnd);
        classify(line);
        lines_.push_back(std::move(line));
        pos = runEnd;
    }
}

std::string ProfileDocument::bytes() const
{
    std::string out;
    if (utf8_)
        out = kUtf8Mark;
    for (const ProfileLine& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

std::string ProfileDocument::toFile(std::string_view ansi) const
{
    return utf8_ ? ansiToUtf8(ansi) : std::string(ansi);
}

std::string ProfileDocument::fromFile(std::string_view text) const
{
    return utf8_ ? utf8ToAnsi(text) : std::string(text);
}

std::optional<ProfileDocument::Range> ProfileDocument::findSection(std::string_view section) const
{
    std::string wanted = toFile(trimProfileBlanks(section));
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != LineKind::Section || !sameName(lines_[i].name, wanted))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != LineKind::Section)
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileDocument::findKeyLine(const Range& range, std::string_view key,
                                                   bool keysOnly) const
{
    std::string wanted = toFile(trimProfileBlanks(key));
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const ProfileLine& line = lines_[i];
        bool candidate = line.kind == LineKind::Key
                         || (!keysOnly && line.kind == LineKind::NoEquals);
        if (candidate && sameName(line.name, wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::value(std::string_view section,
                                                  std::string_view key) const
{
    auto range = findSection(section);
    if (!range)
        return std::nullopt;
    auto index = findKeyLine(*range, key, true);
    if (!index)
        return std::nullopt;
    return fromFile(unquoteProfileValue(lines_[*index].value));
}

std::vector<std::string> ProfileDocument::sectionNames() const
{
    std::vector<std::string> names;
    for (const ProfileLine& line : lines_)
        if (line.kind == LineKind::Section && !line.name.empty())
            names.push_back(fromFile(line.name));
    return names;
}

std::vector<std::string> ProfileDocument::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    auto range = findSection(section);
    if (!range)
        return names;
    // A nameless key would end the NUL-separated list early, so it is left out.
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (lines_[i].kind == LineKind::Key && !lines_[i].name.empty())
            names.push_back(fromFile(lines_[i].name));
    return names;
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value)
{
    std::string newValue = toFile(dropLeadingBlanks(value));
    auto range = findSection(section);
    if (!range) {
        std::string header(1, '[');
        header += toFile(dropLeadingBlanks(section));
        header += ']';
        append(makeLine(std::move(header)));
        append(makeLine(toFile(dropLeadingBlanks(key)) + "=" + newValue));
        return true;
    }
    auto index = findKeyLine(*range, key, false);
    if (!index) {
        insertAfter(range->end - 1, makeLine(toFile(dropLeadingBlanks(key)) + "=" + newValue));
        return true;
    }
    ProfileLine& line = lines_[*index];
    if (line.kind == LineKind::Key && line.value == newValue)
        return false;
    // The key keeps its spelling from the file and its place.
    line.text = line.name + "=" + newValue;
    if (line.end.empty())
        line.end = kLineEnd;
    classify(line);
    return true;
}

bool ProfileDocument::removeKey(std::string_view section, std::string_view key)
{
    auto range = findSection(section);
    if (!range)
        return false;
    auto index = findKeyLine(*range, key, false);
    if (!index)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

bool ProfileDocument::removeSection(std::string_view section)
{
    auto range = findSection(section);
    if (!range)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

void ProfileDocument::insertAfter(size_t index, ProfileLine line)
{
    // The new line takes the place right after the previous line's first line break,
    // so blank lines that followed it stay between the section and the next one.
    ProfileLine& prev = lines_[index];
    if (prev.end.empty()) {
        prev.end = kLineEnd;
    } else {
        size_t first = prev.end.compare(0, 2, kLineEnd) == 0 ? 2 : 1;
        line.end += prev.end.substr(first);
        prev.end.resize(first);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(line));
}

void ProfileDocument::append(ProfileLine line)
{
    if (!lines_.empty() && lines_.back().end.empty())
        lines_.back().end = kLineEnd;
    lines_.push_back(std::move(line));
}

} // namespace profile_detail
