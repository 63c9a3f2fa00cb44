#include "TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ferrix::test {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error = errno)
{
    throw std::runtime_error("test set-up: " + what + " " + path + ": " + std::strerror(error));
}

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

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/ferrix-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        Fail("cannot create a temporary directory", templ);
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    MakeRemovable(path_);
    fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void MakeDirs(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        Fail("cannot create directory", path, error.value());
}

void WriteFile(const std::string& path, std::string_view content, mode_t mode)
{
    const std::string parent = fs::path(path).parent_path();
    if (!parent.empty())
        MakeDirs(parent);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot create file", path);
    const ssize_t written = write(fd, content.data(), content.size());
    if (written != static_cast<ssize_t>(content.size()) || close(fd) != 0)
        Fail("cannot write file", path);
    SetMode(path, mode);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read file", path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void SetMode(const std::string& path, mode_t mode)
{
    if (chmod(path.c_str(), mode) != 0)
        Fail("cannot change the mode of", path);
}

void SetTimes(const std::string& path, long seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("cannot set the times of", path);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> TreeListing(const std::string& root)
{
    std::vector<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
        if (error)
            Fail("cannot list", root, error.value());
        std::string relative = fs::relative(it->path(), root).string();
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
    if (want != got)
        return "the trees hold different entries (" + std::to_string(want.size()) + " expected, " +
               std::to_string(got.size()) + " found)";
    for (const std::string& entry : want) {
        if (entry.ends_with('/'))
            continue;
        struct stat a, b;
        if (stat((expected + "/" + entry).c_str(), &a) != 0 || stat((actual + "/" + entry).c_str(), &b) != 0)
            return "cannot stat " + entry;
        if ((a.st_mode & 07777) != (b.st_mode & 07777))
            return "mode differs: " + entry;
        if (a.st_mtim.tv_sec != b.st_mtim.tv_sec || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
            return "modification time differs: " + entry;
        if (ReadFile(expected + "/" + entry) != ReadFile(actual + "/" + entry))
            return "content differs: " + entry;
    }
    return {};
}

}  // namespace ferrix::test
