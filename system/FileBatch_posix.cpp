// Many small files copied at once: each step of the copy (open, stat, make the
// unnamed temporary, read, write, name it, close) runs for a whole batch of files in
// one system call through the kernel's submission ring. The steps and their checks
// are those of FileCopier::Copy; a file that needs more than they do (a large,
// sparse or cloned file, a folder that takes two names for one file, a file system
// without unnamed files, a race) is copied by Copy itself, after the batch.
#include "system/FileCopy.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <liburing.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "system/FileCopyImpl_posix.h"

namespace ferrix {

namespace {

constexpr unsigned kRingEntries = 256;  // a batch of 128 files, each with up to kStepsPerItem steps in a round
constexpr std::size_t kWholeFile = 64 * 1024;  // a file up to this size is read and written whole
constexpr std::size_t kAlign = 64;

enum class Way : std::uint8_t {
    Done,  // its result is in the job
    Ring,  // in the batch
    Copy,  // copied by FileCopier::Copy after the batch
};

// One job of the batch as it goes through the steps.
struct Item {
    CopyJob* job = nullptr;
    Way way = Way::Done;
    PathParts from, to;
    int sourceDir = -1;  // the batch keeps the folders open
    int targetDir = -1;
    dev_t device = 0;     // the target folder's file system
    gid_t newGroup = 0;   // the group of a new file there
    Fd src, dst;
    struct statx sx{};
    struct stat st{};     // the source as sx tells it
    struct statx oldx{};  // what the target name held (a replace)
    bool replaces = false;
    bool acl = false;
    bool named = false;      // linked into the target folder
    bool plain = false;      // its folder keeps case apart and takes unnamed files
    std::size_t offset = 0;  // of its content in Impl::contents
    std::string temp;        // the hidden name of a replace
    std::string self;        // "/proc/self/fd/N" where a link by descriptor is refused
};

struct stat StatOf(const struct statx& x)
{
    struct stat st{};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_uid = x.stx_uid;
    st.st_gid = x.stx_gid;
    st.st_size = static_cast<off_t>(x.stx_size);
    st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    st.st_atim = {static_cast<time_t>(x.stx_atime.tv_sec), x.stx_atime.tv_nsec};
    st.st_mtim = {static_cast<time_t>(x.stx_mtime.tv_sec), x.stx_mtime.tv_nsec};
    st.st_ctim = {static_cast<time_t>(x.stx_ctime.tv_sec), x.stx_ctime.tv_nsec};
    return st;
}

// A round queues at most this many steps for an item; each has its own result.
constexpr unsigned kStepsPerItem = 2;

std::uint32_t Tag(std::size_t index, unsigned step) { return static_cast<std::uint32_t>(index * kStepsPerItem + step); }

void Finish(Item& item, int error)
{
    item.job->error = error;
    item.way = Way::Done;
}

// The steps of one batch, in the order they run.
class Batch {
public:
    Batch(FileCopier::Impl& impl, std::span<CopyJob> jobs, bool replace);
    void Run();
    bool NeedsCopy(std::size_t i) const { return items_[i].way == Way::Copy; }
    std::size_t Published() const { return published_; }

private:
    void Prepare(Item& item);
    bool Round(int (Batch::*queue)(Item&, std::size_t), void (Batch::*take)(Item&, std::size_t));
    int QueueTargetStat(Item& item, std::size_t i);
    void TakeTargetStat(Item& item, std::size_t i);
    int QueueOpen(Item& item, std::size_t i);
    void TakeOpen(Item& item, std::size_t i);
    int QueueSourceStat(Item& item, std::size_t i);
    void TakeSourceStat(Item& item, std::size_t i);
    int QueueCreateAndRead(Item& item, std::size_t i);
    void TakeCreateAndRead(Item& item, std::size_t i);
    int QueueWrite(Item& item, std::size_t i);
    void TakeWrite(Item& item, std::size_t i);
    int QueueLink(Item& item, std::size_t i);
    void TakeLink(Item& item, std::size_t i);
    int QueueCloseAndRename(Item& item, std::size_t i);
    void TakeCloseAndRename(Item& item, std::size_t i);
    void Settle(Item& item);
    void PlaceContents();
    int Result(std::size_t i, unsigned step) const { return ring_.Results()[Tag(i, step)]; }

