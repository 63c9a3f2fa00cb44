#include "system/DirectoryWatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace ferrix {

namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The directory itself went, or the queue overflowed: the names no longer tell all.
constexpr std::uint32_t kLostEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW;

}  // namespace

struct DirectoryWatch::Impl {
    int fd = -1;      // the inotify instance, made on the first watch
    int watch = -1;   // the watch on the directory, while there is one

    ~Impl()
    {
        if (fd >= 0)
            close(fd);
    }

    // Reads every queued event; adds those about the current watch to `news`.
    void Drain(DirectoryNews* news)
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = read(fd, buffer, sizeof buffer);
            if (length <= 0)
                return;  // EAGAIN: nothing more queued (other errors: no news either)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (!news || (event->wd != watch && !(event->mask & IN_Q_OVERFLOW)))
                    continue;
                if (event->mask & kLostEvents)
                    news->lost = true;
                else if (event->len > 0)
                    news->names.emplace_back(event->name);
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
    impl_->Drain(nullptr);  // the old directory's news are no longer wanted
}

// Reads the queued events without waiting.
DirectoryNews DirectoryWatch::Read()
{
    DirectoryNews news;
    if (impl_->watch >= 0)
        impl_->Drain(&news);
    return news;
}

std::intptr_t DirectoryWatch::WaitHandle() const { return impl_->watch >= 0 ? impl_->fd : -1; }

// Waits on the inotify descriptor.
bool DirectoryWatch::Wait(int timeoutMs) const
{
    if (impl_->watch < 0)
        return false;
    pollfd ready{impl_->fd, POLLIN, 0};
    return poll(&ready, 1, timeoutMs) > 0;
}

}  // namespace ferrix
