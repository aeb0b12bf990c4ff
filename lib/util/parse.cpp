/*
 * Splits text into tokens with strtok_r and can keep blanks inside quote characters from
 * splitting. utilParseList copies each token into a new list, while utilParse writes pointers into
 * the caller's text. The quote characters themselves stay in the tokens.
 */
#include "util/util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for a blank inside quotes while the text is split.
constexpr char kProtectedBlank = static_cast<char>(0xFF);

// Hides the blanks between quote characters from a delimiter set holding the blank.
void protectBlanks(char* text, char quote)
{
    // A quote of 0 turns protection off. An unmatched quote protects blanks up to the end of the
    // text. Only blanks are protected, not tabs or other delimiters.
    if (quote == 0)
        return;
    bool inside = false;
    for (char* p = text; *p; ++p) {
        if (*p == quote)
            inside = !inside;
        else if (inside && *p == ' ')
            *p = kProtectedBlank;
    }
}

void restoreBlanks(char* token)
{
    for (char* p = token; *p; ++p)
        if (*p == kProtectedBlank)
            *p = ' ';
}

} // namespace

UTIL_LIST* utilParseList(const char* text, const char* delimiters, char quote)
{
    if (text == nullptr || delimiters == nullptr)
        return nullptr;
    UTIL_LIST* list = utilListCreate();
    // Splitting writes NULs into the text, so the work is done on a copy and the caller's text is
    // left untouched.
    char* copy = strdup(text);
    if (list == nullptr || copy == nullptr) {
        utilListDestroy(list);
        std::free(copy);
        return nullptr;
    }
    protectBlanks(copy, quote);
    char* state = nullptr;
    for (char* token = strtok_r(copy, delimiters, &state); token != nullptr;
         token = strtok_r(nullptr, delimiters, &state)) {
        restoreBlanks(token);
        // The length includes the NUL, so each list element is a complete string; for example "ab"
        // is stored as 3 bytes.
        if (!utilListAppend(list, token, static_cast<int32_t>(std::strlen(token) + 1))) {
            utilListDestroy(list);
            std::free(copy);
            return nullptr;
        }
    }
    std::free(copy);
    return list;
}

int utilParse(char* text, char** tokens, const char* delimiters, int n, char quote)
{
    if (n < 1 || text == nullptr || tokens == nullptr || delimiters == nullptr) {
        errno = WSAEINVAL;
        return -1;
    }
    // text is changed in place and the returned token pointers point into it, so text must outlive
    // them.
    protectBlanks(text, quote);
    int count = 0;
    char* state = nullptr;
    char* token = strtok_r(text, delimiters, &state);
    while (token != nullptr) {
        restoreBlanks(token);
        tokens[count++] = token;
        if (count == n)
            break;
        token = strtok_r(nullptr, delimiters, &state);
    }
    // The unsplit rest keeps its hidden blanks otherwise.
    if (count == n && state != nullptr)
        restoreBlanks(state);
    return count;
}