    FileCopier::Impl& impl_;
    SubmissionRing& ring_;
    const bool replace_;
    std::vector<Item> items_;
    std::deque<Fd> held_;  // folders that queued steps may still use
    bool relinkBySelf_ = false;
    std::size_t published_ = 0;
};

Batch::Batch(FileCopier::Impl& impl, std::span<CopyJob> jobs, bool replace)
    : impl_(impl), ring_(*impl.ring), replace_(replace), items_(jobs.size())
{
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        items_[i].job = &jobs[i];
        Prepare(items_[i]);
    }
}

// Opens the item's folders as Copy does (creating the target's), and settles what
// needs no file: a special file, a dangling link, a folder that cannot be opened.
void Batch::Prepare(Item& item)
{
    CopyJob& job = *item.job;
    item.from = SplitPath(job.source);
    item.to = SplitRelative(job.relative);
    if (impl_.targetDir.fd.Get() >= 0 && impl_.targetDir.path != item.to.dir)
        held_.emplace_back(impl_.targetDir.fd.Release());  // queued steps of earlier items use it
    if (const int e = impl_.OpenTargetDir(item.to.dir, &item.from.dir))
        return Finish(item, e);
    if (job.kind == EntryKind::Special)
        return Finish(item, EINVAL);
    if (job.kind == EntryKind::Dangling)
        return Finish(item, ENOENT);
    if (impl_.sourceDir.fd.Get() >= 0 && impl_.sourceDir.path != item.from.dir)
        held_.emplace_back(impl_.sourceDir.fd.Release());
    if (const int e = impl_.OpenSourceDir(item.from.dir))
        return Finish(item, e);
    item.sourceDir = impl_.sourceDir.fd.Get();
    item.targetDir = impl_.targetDir.fd.Get();
    item.device = impl_.targetDir.device;
    item.newGroup = impl_.targetDir.newGroup;
    // A folder that may take two names for one file, or has no unnamed files, needs
    // Copy's care; whether a file is there already, the ring can ask where no name of
    // the run may stand for another.
    item.plain = impl_.targetFoldsCase == false && !impl_.noTmpfile.contains(item.device);
    item.way = impl_.targetFoldsCase != true ? Way::Ring : Way::Copy;
}

// Runs the steps for every item in the ring; an item leaves when it is done, or
// needs Copy.
void Batch::Run()
{
    if (!replace_ && !Round(&Batch::QueueTargetStat, &Batch::TakeTargetStat))
        return;
    for (Item& item : items_)
        if (item.way == Way::Ring && !item.plain)
            item.way = Way::Copy;
    if (!Round(&Batch::QueueOpen, &Batch::TakeOpen) || !Round(&Batch::QueueSourceStat, &Batch::TakeSourceStat))
        return;
    PlaceContents();
    if (!Round(&Batch::QueueCreateAndRead, &Batch::TakeCreateAndRead) || !Round(&Batch::QueueWrite, &Batch::TakeWrite))
        return;
    for (Item& item : items_)
        if (item.way == Way::Ring)
            Settle(item);
    if (!Round(&Batch::QueueLink, &Batch::TakeLink))
        return;
    if (relinkBySelf_ && !Round(&Batch::QueueLink, &Batch::TakeLink))  // the links refused by descriptor, by path
        return;
    Round(&Batch::QueueCloseAndRename, &Batch::TakeCloseAndRename);
}

// Queues one step for every item in the ring, runs them, and hands each item its
// results. Returns false when the ring failed: every item still in it then fails
// with the ring's error, as the step's own failure would.
bool Batch::Round(int (Batch::*queue)(Item&, std::size_t), void (Batch::*take)(Item&, std::size_t))
{
    std::vector<std::size_t> queued;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].way == Way::Ring && (this->*queue)(items_[i], i) > 0)
            queued.push_back(i);
    if (queued.empty())
        return true;
    if (const int e = ring_.Run()) {
        for (Item& item : items_)
            if (item.way == Way::Ring)
                Finish(item, e);
        return false;
    }
    for (const std::size_t i : queued)
        (this->*take)(items_[i], i);
    return true;
}

// Without replace: is a file at the target name already (as TargetFileExists asks)?
int Batch::QueueTargetStat(Item& item, std::size_t i)
{
    io_uring_sqe* const sqe = ring_.Queue(Tag(i, 0));
    io_uring_prep_statx(sqe, item.targetDir, item.to.name.c_str(), 0, STATX_TYPE, &item.oldx);
    return 1;
}

void Batch::TakeTargetStat(Item& item, std::size_t i)
{
    if (Result(i, 0) == 0 && S_ISREG(item.oldx.stx_mode)) {
        item.job->skipped = true;
        item.way = Way::Done;
    }
}

