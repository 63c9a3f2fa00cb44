/*
 * Prepares and tears down the environment the fault tests run in: a private mount namespace,
 * mounts owned by `Mount` objects, child processes with their output captured, and a thread that
 * has lost its file-permission override. `EnterPrivateMountNamespace` sets the shared reason
 * string that `MountsUnavailable` returns, so it must run before any test asks. `Spawn` and `Wait`
 * underlie `RunChild`, `RunCommand` and the FUSE server that `FatImage` starts. `FaultEnvironment`
 * builds the variables that preload the fault layer into a child. Each set-up step that fails
 * throws `std::runtime_error` through `Fail`.
 */
#include "FaultEnv.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace ferrix::test {

namespace {

// `error` defaults to `errno` as it stands at the call, so a caller that must close a descriptor
// first saves `errno` and passes it in.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error = errno)
{
    throw std::runtime_error("fault set-up: " + what + " " + path + ": " + std::strerror(error));
}

std::string& UnavailableReason()
{
    // Starts non-empty so that mounts count as unavailable until `EnterPrivateMountNamespace`
    // succeeds and clears it; an empty reason means mounts can be made.
    static std::string reason = "the mount namespace was not set up";
    return reason;
}

// `FatImage` compares this device number before and after the mount to see when the FUSE volume
// has taken the directory's place.
dev_t DeviceOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        Fail("cannot stat", path);
    return st.st_dev;
}

// Runs `argv` in a child whose standard output goes to `outFd` and whose error
// output goes to `errFd` (each inherited when -1). Returns its pid; the child
// dies with the caller's thread.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, long fileSizeLimit,
            int outFd, int errFd = -1)
{
    // Everything is built before `fork`, because the child may only make async-signal-safe calls
    // and must not allocate.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : environment) {  // an extra setting replaces an inherited one
        // The prefix keeps the '=', so "FERRIX_FAULT=x" replaces only FERRIX_FAULT and not a
        // longer name such as FERRIX_FAULTS.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& e) { return e.starts_with(name); });
        envStrings.push_back(extra);
    }
    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        Fail("cannot fork for", argv[0]);
    if (pid == 0) {  // only async-signal-safe calls from here on
        // The child gets SIGKILL when the thread that forked it ends, so a crashed test leaves no
        // server or copy running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (outFd >= 0)
            dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0)
            dup2(errFd, STDERR_FILENO);
        if (fileSizeLimit > 0) {
            const struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The default action makes a write past RLIMIT_FSIZE end the child with SIGXFSZ rather
        // than fail with EFBIG, even when the parent ignores that signal.
        signal(SIGXFSZ, SIG_DFL);
        execvpe(args[0], args.data(), env.data());
        // 127 marks an `exec` that failed, as shells do.
        _exit(127);
    }
    return pid;
}

ChildResult Wait(pid_t pid)
{
    int status = 0;
    // Retries only when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only one of `exitCode` and `signal` is taken from the status, depending on how the child
    // ended.
    ChildResult result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

void MakeImage(const std::string& image, int megabytes)
{
    // The image is sparse: `ftruncate` sets the size without writing data, e.g. 16 MiB is 16 << 20
    // = 16777216 bytes.
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(megabytes) << 20) != 0 || close(fd) != 0)
        Fail("cannot create the image", image);
}

}  // namespace

std::string EnterPrivateMountNamespace()
{
    std::string& reason = UnavailableReason();
    // The recursive MS_PRIVATE step is needed after `unshare`, or mounts made here could still
    // propagate to the namespace the process came from.
    if (geteuid() != 0)
        reason = "mounting file systems needs root";
    else if (unshare(CLONE_NEWNS) != 0)
        reason = std::string("no private mount namespace: ") + std::strerror(errno);
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        reason = std::string("cannot make the mounts private: ") + std::strerror(errno);
    else
        reason.clear();
    return reason;
}

const std::string& MountsUnavailable() { return UnavailableReason(); }

