// A watch on one directory: the names of entries made, removed or renamed in it
// since the last look, or word that more changed than it can tell (too much happened
// at once, or the directory itself may have gone: Windows tells that only as an entry
// removed, after which its watch ends). Looking never waits: a window waits on
// WaitHandle() in its event loop and looks when that is ready.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ferrix {

// What changed in the watched directory since the last look.
struct DirectoryNews {
    std::vector<std::string> names;  // entries made, removed, or renamed (old and new name)
    bool lost = false;               // more changed than `names` tells: read the directory again

    bool Empty() const { return names.empty() && !lost; }
};

class DirectoryWatch {
public:
    DirectoryWatch();
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    DirectoryWatch(DirectoryWatch&&) noexcept;
    DirectoryWatch& operator=(DirectoryWatch&&) noexcept;

    // Watches `dir` in place of whatever was watched before. Returns false, with errno
    // set, when the system cannot watch it; nothing is watched then.
    bool Watch(const std::string& dir);
    // Stops watching.
    void Stop();
    // The news queued since the watch began or since the last look, without waiting;
    // empty when nothing is watched.
    DirectoryNews Read();
    // What an event loop waits on until there is news to read: on POSIX a descriptor
    // that becomes readable, on Windows an event handle that becomes signalled; -1
    // while nothing is watched. It stays the same until the next Watch or Stop.
    std::intptr_t WaitHandle() const;
    // Waits up to `timeoutMs` for news to read; false when none came.
    bool Wait(int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ferrix
