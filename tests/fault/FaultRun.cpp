#include "FaultRun.h"

#include <filesystem>

#include "copy/FileList.h"
#include "copy/ListFiles.h"
#include "platform/Controls.h"

namespace ferrix::test {

FaultRun::FaultRun()
{
    MakeDirs(source);
    MakeDirs(target);
    probe_.setInterval(0);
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

QStringList FaultRun::Run(const RunOptions& options)
{
    TFormMain& main = forms.Main();
    main.CheckBox1->setChecked(options.skipExisting);
    main.CheckBox2->setChecked(options.beep);
    main.CheckBox3->setChecked(options.recurse);
    main.CheckBox4->setChecked(options.logToFile);
    forms.SetFields(source, target);
    const qsizetype before = forms.LogTexts().size();
    const std::vector<ModalSeen> seen = forms.ClickCopy();
    probe_.stop();
    // A fault never stops the run with a box: the log window opens, and only it.
    EXPECT_EQ(seen.size(), 1u);
    for (const ModalSeen& modal : seen)
        EXPECT_EQ(modal.className.toStdString(), "ferrix::TFormLog");
    return forms.LogTexts().mid(before);
}

void FaultRun::AtProgress(const QString& progress, std::function<void()> action)
{
    QObject::connect(&probe_, &QTimer::timeout, [this, progress, action] {
        if (fired_ || forms.Main().Label3->text() != progress)
            return;
        fired_ = true;
        action();
    });
    probe_.start();
}

std::string FaultRun::CouldNotCopy(const std::string& relative) const
{
    return "File " + source + "/" + relative + " could not be copied!";
}

void FaultRun::ExpectSound(const QStringList& log, const Files& files, const std::set<std::string>& failed,
                           const Files& before) const
{
    std::size_t copied = 0;
    for (const auto& [relative, content] : files) {
        const std::string path = target + "/" + relative;
        const bool loggedFailed = log.contains(QString::fromStdString(CouldNotCopy(relative)));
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
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.back().toStdString(),
              std::to_string(copied) + " of " + std::to_string(files.size()) + " files copied.");
    EXPECT_EQ(Temporaries(target), std::vector<std::string>{});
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
