/*
 * Drives one copy through the main window and checks what it left behind. The constructor creates
 * the source and target folders, and Plant fills them. AtProgress must be called before Run,
 * because Run drops the probe once the click returns. Run sets the four check boxes and both
 * fields, then clicks Copy and returns only the log lines added by this click. ExpectSound then
 * compares the target tree and the log against the planted files.
 */
#include "FaultRun.h"

#include <filesystem>

#include "copy/FileList.h"
#include "copy/ListFiles.h"

namespace ferrix::test {

FaultRun::FaultRun()
{
    MakeDirs(source);
    MakeDirs(target);
}

void FaultRun::Plant(const std::string& root, const Files& files)
{
    for (const auto& [relative, content] : files)
        WriteFile(root + "/" + relative, content);
}

std::vector<std::string> FaultRun::ListingOrder(bool recurse) const
{
    FileList list;
    ferrix::ListFiles(list, source, "*.*", recurse);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < list.Count(); ++i)
        order.emplace_back(std::string(list[i]).substr(source.size() + 1));
    return order;
}

Lines FaultRun::Run(const RunOptions& options)
{
    TFormMain& main = forms.Main();
    main.CheckBox1->SetChecked(options.skipExisting);
    main.CheckBox2->SetChecked(options.beep);
    main.CheckBox3->SetChecked(options.recurse);
    main.CheckBox4->SetChecked(options.logToFile);
    forms.SetFields(source, target);
    // Counting the log texts before the click lets From return only this run's lines, not those of
    // earlier runs in the same fixture.
    const std::size_t before = forms.LogTexts().size();
    const std::vector<ModalSeen> seen = forms.ClickCopy();
    // Dropping the probe ends the polling, so the action cannot fire after the run.
    probe_.reset();
    // A fault never stops the run with a box: the log window opens, and only it.
    EXPECT_EQ(seen.size(), 1u);
    for (const ModalSeen& modal : seen)
        EXPECT_EQ(modal.className, "TFormLog");
    return From(forms.LogTexts(), before);
}

void FaultRun::AtProgress(const std::string& progress, std::function<void()> action)
{
    probe_ = std::make_unique<Poller>(0, [this, progress, action] {
        // fired_ makes the action run at most once, even if Label3 shows the same progress on
        // later polls.
        if (fired_ || forms.Main().Label3->Caption() != progress)
            return;
        fired_ = true;
        action();
    });
}

std::string FaultRun::CouldNotCopy(const std::string& relative) const
{
    return "File " + source + "/" + relative + " could not be copied!";
}

void FaultRun::ExpectSound(const Lines& log, const Files& files, const std::set<std::string>& failed,
                           const Files& before) const
{
    std::size_t copied = 0;
    for (const auto& [relative, content] : files) {
        const std::string path = target + "/" + relative;
        const bool loggedFailed = Contains(log, CouldNotCopy(relative));
        if (failed.contains(relative)) {
            EXPECT_TRUE(loggedFailed) << relative << " is not logged as not copied";
            const auto old = before.find(relative);
            if (old == before.end()) {
                EXPECT_FALSE(Exists(path)) << relative << " appeared although its copy failed";
            } else {
                EXPECT_EQ(ReadFile(path), old->second) << relative << ": the old target was changed";
            }
        } else {
            ++copied;
            EXPECT_FALSE(loggedFailed) << relative << " is logged as not copied";
            EXPECT_TRUE(Exists(path) && ReadFile(path) == content) << relative << " did not arrive whole";
        }
    }
    ASSERT_FALSE(log.empty());
    // Copies are counted as files not in `failed`: for example, 3 files with 1 failed must end
    // with "2 of 3 files copied."
    EXPECT_EQ(log.back(),
              std::to_string(copied) + " of " + std::to_string(files.size()) + " files copied.");
    EXPECT_EQ(Temporaries(target), std::vector<std::string>{});
}

std::string Joined(const Lines& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

std::vector<std::string> Temporaries(const std::string& root)
{
    std::vector<std::string> found;
    for (const std::string& entry : TreeListing(root))
        if (std::filesystem::path(entry).filename().string().starts_with(".ferrix-"))
            found.push_back(entry);
    return found;
}

}  // namespace ferrix::test
