// Real faults for the fault tests: file systems mounted in the test process's own
// mount namespace, immutable files, dropped capabilities and child processes.
// Every helper throws, naming the path and the system's reason, when it cannot
// set up what the test asked for.
#pragma once

#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrix::test {

// Moves the process into a private mount namespace, so that no mount it makes
// is seen outside it or outlives it. Must run before any thread starts. Returns
// "" on success, else why the fault tests that need mounts cannot run here.
std::string EnterPrivateMountNamespace();
// Why mount tests cannot run ("" when they can): the result of the call above.
const std::string& MountsUnavailable();

// A file system mounted on a directory for the object's lifetime (detached then).
class Mount {
public:
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    Mount(Mount&& other) noexcept;
    Mount& operator=(Mount&& other) noexcept;
    ~Mount();

    // A tmpfs on `dir` with `options` such as "size=1m,nr_inodes=8".
    static Mount Tmpfs(const std::string& dir, const std::string& options);
    // The directory `from` bound onto `dir`.
    static Mount Bind(const std::string& from, const std::string& dir);
    // `dir` bound onto itself, read-only.
    static Mount ReadOnlyBind(const std::string& dir);
    // A fresh ext4 image of `megabytes` in `image` (4096-byte blocks), loop-mounted on `dir`.
    static Mount Ext4Image(const std::string& image, const std::string& dir, int megabytes);
    // The existing file system image `image`, loop-mounted on `dir`.
    static Mount LoopImage(const std::string& image, const std::string& dir);
    // A fresh FAT image of `megabytes` in `image`, mounted on `dir` by fusefat.
    static Mount FatImage(const std::string& image, const std::string& dir, int megabytes);

    const std::string& Dir() const { return dir_; }
    // The FUSE server of the mount, or -1 when there is none.
    pid_t Daemon() const { return daemon_; }
    // Unmounts now, waiting until the file system is written out.
    void Unmount();

private:
    Mount(std::string dir, pid_t daemon = -1) : dir_(std::move(dir)), daemon_(daemon) {}
    void Release();
    std::string dir_;
    pid_t daemon_ = -1;  // a FUSE server of ours, ended with the mount
};

// Overwrites block `block` (of `blockSize` bytes) of the image `image` with junk.
void CorruptBlock(const std::string& image, long block, int blockSize);

// Sets or clears the immutable attribute of `path` (chattr +i / -i).
void SetImmutable(const std::string& path, bool on);

// While it lives, the calling thread works without CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH, so that even root meets file permissions.
class WithoutDacOverride {
public:
    WithoutDacOverride();
    ~WithoutDacOverride();
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;
};

// How a child process ended.
struct ChildResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;     // the signal that killed it, or 0
    std::string output; // what it wrote to its standard output
};

// Runs `argv` with the extra `environment` ("NAME=value") and, when
// `fileSizeLimit` > 0, RLIMIT_FSIZE set to it; waits for its end.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                     long fileSizeLimit = 0);

// The path of the file `name` in the folder of the running test program.
std::string BesideThisProgram(const std::string& name);

// The environment of a child with the fault layer loaded and `fault` chosen (none
// for ""); the layer has no sanitizer runtime, so a sanitized child must not insist
// on coming first.
std::vector<std::string> FaultEnvironment(const std::string& fault);

// Runs a system command that must succeed (mkfs, mount); throws otherwise.
void RunCommand(std::initializer_list<std::string> argv);

}  // namespace ferrix::test
