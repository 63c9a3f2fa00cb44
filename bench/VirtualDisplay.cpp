/*
 * Starts a private Xvfb server on the first free display of a range and stops it again on
 * destruction. TryStart skips displays whose lock file or socket exists, spawns Xvfb with its
 * output discarded, and polls for the display's socket for up to ten seconds. On success the pid
 * is kept both in the object and in a file-scope variable. SIGINT and SIGTERM handlers then kill
 * the server before the process dies. The destructor clears that variable, terminates and reaps
 * the server, and restores the default handlers.
 */
#include "bench/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/Runs.h"

extern char** environ;

namespace ferrix::bench {

namespace {

// Read by the signal handler, hence volatile sig_atomic_t. A value of -1 means no server is
// running.
volatile sig_atomic_t serverPid = -1;

// An interrupted benchmark leaves no X server behind.
void StopServerAndDie(int signal)
{
    if (serverPid > 0)
        kill(serverPid, SIGTERM);
    // Restoring the default action before raising ends the process by the signal itself.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int first, int last)
{
    for (int display = first; display <= last; ++display)
        if (TryStart(display))
            return;
    throw std::runtime_error("no X server could be started on the displays :" + std::to_string(first) + " to :" +
                             std::to_string(last));
}

// Starts Xvfb on `display` unless another server holds it; waits until it takes
// connections. Returns whether it runs.
bool VirtualDisplay::TryStart(int display)
{
    const std::string number = std::to_string(display);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    // An existing lock file or socket means another server holds the display.
    if (Exists("/tmp/.X" + number + "-lock") || Exists(socket))
        return false;
    std::vector<std::string> args = {"Xvfb", ":" + number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(error).
    const int error = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(error));
    const double deadline = Now() + 10;
    while (Now() < deadline) {
        int status = 0;
        // If Xvfb has already exited, it was reaped here and the display is treated as taken.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;  // it gave up: the display is taken
        // The socket's appearance is taken as the server accepting connections.
        if (Exists(socket)) {
            pid_ = pid;
            serverPid = pid;
            name_ = ":" + number;
            std::signal(SIGINT, StopServerAndDie);
            std::signal(SIGTERM, StopServerAndDie);
            return true;
        }
        usleep(20000);
    }
    // After ten seconds without a socket, the server is killed and reaped, so no zombie remains.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid_ <= 0)
        return;
    // Cleared first, so a signal arriving during shutdown does not signal the server again.
    serverPid = -1;
    kill(pid_, SIGTERM);
    // waitpid is retried when interrupted by a signal.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace ferrix::bench
