/*
 * Queues file operations on an io_uring and runs them in one submit-and-wait round. Open checks
 * the environment switch, sets up the ring and probes the needed opcodes. Queue hands out tagged
 * slots and presets each tag's result. Run submits and copies each completion's result into
 * Results() by tag. Callers take at most Capacity() slots, prepare them, then call Run. After Run
 * fails, the ring stays broken.
 */
#include "system/SubmissionRing_posix.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <liburing.h>

namespace ferrix {

namespace {

// Whether the kernel runs every operation the copy queues.
bool OffersCopyOperations(io_uring& ring)
{
    io_uring_probe* const probe = io_uring_get_probe_ring(&ring);
    if (!probe)
        return false;
    bool all = true;
    for (const int op : {IORING_OP_OPENAT, IORING_OP_STATX, IORING_OP_READ, IORING_OP_WRITE, IORING_OP_LINKAT,
                         IORING_OP_RENAMEAT, IORING_OP_CLOSE})
        all = all && io_uring_opcode_supported(probe, op);
    io_uring_free_probe(probe);
    return all;
}

}  // namespace

std::unique_ptr<SubmissionRing> SubmissionRing::Open(unsigned entries)
{
    if (const char* on = std::getenv("FERRIX_IO_URING"); !on || std::string_view(on) != "1")
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<SubmissionRing> ring(new SubmissionRing);
    ring->ring_ = std::make_unique<io_uring>();
    if (io_uring_queue_init(entries, ring->ring_.get(), 0) != 0)
        return nullptr;  // no ring here: ENOSYS, or EPERM where a sandbox refuses it
    // capacity_ is set only after the ring exists, so the destructor tears down only an
    // initialized ring.
    ring->capacity_ = ring->ring_->sq.ring_entries;
    if (!OffersCopyOperations(*ring->ring_))
        return nullptr;  // the destructor takes the ring down
    ring->results_.resize(ring->capacity_ * 2);
    return ring;
}

SubmissionRing::~SubmissionRing()
{
    if (capacity_)
        io_uring_queue_exit(ring_.get());
}

io_uring_sqe* SubmissionRing::Queue(std::uint32_t tag)
{
    if (tag >= results_.size())
        results_.resize(tag + 1);
    io_uring_sqe* const sqe = queued_ < capacity_ && !broken_ ? io_uring_get_sqe(ring_.get()) : nullptr;
    if (!sqe)
        return nullptr;
    io_uring_sqe_set_data64(sqe, tag);
    // A tag whose completion never arrives, because Run failed, keeps -ECANCELED.
    results_[tag] = -ECANCELED;
    ++queued_;
    return sqe;
}

int SubmissionRing::Run()
{
    // queued_ is cleared up front, so the next round counts from zero even when this one fails.
    unsigned waiting = queued_;
    queued_ = 0;
    while (waiting > 0) {
        const int submitted = io_uring_submit_and_wait(ring_.get(), waiting);
        // Interrupted or busy submissions are retried; any other error breaks the ring.
        if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY) {
            broken_ = true;
            return -submitted;
        }
        io_uring_cqe* cqe = nullptr;
        unsigned head = 0, seen = 0;
        io_uring_for_each_cqe(ring_.get(), head, cqe)
        {
            results_[static_cast<std::size_t>(io_uring_cqe_get_data64(cqe))] = cqe->res;
            ++seen;
        }
        io_uring_cq_advance(ring_.get(), seen);
        // The subtraction is capped so it cannot wrap: 3 waiting and 5 seen gives 0.
        waiting -= seen < waiting ? seen : waiting;
    }
    return 0;
}

}  // namespace ferrix
