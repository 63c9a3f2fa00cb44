// Directory search: every entry of one directory, in the file system's own order,
// "." and ".." included where the system reports them, each with its directory bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ferrix {

// What a directory entry is, as far as the search knows without opening it.
enum class EntryKind : std::uint8_t {
    Regular,   // a regular file, or a link to one
    Directory, // a directory, or a link to one
    Dangling,  // a link that leads nowhere
    Special,   // a FIFO, socket or device: never opened for reading
};

struct DirEntry {
    std::string_view name;  // valid until the next call of Next()
    EntryKind kind;
    bool link = false;      // a symbolic link or junction: `kind` is what it leads to
    bool IsDirectory() const { return kind == EntryKind::Directory; }
};

// Identity of an opened directory (device and inode, or volume and file index): the
// same whichever path, link or mount reaches the directory.
struct DirIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const DirIdentity&, const DirIdentity&) = default;
};

class DirSearch {
public:
    DirSearch();
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // Opens a search on `dir`. Returns false, with errno set, when the directory
    // cannot be searched; nothing stays open then.
    bool Open(const std::string& dir);
    // The next entry; false at the end of the directory or on a read error.
    bool Next(DirEntry& entry);
    // After Next() returned false: 0 at the end of the directory, else the errno
    // of the read that failed (entries after it were not seen).
    int Error() const;
    // The opened directory's identity.
    DirIdentity Identity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ferrix
