#include "system/DirectoryWatch.h"

#include <cerrno>
#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

namespace ferrix {

namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

struct DirectoryWatch::Impl {
    int fd = -1;      // the inotify instance, made on the first watch
    int watch = -1;   // the watch on the directory, while there is one

    ~Impl()
    {
        if (fd >= 0)
            close(fd);
    }

    // Reads every queued event; returns whether one was about the current watch.
    bool Drain()
    {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        for (;;) {
            const ssize_t length = read(fd, buffer, sizeof buffer);
            if (length <= 0)
                return changed;  // EAGAIN: nothing more queued (other errors: no news either)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed = changed || (event->wd == watch && watch >= 0) || (event->mask & IN_Q_OVERFLOW);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
};

DirectoryWatch::DirectoryWatch() : impl_(std::make_unique<Impl>()) {}
DirectoryWatch::~DirectoryWatch() = default;
DirectoryWatch::DirectoryWatch(DirectoryWatch&&) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&&) noexcept = default;

// Watches `dir` for entries made, removed or renamed, and for its own removal or move.
bool DirectoryWatch::Watch(const std::string& dir)
{
    Stop();
    if (impl_->fd < 0 && (impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) < 0)
        return false;
    impl_->watch = inotify_add_watch(impl_->fd, dir.c_str(), kEntryEvents);
    return impl_->watch >= 0;
}

void DirectoryWatch::Stop()
{
    if (impl_->watch < 0)
        return;
    inotify_rm_watch(impl_->fd, impl_->watch);
    impl_->watch = -1;
    impl_->Drain();  // the old directory's news are no longer wanted
}

// Looks at the queued events without waiting.
bool DirectoryWatch::Changed() { return impl_->watch >= 0 && impl_->Drain(); }

}  // namespace ferrix
