// Temporary files that go away by themselves.
#pragma once

#include <string>

// The folder for temporary files: $TMPDIR when set, else /var/tmp (which, unlike
// /tmp, is on disk on most systems and so holds large spool files).
std::string tempFolder();

// Creates a new file with the prefix in the temporary folder and removes its name at
// once, so the file lives exactly as long as the returned descriptor (close-on-exec).
// Returns -1 with errno set when it cannot be created.
int tempFileOpen(const char* prefix);

// A temporary file that another program must open by name.  The file exists from
// construction until the object is destroyed or remove() is called; a file still
// present when the program exits through exit() or std::terminate is removed too.
class NamedTempFile {
public:
    // Creates the file; ok() tells whether that worked (errno set when not).
    explicit NamedTempFile(const char* prefix);
    ~NamedTempFile();
    NamedTempFile(const NamedTempFile&) = delete;
    NamedTempFile& operator=(const NamedTempFile&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The descriptor open for reading and writing, or -1 once closed.
    int fd() const { return fd_; }
    // Closes the descriptor; the file stays.
    void close();
    // Closes the descriptor and deletes the file now.
    void remove();

private:
    std::string path_;
    int fd_ = -1;
};