// Opens the source file; for a replace, looks at what the target name holds.
int Batch::QueueOpen(Item& item, std::size_t i)
{
    io_uring_prep_openat(ring_.Queue(Tag(i, 0)), item.sourceDir, item.from.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (!replace_)
        return 1;
    io_uring_prep_statx(ring_.Queue(Tag(i, 1)), item.targetDir, item.to.name.c_str(), AT_SYMLINK_NOFOLLOW,
                        STATX_BASIC_STATS, &item.oldx);
    return 2;
}

void Batch::TakeOpen(Item& item, std::size_t i)
{
    if (Result(i, 0) < 0)
        return Finish(item, -Result(i, 0));
    item.src.Reset(Result(i, 0));
    if (!replace_)
        return;
    if (Result(i, 1) == 0)
        item.replaces = true;
    else if (Result(i, 1) != -ENOENT)
        item.way = Way::Copy;  // Copy asks again, and tells why
}

int Batch::QueueSourceStat(Item& item, std::size_t i)
{
    io_uring_prep_statx(ring_.Queue(Tag(i, 0)), item.src.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &item.sx);
    return 1;
}

// Takes the source's stat: refuses what is no plain file, leaves to Copy what is
// large, sparse or may be cloned, and refuses a target that may not be replaced.
void Batch::TakeSourceStat(Item& item, std::size_t i)
{
    if (Result(i, 0) < 0)
        return Finish(item, -Result(i, 0));
    item.st = StatOf(item.sx);
    const struct stat& st = item.st;
    if (!S_ISREG(st.st_mode))
        return Finish(item, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const bool mayClone = st.st_size > 0 && !impl_.noReflink.contains({st.st_dev, item.device});
    const bool sparse = st.st_size > 0 && st.st_blocks * 512 < st.st_size;
    if (static_cast<std::size_t>(st.st_size) > kWholeFile || mayClone || sparse) {
        item.way = Way::Copy;
        return;
    }
    if (item.replaces)
        if (const int e = FileCopier::Impl::ReplaceRefusal(StatOf(item.oldx), st))
            return Finish(item, e);
}

// Gives each item's content its place in one buffer, made large enough once: a
// read asks for one byte more than the size, to see that the file did not grow.
void Batch::PlaceContents()
{
    std::size_t end = 0;
    for (Item& item : items_) {
        if (item.way != Way::Ring)
            continue;
        item.offset = end;
        end += (static_cast<std::size_t>(item.st.st_size) + 1 + kAlign - 1) / kAlign * kAlign;
    }
    if (impl_.contents.size() < end)
        impl_.contents.resize(end);
}

// Makes the unnamed temporary with the source's permission bits, and reads the source.
int Batch::QueueCreateAndRead(Item& item, std::size_t i)
{
    io_uring_prep_openat(ring_.Queue(Tag(i, 0)), item.targetDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                         item.st.st_mode & 0777);
    io_uring_prep_read(ring_.Queue(Tag(i, 1)), item.src.Get(), impl_.contents.data() + item.offset,
                       static_cast<unsigned>(item.st.st_size) + 1, 0);
    return 2;
}

void Batch::TakeCreateAndRead(Item& item, std::size_t i)
{
    const int made = Result(i, 0), read = Result(i, 1);
    if (made >= 0)
        item.dst.Reset(made);
    else if (RefusesTmpfile(-made))
        impl_.noTmpfile.insert(item.device);
    if (made < 0 && (RefusesTmpfile(-made) || made == -EACCES)) {
        item.way = Way::Copy;  // a named temporary, or a rewrite in place: Copy's ways
        return;
    }
    if (made < 0)
        return Finish(item, -made);
    if (read < 0)
        return Finish(item, -read);
    if (read != item.st.st_size)
        item.way = Way::Copy;  // it changed since its stat: Copy copies what it finds
}

int Batch::QueueWrite(Item& item, std::size_t i)
{
    if (item.st.st_size == 0)
        return 0;
    io_uring_prep_write(ring_.Queue(Tag(i, 0)), item.dst.Get(), impl_.contents.data() + item.offset,
                        static_cast<unsigned>(item.st.st_size), 0);
    return 1;
}

void Batch::TakeWrite(Item& item, std::size_t i)
{
    const int written = Result(i, 0);
    if (written < 0)
        Finish(item, -written);
    else if (written != item.st.st_size)
        item.way = Way::Copy;  // a short write: Copy's loop finds out why
}

// What the ring has no step for, one call each, after the data as in Copy: the
// group, the attributes, the bits the umask took, the times; and before a replace,
// the old file's owner.
void Batch::Settle(Item& item)
{
    const int dst = item.dst.Get();
    impl_.GuardGroup(dst, item.st, item.newGroup);
    item.acl = impl_.KeepSourceMetadata(item.src.Get(), dst, item.st, item.device, item.job->source);
    item.job->losses = impl_.attributes.TakeLosses();
    if (item.replaces) {
        impl_.KeepOwner(dst, item.to.name, StatOf(item.oldx), item.st, item.acl);
        impl_.SweepFolder(item.targetDir, item.to.dir);
        item.temp = impl_.tempPrefix + std::to_string(++impl_.tempCounter) + std::string(kTempEnd);
    }
}

// Names the complete temporary: its own name when new, a hidden one for a replace;
// closes the source, read and asked for its attributes now.
int Batch::QueueLink(Item& item, std::size_t i)
{
    if (item.named)
        return 0;  // by descriptor already, in the round before
    const std::string& name = item.replaces ? item.temp : item.to.name;
    if (impl_.noEmptyPathLink) {
        item.self = "/proc/self/fd/" + std::to_string(item.dst.Get());
        io_uring_prep_linkat(ring_.Queue(Tag(i, 0)), AT_FDCWD, item.self.c_str(), item.targetDir, name.c_str(),
                             AT_SYMLINK_FOLLOW);
    } else {
        io_uring_prep_linkat(ring_.Queue(Tag(i, 0)), item.dst.Get(), "", item.targetDir, name.c_str(), AT_EMPTY_PATH);
    }
    if (item.src.Get() < 0)
        return 1;
    io_uring_prep_close(ring_.Queue(Tag(i, 1)), item.src.Release());
    return 2;
}

void Batch::TakeLink(Item& item, std::size_t i)
{
    const int linked = Result(i, 0);
    if (linked == 0) {
        item.named = true;
        return;
    }
    if ((linked == -ENOENT || linked == -EPERM) && !relinkBySelf_ && !impl_.noEmptyPathLink) {
        impl_.noEmptyPathLink = true;  // older systems allow it only to privileged callers
        relinkBySelf_ = true;
        return;
    }
    if (linked == -EEXIST && !replace_)
        return Finish(item, EEXIST);
    if (linked == -EEXIST)
        item.way = Way::Copy;  // made meanwhile, or a leftover under our hidden name: Copy sees to it
    else
        Finish(item, -linked);
}

// Closes the copy; a replace's temporary then takes the old name, unless the
// closing failed.
int Batch::QueueCloseAndRename(Item& item, std::size_t i)
{
    io_uring_sqe* const close = ring_.Queue(Tag(i, 0));
    io_uring_prep_close(close, item.dst.Release());
    if (!item.replaces)
        return 1;
    io_uring_sqe_set_flags(close, IOSQE_IO_LINK);  // no rename after a failed close
    io_uring_prep_renameat(ring_.Queue(Tag(i, 1)), item.targetDir, item.temp.c_str(), item.targetDir,
                           item.to.name.c_str(), 0);
    return 2;
}

// A copy that could not be closed cleanly, or not renamed, is taken back.
void Batch::TakeCloseAndRename(Item& item, std::size_t i)
{
    const int closed = Result(i, 0);
    const int renamed = item.replaces ? Result(i, 1) : 0;
    const int error = closed < 0 ? -closed : -renamed;
    if (error != 0)
        (void)unlinkat(item.targetDir, item.replaces ? item.temp.c_str() : item.to.name.c_str(), 0);
    else
        ++published_;
    Finish(item, error);
}

}  // namespace

// Copies the jobs in batches through the ring where the system offers one, else
// one after another; each job that a batch leaves is copied by Copy, in order.
void FileCopier::CopyBatch(std::span<CopyJob> jobs, bool replace)
{
    Impl& impl = *impl_;
    if (BatchLimit() == 1)
        return CopyOneByOne(jobs, replace);
    const std::size_t size = impl.ring->Capacity() / kStepsPerItem;
    for (std::size_t start = 0; start < jobs.size(); start += size) {
        const std::span<CopyJob> part = jobs.subspan(start, std::min(size, jobs.size() - start));
        std::vector<char> left(part.size());
        {
            Batch batch(impl, part, replace);
            batch.Run();
            for (std::size_t i = 0; i < part.size(); ++i)
                left[i] = batch.NeedsCopy(i);
            impl.batchedFiles += batch.Published();
        }  // its files and folders closed
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (left[i]) {
                CopyOneByOne(part.subspan(i, 1), replace);
                impl.Pause();  // between files too: these may be large
            }
        }
    }
}

std::size_t FileCopier::BatchedFiles() const { return impl_->batchedFiles; }

std::size_t FileCopier::BatchLimit()
{
    Impl& impl = *impl_;
    if (!impl.ringTried) {
        impl.ringTried = true;
        impl.ring = SubmissionRing::Open(kRingEntries);
    }
    return impl.ring && !impl.ring->Broken() ? impl.ring->Capacity() / kStepsPerItem : 1;
}

}  // namespace ferrix
