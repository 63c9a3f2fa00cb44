// The kernel's submission ring (io_uring), for work that would otherwise cost one
// system call per file: operations are queued, then run together in one call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct io_uring;
struct io_uring_sqe;

namespace ferrix {

class SubmissionRing {
public:
    // A ring of `entries` slots offering every operation the copy needs (open, statx,
    // read, write, link, rename, close), when FERRIX_IO_URING=1 is in the environment;
    // null otherwise, or where the kernel lacks one or refuses the ring (as some
    // containers do). Off unless asked: measured here, the kernel hands most of these
    // operations to its worker threads, which costs more than the calls it saves.
    static std::unique_ptr<SubmissionRing> Open(unsigned entries);
    ~SubmissionRing();
    SubmissionRing(const SubmissionRing&) = delete;
    SubmissionRing& operator=(const SubmissionRing&) = delete;

    unsigned Capacity() const { return capacity_; }

    // The next free slot, to be prepared by the caller; its result will go to
    // Results()[tag]. Null when all Capacity() slots are taken until Run.
    io_uring_sqe* Queue(std::uint32_t tag);

    // Runs everything queued and waits for all of it. Returns 0, or the errno value
    // with which the ring failed: the results not received are then -ECANCELED, and
    // the ring is broken for good (what it still runs must not meet a later round).
    int Run();
    bool Broken() const { return broken_; }

    // Per tag, the last result received: >= 0, or a negated errno value.
    std::vector<int>& Results() { return results_; }

private:
    SubmissionRing() = default;

    std::unique_ptr<io_uring> ring_;
    unsigned capacity_ = 0;
    unsigned queued_ = 0;
    bool broken_ = false;
    std::vector<int> results_;
};

}  // namespace ferrix
