/*
 * Builds a benchmark source tree from one mt19937_64 seeded with `seed`. MakeFolders draws the
 * folder hierarchy first. Then come the small files, the empty files and finally the large files,
 * each placed in a randomly drawn folder. Every name, size, byte and placement comes from the same
 * generator in a fixed order of draws. Adding, removing or reordering any call to random()
 * therefore changes everything generated after it. One content buffer is reused across all files.
 */
#include "bench/Trees.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrix::bench {

namespace {

constexpr int kMaxDepth = 4;

// Reads errno when it throws, so it must follow the failing call directly.
[[noreturn]] void Fail(const char* what, const std::string& path)
{
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// Writes `size` bytes of `content` to the new file `path`. Throws on failure.
void WriteNewFile(const std::string& path, const char* content, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create", path);
    // write() may write fewer bytes than asked, so the loop resumes at the offset reached. A size
    // of zero writes nothing and only creates the file.
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, content + done, size - done);
        if (n < 0) {
            close(fd);
            Fail("cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0)
        Fail("cannot close", path);
}

// Fills `bytes` with pseudo-random data: incompressible, with no holes.
void FillRandom(std::vector<char>& bytes, std::mt19937_64& random)
{
    // Only whole 8-byte words are filled. Both buffer sizes used here, 8200 bytes and 50 MiB, are
    // multiples of 8.
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
}

// Creates the folders below `root`, each under a random earlier one that is
// not yet at the deepest level. Returns every folder, the root first. Throws on failure.
std::vector<std::string> MakeFolders(const std::string& root, std::size_t count, std::mt19937_64& random)
{
    std::vector<std::string> folders{root};
    std::vector<int> depth{0};
    std::vector<std::size_t> parents{0};  // the folders that may still get children
    for (std::size_t i = 0; i < count; ++i) {
        // `parents` holds only folders shallower than kMaxDepth, the root included. A child of a
        // depth-3 folder gets depth 4 and is never added, so no folder goes deeper.
        const std::size_t parent = parents[random() % parents.size()];
        char name[32];
        // The index makes every folder name unique across the tree. It is padded to four digits
        // and grows wider past 9999.
        std::snprintf(name, sizeof name, "/d%04zu", i);
        folders.push_back(folders[parent] + name);
        depth.push_back(depth[parent] + 1);
        if (mkdir(folders.back().c_str(), 0755) != 0)
            Fail("cannot create folder", folders.back());
        if (depth.back() < kMaxDepth)
            parents.push_back(folders.size() - 1);
    }
    return folders;
}

}  // namespace

void MakeTree(const std::string& root, const TreeShape& shape, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const std::vector<std::string> folders = MakeFolders(root, shape.folders, random);
    std::vector<char> content(8192 + 8);
    char name[32];
    for (std::size_t i = 0; i < shape.smallFiles; ++i) {
        FillRandom(content, random);
        // random() % 7169 gives 0 to 7168, so sizes run from 1024 to 8192 bytes inclusive.
        const std::size_t size = 1024 + random() % (8192 - 1024 + 1);
        std::snprintf(name, sizeof name, "/f%06zu.dat", i);
        WriteNewFile(folders[random() % folders.size()] + name, content.data(), size);
    }
    for (std::size_t i = 0; i < shape.emptyFiles; ++i) {
        std::snprintf(name, sizeof name, "/e%07zu.dat", i);
        WriteNewFile(folders[random() % folders.size()] + name, content.data(), 0);
    }
    // Returning here avoids allocating the 50 MiB buffer when no large file is asked for.
    if (shape.largeFiles == 0)
        return;
    content.assign(kLargeFileSize, 0);
    for (std::size_t i = 0; i < shape.largeFiles; ++i) {
        FillRandom(content, random);
        std::snprintf(name, sizeof name, "/large%02zu.bin", i);
        WriteNewFile(folders[random() % folders.size()] + name, content.data(), content.size());
    }
}

}  // namespace ferrix::bench
