// A fault layer loaded with LD_PRELOAD into a child process: it makes chosen
// system calls fail the way a failing disk or network file system makes them fail.
// FERRIX_FAULT chooses the fault, as KIND:PATH-PART[:OFFSET]:
//   read-eio   reads of a file whose path holds PATH-PART fail with EIO from OFFSET on
//   read-kill  the process is killed (SIGKILL) when such a read reaches OFFSET
//   read-shrink such a file is cut to OFFSET bytes when a read reaches OFFSET, as
//              when another program truncates it during the copy
//   close-eio  closing such a file reports EIO (the descriptor is closed all the same)
//   syncfs-eio syncfs, fsync and fdatasync report EIO (PATH-PART is ignored)
//   syncfs-wait the first syncfs waits until another process opens the FIFO PATH-PART
//              for writing, as a flush waits for a slow disk (at most 30 s: then
//              SIGALRM), and removes the FIFO
//   no-openat2 the system call openat2 is missing (ENOSYS), as on kernels before 5.6
//   rename-kill the process is killed (SIGKILL) when it renames a file whose name holds
//              PATH-PART
//   read-plant the first read of such a file first creates the file OFFSET (here a
//              path relative to the read file's folder) holding "late", as when
//              another program creates a copy's target while the copy runs
// Every call whose file is not chosen goes to the system unchanged.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Fault {
    std::string kind;
    std::string pathPart;
    off_t offset = 0;
    std::string last;  // the third field as text
};

const Fault& Chosen()
{
    static const Fault fault = [] {
        Fault f;
        const char* chosen = std::getenv("FERRIX_FAULT");
        if (!chosen)
            return f;
        const std::string text(chosen);
        const std::size_t first = text.find(':');
        f.kind = text.substr(0, first);
        if (first == std::string::npos)
            return f;
        const std::size_t second = text.find(':', first + 1);
        f.pathPart = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos) {
            f.offset = std::strtoll(text.c_str() + second + 1, nullptr, 10);
            f.last = text.substr(second + 1);
        }
        return f;
    }();
    return fault;
}

// The path of the file open as `fd`; "" when unknown.
std::string PathOf(int fd)
{
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n <= 0 ? std::string() : std::string(path, static_cast<std::size_t>(n));
}

bool Chooses(int fd, const char* kind)
{
    const Fault& f = Chosen();
    return f.kind == kind && PathOf(fd).find(f.pathPart) != std::string::npos;
}

// Creates the planted file beside `fd`'s file, once.
void Plant(int fd)
{
    static bool planted = false;
    if (planted)
        return;
    planted = true;
    const std::string path = PathOf(fd);
    const std::string plant = path.substr(0, path.rfind('/') + 1) + Chosen().last;
    FILE* file = std::fopen(plant.c_str(), "wx");
    if (!file || std::fputs("late", file) < 0 || std::fclose(file) != 0)
        std::abort();  // the fault cannot be made: the test must not pass for it
}

// For a read of up to `count` bytes at `pos` of `fd`: how many bytes may be read
// before the fault, or -1 (errno set) when the fault strikes now.
ssize_t Allowed(int fd, off_t pos, std::size_t count)
{
    if (Chooses(fd, "read-plant")) {
        Plant(fd);
        return static_cast<ssize_t>(count);
    }
    if (Chooses(fd, "read-shrink")) {
        const off_t limit = Chosen().offset;
        if (pos < limit)
            return static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(count), limit - pos));
        if (truncate(PathOf(fd).c_str(), limit) != 0)
            std::abort();  // the fault cannot be made: the test must not pass for it
        return static_cast<ssize_t>(count);
    }
    const bool eio = Chooses(fd, "read-eio");
    if (!eio && !Chooses(fd, "read-kill"))
        return static_cast<ssize_t>(count);
    const off_t limit = Chosen().offset;
    if (pos < limit)
        return static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(count), limit - pos));
    if (!eio)
        kill(getpid(), SIGKILL);
    errno = EIO;
    return -1;
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t count)
{
    static const auto real = Next<ssize_t (*)(int, void*, std::size_t)>("read");
    const ssize_t allowed = Allowed(fd, lseek(fd, 0, SEEK_CUR), count);
    return allowed < 0 ? -1 : real(fd, buffer, static_cast<std::size_t>(allowed));
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset)
{
    static const auto real = Next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    const ssize_t allowed = Allowed(fd, offset, count);
    return allowed < 0 ? -1 : real(fd, buffer, static_cast<std::size_t>(allowed), offset);
}

ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) { return pread(fd, buffer, count, offset); }

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, std::size_t count, unsigned flags)
{
    static const auto real = Next<ssize_t (*)(int, off_t*, int, off_t*, std::size_t, unsigned)>("copy_file_range");
    const ssize_t allowed = Allowed(in, inOffset ? *inOffset : lseek(in, 0, SEEK_CUR), count);
    return allowed < 0 ? -1 : real(in, inOffset, out, outOffset, static_cast<std::size_t>(allowed), flags);
}

// Arguments beyond those of the call are read from wherever the calling convention
// keeps them and passed on unused: the system call takes only its own.
long syscall(long number, ...) noexcept
{
    static const auto real = Next<long (*)(long, ...)>("syscall");
    if (number == SYS_openat2 && Chosen().kind == "no-openat2") {
        errno = ENOSYS;
        return -1;
    }
    long args[6];
    va_list list;
    va_start(list, number);
    for (long& arg : args)
        arg = va_arg(list, long);
    va_end(list);
    return real(number, args[0], args[1], args[2], args[3], args[4], args[5]);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (Chosen().kind == "rename-kill" && std::strstr(from, Chosen().pathPart.c_str()))
        kill(getpid(), SIGKILL);
    return real(fromDir, from, toDir, to);
}

int close(int fd)
{
    static const auto real = Next<int (*)(int)>("close");
    const bool fail = Chooses(fd, "close-eio");
    const int result = real(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

int syncfs(int fd)
{
    static const auto real = Next<int (*)(int)>("syncfs");
    if (Chosen().kind == "syncfs-eio") {
        errno = EIO;
        return -1;
    }
    if (Chosen().kind == "syncfs-wait" && access(Chosen().pathPart.c_str(), F_OK) == 0) {
        alarm(30);  // no writer ever: the process ends rather than wait for ever
        const int fifo = static_cast<int>(syscall(SYS_openat, AT_FDCWD, Chosen().pathPart.c_str(), O_RDONLY));
        if (fifo >= 0) {
            close(fifo);
            unlink(Chosen().pathPart.c_str());  // waited once: later flushes go straight on
        }
        alarm(0);
    }
    return real(fd);
}

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    if (Chosen().kind == "syncfs-eio") {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    if (Chosen().kind == "syncfs-eio") {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

}  // extern "C"
