// The benchmark's source trees, generated from a fixed seed so that every run
// copies the same names, sizes and bytes.
#pragma once

#include <cstdint>
#include <string>

namespace ferrix::bench {

struct TreeShape {
    std::size_t smallFiles = 0;  // 1 to 8 KiB each
    std::size_t folders = 0;     // below the root, at most four levels deep
    std::size_t largeFiles = 0;  // 50 MiB each, placed in random folders
    std::size_t emptyFiles = 0;  // of no bytes: for the cases where only the number counts
};

inline constexpr std::size_t kLargeFileSize = 50u << 20;

// Creates the tree `shape` below the existing empty directory `root`. Throws,
// naming the path and the system's reason, on any failure; what was written stays.
void MakeTree(const std::string& root, const TreeShape& shape, std::uint64_t seed);

}  // namespace ferrix::bench
