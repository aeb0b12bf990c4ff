#include "platform/tempfile.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// Names of the NamedTempFile objects alive, removed by the exit and terminate hooks
// because neither runs the destructors of objects on the stack.
struct Registry {
    std::mutex lock;
    std::set<std::string> paths;
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: the exit hook still needs it
    return *r;
}

void removeRegistered()
{
    Registry& r = registry();
    // try_lock: the terminate hook may run on a thread that holds the lock.
    std::unique_lock<std::mutex> guard(r.lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    for (const std::string& p : r.paths)
        unlink(p.c_str());
    r.paths.clear();
}

std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void terminateHook()
{
    removeRegistered();
    if (g_previousTerminate != nullptr)
        g_previousTerminate();
    std::abort();
}

void installHooksOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(removeRegistered);
        g_previousTerminate = std::set_terminate(terminateHook);
    });
}

// mkstemp with the prefix in the temporary folder; fills path.
int createTempFile(const char* prefix, std::string& path)
{
    path = tempFolder() + "/" + (prefix != nullptr ? prefix : "") + "XXXXXX";
    return mkostemp(path.data(), O_CLOEXEC);
}

} // namespace

std::string tempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/var/tmp";
}

int tempFileOpen(const char* prefix)
{
    std::string path;
    int fd = createTempFile(prefix, path);
    if (fd >= 0)
        unlink(path.c_str());
    return fd;
}

NamedTempFile::NamedTempFile(const char* prefix)
{
    installHooksOnce();
    std::string path;
    int fd = createTempFile(prefix, path);
    if (fd < 0)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.paths.insert(path);
    path_ = std::move(path);
    fd_ = fd;
}

NamedTempFile::~NamedTempFile()
{
    remove();
}

void NamedTempFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void NamedTempFile::remove()
{
    close();
    if (path_.empty())
        return;
    int err = errno;  // a clean-up during error handling must not hide the error
    unlink(path_.c_str());
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.paths.erase(path_);
    }
    path_.clear();
    errno = err;
}
