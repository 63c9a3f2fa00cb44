// The copy run against the rules, on random trees: nested, empty and dot
// directories, dot files, sizes from nothing to a few MiB, assorted modes and
// times, some targets already there. Every option combination is run and the
// target compared, byte for byte with modes and times, with the tree the rules
// expect. The seed is fixed (FERRIX_SEED chooses another) and shown on failure.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>

#include "FaultRun.h"
#include "ui/Shell.h"

namespace ferrix::test {
namespace {

struct TreeFile {
    std::string content;
    mode_t mode;
    long seconds, nanoseconds;
};
using Tree = std::map<std::string, TreeFile>;

class RandomTrees {
public:
    explicit RandomTrees(unsigned seed) : random_(seed) {}

    // A tree of files below `dirs` directories; `emptyDirs` receives the empty ones.
    Tree Make(std::vector<std::string>& emptyDirs)
    {
        Tree tree;
        AddDirectory(tree, "", 0, emptyDirs);
        return tree;
    }
    // About a third of `tree`'s files, with other content: targets already there.
    Tree Existing(const Tree& tree)
    {
        Tree existing;
        for (const auto& [path, file] : tree)
            if (Pick(3) == 0)
                existing[path] = {"old " + path, 0644, 1100000000 + Pick(1000), 0};
        return existing;
    }

private:
    long Pick(long n) { return std::uniform_int_distribution<long>(0, n - 1)(random_); }

    std::string Content()
    {
        const long kind = Pick(20);
        const std::size_t size = kind == 0 ? 0 : kind == 1 ? (1 << 20) + Pick(2 << 20) : Pick(9000);
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(Pick(256));
        return data;
    }

    void AddDirectory(Tree& tree, const std::string& dir, int depth, std::vector<std::string>& emptyDirs)
    {
        static const char* const kFiles[] = {"a.txt", "b", ".dotfile", "data.bin", "x y", "Z"};
        static const char* const kDirs[] = {"sub", ".dotdir", "deeper", "empty", "n2"};
        static const mode_t kModes[] = {0644, 0600, 0755, 0444, 0666, 0640, 0700};
        bool any = false;
        for (const char* name : kFiles) {
            if (Pick(2) == 0)
                continue;
            tree[dir + name] = {Content(), kModes[Pick(7)], 1000000000 + Pick(100000000), Pick(1000000000)};
            any = true;
        }
        if (depth < 3) {
            for (const char* name : kDirs) {
                if (Pick(3) != 0)
                    continue;
                AddDirectory(tree, dir + name + "/", depth + 1, emptyDirs);
                any = true;
            }
        }
        if (!any)
            emptyDirs.push_back(dir);
    }

    std::mt19937 random_;
};

void PlantTree(const std::string& root, const Tree& tree)
{
    for (const auto& [path, file] : tree) {
        WriteFile(root + "/" + path, file.content, file.mode);
        SetTimes(root + "/" + path, file.seconds, file.nanoseconds);
    }
}

// Whether the run lists `path`: with recursion everything outside dot
// directories, without it only the top directory's files.
bool Listed(const std::string& path, bool recurse)
{
    if (!recurse)
        return path.find('/') == std::string::npos;
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos)
        return true;
    const std::string dirs = "/" + path.substr(0, lastSlash);
    return dirs.find("/.") == std::string::npos;  // no directory on the way is a dot directory
}

int beeps = 0;
void CountBeep() { ++beeps; }

TEST_F(FaultRun, RandomTreesAreCopiedByTheRules)
{
    const char* chosen = std::getenv("FERRIX_SEED");
    const unsigned seed = chosen ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : 20261215u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (run again with FERRIX_SEED=" + std::to_string(seed) + ")");
    std::optional<Mount> memory;  // no real disk to flush after every run
    if (MountsUnavailable().empty()) {
        MakeDirs(tmp / "fs");
        memory.emplace(Mount::Tmpfs(tmp / "fs", "size=256m"));
    }
    const std::string base = memory ? tmp / "fs" : tmp / "plain";
    RandomTrees trees(seed);
    std::vector<std::string> emptyDirs;
    const Tree tree = trees.Make(emptyDirs);
    source = base + "/source";
    PlantTree(source, tree);
    for (const std::string& dir : emptyDirs)
        MakeDirs(source + "/" + dir);
    SetBeepObserver(&CountBeep);

    for (int options = 0; options < 16; ++options) {
        const RunOptions o{(options & 1) != 0, (options & 2) != 0, (options & 4) != 0, (options & 8) != 0};
        SCOPED_TRACE("skip " + std::to_string(o.skipExisting) + " beep " + std::to_string(o.beep) + " recurse " +
                     std::to_string(o.recurse) + " log " + std::to_string(o.logToFile));
        const std::string run = base + "/run" + std::to_string(options);
        target = run + "/target";
        const std::string expected = run + "/expected";
        const Tree existing = trees.Existing(tree);
        MakeDirs(target);
        MakeDirs(expected);
        PlantTree(target, existing);
        PlantTree(expected, existing);
        std::size_t listed = 0, skipped = 0;
        for (const auto& [path, file] : tree) {
            if (!Listed(path, o.recurse))
                continue;
            ++listed;
            if (o.skipExisting && existing.contains(path))
                ++skipped;
            else
                PlantTree(expected, {{path, file}});
        }
        unlink(forms.LogFile().c_str());
        beeps = 0;

        const Lines log = Run(o);
        EXPECT_EQ(CompareTrees(expected, target), "");
        ASSERT_EQ(static_cast<std::size_t>(log.size()), skipped + 1);
        EXPECT_EQ(log.back(),
                  std::to_string(listed - skipped) + " of " + std::to_string(listed) + " files copied.");
        EXPECT_EQ(beeps, o.beep ? 1 : 0);
        EXPECT_EQ(Exists(forms.LogFile()), o.logToFile);
        std::filesystem::remove_all(run);
    }
    SetBeepObserver(nullptr);
}

}  // namespace
}  // namespace ferrix::test
