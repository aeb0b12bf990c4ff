// Private-profile (ini) settings files with the semantics of the Windows calls
// GetPrivateProfileString, GetPrivateProfileInt and WritePrivateProfileString.
//
// Every call looks at the file, so programs see each other's writes: the parsed text
// is kept per file and used again only while the file's identity, size and
// modification time are unchanged (and not while it could still change within the
// same timestamp).  A write replaces the file atomically (a temporary file in the
// same folder, then rename) and changes only the lines it touches.  Paths go through
// profileFixPath first.  All calls are thread-safe.  Text is taken and returned in
// the ANSI code page (Windows-1252).
#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads into buf (size bytes, always NUL-terminated when size > 0) and returns the
// count of bytes copied without the final NUL.
//  - section and key given: the key's value (trimmed, one pair of quotes removed), or
//    the default (NULL is "", trailing spaces and one pair of quotes removed) when
//    the file, section or key is missing; an empty value gives "".
//  - section NULL: the section names, each followed by a NUL, then one more NUL.
//  - key NULL: the key names of the section, listed the same way; the default when
//    the section is missing or has no keys.
// A list that does not fit is cut: the result is size-2 and the buffer ends in two
// NULs.
unsigned profileGetString(const char* section, const char* key, const char* def, char* buf,
                          unsigned size, const char* path);

// The key's value parsed as an integer (below); def when the file, section or key is
// missing or the value is empty.  A value with no digits gives 0.  Parsing: leading
// characters up to the space are skipped, one optional sign, then "0x", "0o" or "0b"
// choose base 16, 8 or 2 (else 10), then digits up to the first that does not
// belong; the result wraps modulo 2^32.  Only the first 29 characters of the value
// are parsed.
unsigned profileGetInt(const char* section, const char* key, int def, const char* path);
// The same parsing in 64 bits (wrapping modulo 2^64), for whole epoch seconds.
long long profileGetInt64(const char* section, const char* key, long long def,
                          const char* path);

// The number of keys in the first section of that name (as profileGetString lists
// them with a NULL key); 0 when the file or the section is missing.  A count the file
// gives for a list of numbered keys is never more than this.
unsigned profileKeyCount(const char* section, const char* path);

// The whole value of a key, or def as profileGetString treats it; no length limit.
std::string profileReadString(const char* section, const char* key, const char* def,
                              const char* path);

// Sets a key (value NULL deletes the key, key NULL deletes the first section of that
// name with all its lines).  A new key goes after the last line of its section, a new
// section at the end of the file; a key that exists keeps its place and spelling,
// and writing the value it already has leaves the file alone.  Leading blanks of the
// value and of new names are dropped.  Deleting from a missing file creates it empty.
// Returns false with errno set when section is NULL (ENOENT) or the file cannot be
// read or replaced; the file is then unchanged.
bool profileWriteString(const char* section, const char* key, const char* value,
                        const char* path);

// Many writes to one settings file, which is read and replaced only once.
//
// Each write() takes effect exactly as the same profileWriteString call would, in
// the order given, but all of them happen at commit(): the file is read then, so
// what other programs wrote to it meanwhile is kept as successive calls would keep
// it.  Until commit(), reads of the file (from any thread) see it as before the
// batch.  The destructor commits what is still pending, because the callers were
// written for successive single writes that all happen; call commit() to learn
// whether they did.
class ProfileBatch {
public:
    explicit ProfileBatch(const char* path);
    explicit ProfileBatch(const std::string& path) : ProfileBatch(path.c_str()) {}
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // Takes a write as profileWriteString does; a NULL section is refused at once
    // (false, errno ENOENT) and leaves the other writes alone.
    bool write(const char* section, const char* key, const char* value);
    // Applies the pending writes and replaces the file once if anything changed (or
    // if the file is missing, as a delete creates it).  False with errno set when
    // the file cannot be read or replaced; the file is then unchanged.  The pending
    // writes are used up either way.
    bool commit();

private:
    struct Edit {
        std::string section;
        std::optional<std::string> key;    // none: delete the section
        std::optional<std::string> value;  // none: delete the key
    };

    std::string path_;
    std::vector<Edit> edits_;
};

// Records the current folder as the start-up folder.  Each program calls it once at
// start-up, before it changes folders; later calls do nothing.  Without a call the
// folder current at the first use of the settings calls is taken.
void profileRememberStartFolder();

// ".\NAME.ini" and "./NAME.ini" become NAME.ini in the start-up folder as an absolute
// path; other paths are returned as they are ("" for NULL).
std::string profileFixPath(const char* path);