Mount::Mount(Mount&& other) noexcept : dir_(std::move(other.dir_)), daemon_(other.daemon_)
{
    // The moved-from object is left empty, so its `Release` returns at once.
    other.dir_.clear();
    other.daemon_ = -1;
}

Mount& Mount::operator=(Mount&& other) noexcept
{
    if (this != &other) {
        // Any mount this object already holds is released before it takes over the other one.
        Release();
        dir_ = std::exchange(other.dir_, {});
        daemon_ = std::exchange(other.daemon_, -1);
    }
    return *this;
}

Mount::~Mount() { Release(); }

// Detaches the mount (ending its FUSE server) if the object still holds one.
void Mount::Release()
{
    if (dir_.empty())
        return;
    if (daemon_ > 0) {
        // A FUSE mount is first unmounted normally; if that fails (e.g. its server is stopped),
        // the server is killed and the mount detached, and `Wait` then reaps the server.
        if (umount2(dir_.c_str(), 0) != 0) {
            kill(daemon_, SIGKILL);
            umount2(dir_.c_str(), MNT_DETACH);
        }
        Wait(daemon_);
    } else {
        // Without a server, a lazy detach succeeds even while files below the mount are still
        // open.
        umount2(dir_.c_str(), MNT_DETACH);
    }
    dir_.clear();
    daemon_ = -1;
}

Mount Mount::Tmpfs(const std::string& dir, const std::string& options)
{
    if (mount("ferrix-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        Fail("cannot mount a tmpfs (" + options + ") on", dir);
    return Mount(dir);
}

Mount Mount::Bind(const std::string& from, const std::string& dir)
{
    if (mount(from.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
        Fail("cannot bind " + from + " onto", dir);
    return Mount(dir);
}

Mount Mount::ReadOnlyBind(const std::string& dir)
{
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
        Fail("cannot bind", dir);
    // The object owns the bind before the remount, so a failing remount unwinds through its
    // destructor and the bind does not stay behind.
    Mount bound(dir);
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        Fail("cannot make read-only", dir);
    return bound;
}

Mount Mount::Ext4Image(const std::string& image, const std::string& dir, int megabytes)
{
    MakeImage(image, megabytes);
    // -F lets mkfs write to a regular file without asking; nodiscard skips discarding the image's
    // blocks.
    RunCommand({"mkfs.ext4", "-q", "-F", "-b", "4096", "-E", "nodiscard", image});
    return LoopImage(image, dir);
}

Mount Mount::LoopImage(const std::string& image, const std::string& dir)
{
    RunCommand({"mount", "-o", "loop", image, dir});
    return Mount(dir);
}

void Mount::Unmount()
{
    // A mount without a server that cannot be unmounted (EBUSY while a file is open, say) throws;
    // otherwise the object is emptied and its destructor does nothing more.
    if (!dir_.empty() && daemon_ < 0 && umount2(dir_.c_str(), 0) != 0)
        Fail("cannot unmount", dir_);
    dir_.clear();
}

void CorruptBlock(const std::string& image, long block, int blockSize)
{
    const int fd = open(image.c_str(), O_WRONLY | O_CLOEXEC);
    // The block at index `block` starts at `block * blockSize`, e.g. block 2 of 4096 bytes at
    // offset 8192; the block is overwritten with one fixed byte.
    const std::string junk(static_cast<std::size_t>(blockSize), '\x5A');
    if (fd < 0 || pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(block) * blockSize) != blockSize ||
        close(fd) != 0)
        Fail("cannot corrupt a block of", image);
}

Mount Mount::FatImage(const std::string& image, const std::string& dir, int megabytes)
{
    MakeImage(image, megabytes);
    RunCommand({"mkfs.vfat", image});
    const dev_t before = DeviceOf(dir);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);  // fusefat talks a lot
    // -f keeps fusefat in the foreground, so the returned pid is the server itself and `Release`
    // can kill and reap it.
    const pid_t daemon = Spawn({"fusefat", "-f", "-o", "rw+", image, dir}, {}, 0, devNull, devNull);
    close(devNull);
    // From here a throw from `Fail` lets `mounted` unmount the directory and end the server.
    Mount mounted(dir, daemon);
    // Polls until the server has mounted, or has ended without doing so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (DeviceOf(dir) == before) {
        int status;
        if (waitpid(daemon, &status, WNOHANG) == daemon) {
            // The server is already reaped and never mounted, so the object is emptied to keep
            // `Release` from unmounting or waiting for it again.
            mounted.daemon_ = -1;
            mounted.dir_.clear();
            Fail("fusefat ended without mounting", image, EIO);
        }
        if (std::chrono::steady_clock::now() > deadline)
            Fail("fusefat did not mount", image, ETIMEDOUT);
        // Busy polling, bounded by the 20-second deadline.
        std::this_thread::yield();
    }
    return mounted;
}

void SetImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open", path);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        // `errno` is saved because `close` may change it before `Fail` reads it.
        const int e = errno;
        close(fd);
        Fail("cannot read the attributes of", path, e);
    }
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    const int result = ioctl(fd, FS_IOC_SETFLAGS, &flags);
    const int e = errno;
    close(fd);
    if (result != 0)
        Fail("cannot change the immutable attribute of", path, e);
}

