// A watch on one directory: whether entries were made, removed or renamed in it,
// or the directory itself went away, since the last look. It never waits, so that
// a window can look now and then without stopping.
#pragma once

#include <memory>
#include <string>

namespace ferrix {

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
    // True when the watched directory changed since the watch began or since the
    // last call that returned true; false when nothing is watched.
    bool Changed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ferrix
