/*
 * Builds and inspects real directory trees for tests. Paths are joined with the native separator,
 * and a temporary directory removes itself; creating and reading files and directories throws
 * through Fail on any system error. TreeListing gives a sorted list of a tree's entries, which
 * CompareTrees compares before checking each file's mode, modification time and bytes.
 */
#include "TempTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "TempTreeSystem.h"
#include "system/PathRules.h"

namespace fs = std::filesystem;

namespace ferrix::test {

namespace {

// Adds the owner's bits to `root` and, recursively, to everything inside a directory that is not a
// symlink, so that remove_all can enter and empty directories a test made read-only.
void MakeRemovable(const fs::path& root)
{
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    if (!fs::is_directory(fs::symlink_status(root, ignored)))
        return;
    for (fs::directory_iterator it(root, ignored), end; it != end; it.increment(ignored))
        MakeRemovable(it->path());
}

}  // namespace

void Fail(const std::string& what, const std::string& path, int error)
{
    throw std::runtime_error("test set-up: " + what + " " + path + ": " + std::strerror(error));
}

std::string Join(std::string_view dir, std::string_view relative)
{
    std::string path(dir);
    // A separator is always added between the two parts, and each "/" in `relative` becomes the
    // native one: Join("dir", "a/b") gives dir, a and b joined by that separator.
    path += NativePaths.separator;
    for (const char c : relative)
        path += c == '/' ? NativePaths.separator : c;
    return path;
}

TempDir::TempDir(const std::string& base) : path_(NewTempDirectory(base.empty() ? SystemTempDirectory() : base)) {}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Permissions are restored first, because a read-only directory would keep remove_all from
    // deleting its entries; errors are ignored so the destructor never throws.
    MakeRemovable(FsPath(path_));
    fs::remove_all(FsPath(path_), ignored);
}

void RemoveDir(const std::string& path)
{
    std::error_code error;
    // When nothing was there, remove returns false without setting an error, so that case is
    // reported as ENOENT.
    if (!fs::remove(FsPath(path), error) || error)
        Fail("cannot remove directory", path, error ? error.value() : ENOENT);
}

void MakeDirs(const std::string& path)
{
    std::error_code error;
    fs::create_directories(FsPath(path), error);
    if (error)
        Fail("cannot create directory", path, error.value());
}

void WriteFile(const std::string& path, std::string_view content, mode_t mode)
{
    const fs::path parent = FsPath(path).parent_path();
    if (!parent.empty())
        MakeDirs(PathText(parent));
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        Fail("cannot create file", path, errno);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream is closed before the check, so a failed flush also counts as a write error.
    out.close();
    if (!out)
        Fail("cannot write file", path, errno);
    SetMode(path, mode);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in)
        Fail("cannot read file", path, errno);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> TreeListing(const std::string& root)
{
    std::vector<std::string> entries;
    std::error_code error;
    // Each entry's path begins with the root as given: cut it off (fs::relative would
    // resolve every level of every path, which is slow on deep trees).
    const fs::path base = FsPath(root);
    // The generic form uses "/", as the entries' paths below do, so the prefix's length cuts them
    // exactly, even when the root already ends in a separator.
    std::string prefix = PathText(base.generic_string<fs::path::value_type>());
    if (!prefix.ends_with('/'))
        prefix += '/';
    for (fs::recursive_directory_iterator it(base, error), end; it != end; it.increment(error)) {
        if (error)
            Fail("cannot list", root, error.value());
        std::string relative = PathText(it->path().generic_string<fs::path::value_type>()).substr(prefix.size());
        if (it->is_directory() && !it->is_symlink())
            relative += '/';
        entries.push_back(relative);
    }
    if (error)
        Fail("cannot list", root, error.value());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string CompareTrees(const std::string& expected, const std::string& actual)
{
    const auto want = TreeListing(expected);
    const auto got = TreeListing(actual);
    // Only when the two listings match are the files compared one by one; directories are skipped,
    // and the first difference is returned.
    if (want != got)
        return "the trees hold different entries (" + std::to_string(want.size()) + " expected, " +
               std::to_string(got.size()) + " found)";
    for (const std::string& entry : want) {
        if (entry.ends_with('/'))
            continue;
        const FileStamp a = Stamp(Join(expected, entry));
        const FileStamp b = Stamp(Join(actual, entry));
        if (a.mode != b.mode)
            return "mode differs: " + entry;
        if (a.modified != b.modified)
            return "modification time differs: " + entry;
        if (ReadFile(Join(expected, entry)) != ReadFile(Join(actual, entry)))
            return "content differs: " + entry;
    }
    return {};
}

}  // namespace ferrix::test