namespace {

struct Capabilities {
    // Version 3 splits the 64 capability bits across two data entries.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
};

Capabilities& SavedCapabilities()
{
    // A single static slot: a second `WithoutDacOverride` alive at once would overwrite the saved
    // set.
    static Capabilities saved;
    return saved;
}

}  // namespace

WithoutDacOverride::WithoutDacOverride()
{
    Capabilities& saved = SavedCapabilities();
    if (syscall(SYS_capget, &saved.header, saved.data) != 0)
        Fail("cannot read the capabilities of", "this thread");
    Capabilities reduced = saved;
    // Both capabilities are numbered below 32, so they sit in `data[0]`; only the effective set is
    // cleared, and the permitted set still lets the destructor restore them.
    reduced.data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &reduced.header, reduced.data) != 0)
        Fail("cannot drop the capabilities of", "this thread");
}

WithoutDacOverride::~WithoutDacOverride() { syscall(SYS_capset, &SavedCapabilities().header, SavedCapabilities().data); }

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                     long fileSizeLimit)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        Fail("cannot make a pipe for", argv[0]);
    const pid_t pid = Spawn(argv, environment, fileSizeLimit, pipeFds[1]);
    // The parent's copy of the write end must close, or `read` would never see end of file once
    // the child exits.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // Reads until end of file, retries after EINTR and stops on any other error; the child is
    // reaped only afterwards.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    ChildResult result = Wait(pid);
    result.output = std::move(output);
    return result;
}

std::string BesideThisProgram(const std::string& name)
{
    char self[4096];
    // One byte is kept spare; `readlink` writes no terminating null, so the length `n` bounds the
    // string.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        Fail("cannot read the test program's path", "/proc/self/exe");
    const std::string path(self, static_cast<std::size_t>(n));
    // Keeps the directory with its trailing slash, e.g. "/build/tests/run" with "copy" gives
    // "/build/tests/copy".
    return path.substr(0, path.rfind('/') + 1) + name;
}

std::vector<std::string> FaultEnvironment(const std::string& fault)
{
    if (fault.empty())
        return {};
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The ASan option turns off its check that its runtime comes first in the library order, which
    // the preloaded layer would fail; options already set are kept before it.
    return {"LD_PRELOAD=" + BesideThisProgram(FERRIX_FAULT_LAYER), "FERRIX_FAULT=" + fault,
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

void RunCommand(std::initializer_list<std::string> argv)
{
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Standard output is discarded and standard error inherited, so a failing command's messages
    // reach the test log.
    const pid_t pid = Spawn(argv, {}, 0, devNull);
    close(devNull);
    const ChildResult result = Wait(pid);
    if (result.exitCode != 0)
        Fail("the command failed:", *argv.begin() + " (exit " + std::to_string(result.exitCode) + ")", EIO);
}

}  // namespace ferrix::test
