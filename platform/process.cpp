#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a running capture looks at its cancel flag.
constexpr int kCancelPollMs = 50;

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ownFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

// argv for exec, built before fork because the child may only make
// async-signal-safe calls.
std::vector<char*> buildArgv(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child before exec: default signal handling and mask, stdin from /dev/null,
// stdout and stderr on outFd when it is given.  A program whose output is captured
// ignores SIGPIPE, so that it outlives the pipe when the capture stops before it ends.
void prepareChild(int outFd)
{
    signal(SIGPIPE, outFd >= 0 ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0 && devNull != STDIN_FILENO) {
        dup2(devNull, STDIN_FILENO);
        close(devNull);
    }
    if (outFd >= 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(outFd, STDERR_FILENO);
        if (outFd > STDERR_FILENO)
            close(outFd);
    }
}

// Execs; on failure sends errno through the close-on-exec pipe and ends the child.
[[noreturn]] void execOrReport(const std::vector<char*>& argv, int reportFd)
{
    execv(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// Reads the exec report pipe to its end: 0 when exec succeeded, else the errno.
int readExecReport(int fd)
{
    int err = 0;
    ssize_t n;
    do {
        n = read(fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

std::string startFailure(const std::string& path, int err)
{
    return "cannot start " + path + ": " + std::strerror(err);
}

void reap(pid_t pid, int* status)
{
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

int exitCodeOf(int status)
{
    if (status == -1)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Programs left running after their capture, reaped as they end by one thread, so
// that no zombie stays behind and nobody has to wait for them.
class BackgroundReaper {
public:
    static BackgroundReaper& instance()
    {
        static BackgroundReaper reaper;
        return reaper;
    }

    ~BackgroundReaper()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // Takes over the reaping of pid; the flag stays set until it has ended.
    std::shared_ptr<const std::atomic<bool>> adopt(pid_t pid)
    {
        auto running = std::make_shared<std::atomic<bool>>(true);
        {
            std::lock_guard<std::mutex> guard(lock_);
            children_.push_back({pid, running});
            if (!thread_.joinable())
                thread_ = std::thread([this] { loop(); });
        }
        wake_.notify_all();
        return running;
    }

private:
    struct Child {
        pid_t pid;
        std::shared_ptr<std::atomic<bool>> running;
    };

    // How often the ended children are looked for.
    static constexpr std::chrono::milliseconds kPollInterval{100};

    void loop()
    {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stopping_) {
            std::erase_if(children_, [](const Child& child) {
                int status = 0;
                pid_t w = waitpid(child.pid, &status, WNOHANG);
                // ECHILD: the system reaped it itself (SIGCHLD ignored).
                bool ended = w == child.pid || (w < 0 && errno == ECHILD);
                if (ended)
                    child.running->store(false);
                return ended;
            });
            if (children_.empty())
                wake_.wait(guard, [this] { return stopping_ || !children_.empty(); });
            else
                wake_.wait_for(guard, kPollInterval, [this] { return stopping_; });
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Child> children_;
    bool stopping_ = false;
    std::thread thread_;
};

// Collects a child's output under a time limit and a cancel flag.
class Capture {
public:
    Capture(pid_t pid, int readFd, size_t maxBytes, int timeoutMs, const std::atomic<bool>* cancel,
            const OutputObserver& observer)
        : pid_(pid), fd_(readFd), maxBytes_(maxBytes), cancel_(cancel), observer_(observer),
          deadline_(Clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }

    void run(CapturedRun& result)
    {
        bool exited = false;
        int status = 0;
        while (!(exited && eof_)) {
            if (cancel_ != nullptr && cancel_->load()) {
                result.cancelled = true;
                break;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                result.timedOut = true;
                break;
            }
            waitForOutput(static_cast<int>(std::min<long long>(left.count(), kCancelPollMs)));
            if (!exited)
                exited = hasEnded(&status);
        }
        close(fd_);
        if (exited)
            result.exitStatus = exitCodeOf(status);
        else
            result.stillRunning = BackgroundReaper::instance().adopt(pid_);
        result.output = std::move(output_);
    }

private:
    // True once the child has ended.  When SIGCHLD is ignored the system reaps it
    // itself (ECHILD): it has ended, with an exit code nobody can know.
    bool hasEnded(int* status)
    {
        pid_t w = waitpid(pid_, status, WNOHANG);
        if (w < 0 && errno == ECHILD)
            *status = -1;
        return w == pid_ || (w < 0 && errno == ECHILD);
    }

    void waitForOutput(int timeoutMs)
    {
        if (eof_) {
            // Only the child's exit is awaited now.
            usleep(static_cast<useconds_t>(std::min(timeoutMs, 10)) * 1000);
            return;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) > 0)
            readAvailable();
    }

    void readAvailable()
    {
        char chunk[16384];
        ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            eof_ = true;
            return;
        }
        size_t keep = std::min(static_cast<size_t>(n), maxBytes_ - std::min(maxBytes_, output_.size()));
        output_.append(chunk, keep);
        if (observer_)
            observer_(std::string_view(chunk, static_cast<size_t>(n)));
    }

    pid_t pid_;
    int fd_;
    size_t maxBytes_;
    const std::atomic<bool>* cancel_;
    const OutputObserver& observer_;
    Clock::time_point deadline_;
    bool eof_ = false;
    std::string output_;
};

} // namespace

std::string findProgram(const char* name)
{
    if (name == nullptr || *name == '\0')
        return std::string();
    std::string n = name;
    if (n.find('/') != std::string::npos)
        return n[0] == '/' && isExecutableFile(n) ? n : std::string();
    std::vector<std::string> folders;
    folders.push_back(ownFolder());
    const char* pathVar = std::getenv("PATH");
    std::string path = pathVar != nullptr ? pathVar : "";
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        // Empty and relative entries would mean the current folder.
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder + "/" + n;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::string();
}

bool startProgram(const std::string& path, const std::vector<std::string>& args,
                  std::string* error)
{
    std::vector<char*> argv = buildArgv(path, args);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error != nullptr)
            *error = startFailure(path, errno);
        return false;
    }
    // Double fork: the middle child ends at once, so the program becomes a child of
    // init, which reaps it.
    pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            prepareChild(-1);
            execOrReport(argv, report[1]);
        }
        if (grandchild < 0) {
            int err = errno;
            ssize_t ignored = write(report[1], &err, sizeof err);
            (void)ignored;
        }
        _exit(0);
    }
    int err = middle < 0 ? errno : 0;
    close(report[1]);
    if (middle > 0) {
        int status = 0;
        reap(middle, &status);
        err = readExecReport(report[0]);
    } else {
        close(report[0]);
    }
    if (err != 0 && error != nullptr)
        *error = startFailure(path, err);
    return err == 0;
}

CapturedRun runCaptured(const std::string& path, const std::vector<std::string>& args,
                        size_t maxBytes, int timeoutMs, const std::atomic<bool>* cancel,
                        const OutputObserver& observer)
{
    CapturedRun result;
    std::vector<char*> argv = buildArgv(path, args);
    int out[2];
    int report[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.error = startFailure(path, errno);
        return result;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.error = startFailure(path, errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prepareChild(out[1]);
        execOrReport(argv, report[1]);
    }
    int forkErr = errno;
    close(out[1]);
    close(report[1]);
    int err = pid < 0 ? forkErr : readExecReport(report[0]);
    if (pid < 0)
        close(report[0]);
    if (err != 0) {
        if (pid > 0) {
            int status = 0;
            reap(pid, &status);
        }
        close(out[0]);
        result.error = startFailure(path, err);
        return result;
    }
    result.started = true;
    Capture(pid, out[0], maxBytes, timeoutMs, cancel, observer).run(result);
    return result;
}
