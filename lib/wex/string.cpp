// Stream-name texts and the names of code values.
#include "wex/wex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// field needs width + 1 bytes; longer tokens are cut off, so "ABCDEFGHI" at width 7 becomes
// "ABCDEFG".
void setField(char* field, size_t width, const char* token)
{
    size_t n = strnlen(token, width);
    memcpy(field, token, n);
    memset(field + n, 0, width + 1 - n);
}

// Any value past the table yields "?".
const char* nameOf(const char* const* names, size_t count, uint32_t value)
{
    return value < count ? names[value] : "?";
}

}  // namespace

// Splits a copy of text at any of . , : ; / or \, and accepts only 2 or 3 tokens. A missing
// location becomes two spaces, so "AB:CD" gives station "AB", channel "CD" and loc "  ". The name
// is left untouched on failure.
bool wexParseStreamName(const char* text, WEX_STREAM_NAME* name)
{
    if (text == nullptr || name == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    char* copy = strdup(text);
    if (copy == nullptr)
        return false;
    char* tokens[3];
    int n = utilParse(copy, tokens, ".,:;/\\", 3, 0);
    bool ok = n == 2 || n == 3;
    if (ok) {
        setField(name->sta, 7, tokens[0]);
        setField(name->chan, 3, tokens[1]);
        setField(name->loc, 2, n == 3 ? tokens[2] : "  ");
    }
    free(copy);
    return ok;
}

// A null text means "*.*.*". Names are joined by "+", and one unparsable part makes the whole call
// return null. The result carries an array view, so it can be indexed.
UTIL_LIST* wexExpandStreamNameSpecifier(const char* text)
{
    UTIL_LIST* parts = utilParseList(text != nullptr ? text : "*.*.*", "+", 0);
    UTIL_LIST* names = utilListCreate();
    bool ok = parts != nullptr && names != nullptr;
    for (UTIL_LIST_NODE* node = utilListFirstNode(parts); ok && node != nullptr; node = utilListNextNode(node)) {
        WEX_STREAM_NAME name;
        ok = wexParseStreamName(static_cast<const char*>(node->data), &name)
             && utilListAppend(names, &name, sizeof name);
    }
    utilListDestroy(parts);
    if (ok && utilListSetArrayView(names))
        return names;
    utilListDestroy(names);
    return nullptr;
}

// Exact text comparison of all three fields, each bounded by its field size; no wildcard is
// interpreted.
bool wexStreamNameMatch(const WEX_STREAM_NAME* a, const WEX_STREAM_NAME* b)
{
    return strncmp(a->sta, b->sta, sizeof a->sta) == 0 && strncmp(a->chan, b->chan, sizeof a->chan) == 0
           && strncmp(a->loc, b->loc, sizeof a->loc) == 0;
}

const char* wexFormatString(uint32_t format)
{
    static const char* const names[] = {"undef", "generic", "native"};
    return nameOf(names, 3, format);
}

const char* wexCompressString(uint32_t compress)
{
    static const char* const names[] = {"undef", "uncomp", "comp", "steim1", "steim2"};
    return nameOf(names, 5, compress);
}

const char* wexPolicyString(uint32_t policy)
{
    static const char* const names[] = {"undef", "none", "minimal gap", "minimal delay"};
    return nameOf(names, 4, policy);
}

const char* wexDatatypeString(uint32_t datatype)
{
    // Codes without a name in the table map to "?".
    static const char* const names[] = {"?", "int8", "int16", "int32", "int64", "real32", "real64",
                                        "?", "?", "?", "?", "ovu8", "ovu10"};
    return nameOf(names, 13, datatype);
}

const char* wexStreamStatusString(uint32_t status)
{
    static const char* const names[] = {"?", "complete", "incomplete"};
    return nameOf(names, 3, status);
}
