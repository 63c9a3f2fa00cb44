#include <gtest/gtest.h>

#include "FormTesting.h"
#include "app/Settings.h"
#include "copy/FileList.h"
#include "copy/MessagePacer.h"
#include "ui/Shell.h"

namespace ferrix {
namespace {

using test::CompareTrees;
using test::Exists;
using test::FormsFixture;
using test::Join;
using test::Lines;
using test::ModalSeen;
using test::ReadFile;
using test::TempDir;
using test::TreeListing;
using test::WriteFile;

int beeps = 0;
void CountBeep() { ++beeps; }

// While it lives, runs leave messages unhandled for `interval` at most while they
// work: zero lets them through at every step, so that a test sees each such point
// without waiting for the clock; a very long time leaves only the counted points.
class PacerInterval {
public:
    explicit PacerInterval(MessagePacer::Clock::duration interval) : saved_(MessagePacer::Interval())
    {
        MessagePacer::SetInterval(interval);
    }
    ~PacerInterval() { MessagePacer::SetInterval(saved_); }
    PacerInterval(const PacerInterval&) = delete;
    PacerInterval& operator=(const PacerInterval&) = delete;

private:
    MessagePacer::Clock::duration saved_;
};

// Whether the eight controls that could change a run's inputs are all disabled.
bool InputsLocked(const TFormMain& main)
{
    for (const TControl* control : std::initializer_list<const TControl*>{
             main.SpeedButton1, main.SpeedButton2, main.SpeedButton3, main.CheckBox1, main.CheckBox2, main.CheckBox3,
             main.CheckBox4, main.Button1})
        if (control->Enabled())
            return false;
    return true;
}

class CopyRun : public testing::Test {
protected:
    void SetUp() override
    {
        beeps = 0;
        SetBeepObserver(&CountBeep);
    }
    void TearDown() override { SetBeepObserver(nullptr); }

    TempDir tmp;
    FormsFixture forms;
    const std::string source = tmp / "source";
    const std::string target = tmp / "target";
};

TEST_F(CopyRun, DoesNothingUntilTwoDifferentDirectoriesAreChosen)
{
    const std::string dir = tmp.Path();
    const std::pair<std::string, std::string> fields[] = {
        {dir, dir},
        {PlaceholderText, dir},
        {dir, PlaceholderText},
        {PlaceholderText, PlaceholderText},
        {tmp / "missing", tmp / "missing"},
    };
    for (const auto& [from, to] : fields) {
        forms.SetFields(from, to);
        EXPECT_TRUE(forms.ClickCopy().empty()) << from << " -> " << to;
    }
    EXPECT_TRUE(forms.LogTexts().empty());
    EXPECT_EQ(forms.Main().StatusBar1->SimpleText(), CreditLine);
    EXPECT_FALSE(Exists(forms.LogFile()));
}

TEST_F(CopyRun, MissingDirectoryIsReportedInABox)
{
    test::MakeDirs(target);
    struct Case {
        std::string from, to, message;
    } const cases[] = {
        {tmp / "nosource", target, "Source path not found: " + (tmp / "nosource")},
        {tmp / "nosource", tmp / "notarget", "Source path not found: " + (tmp / "nosource")},
        {target, tmp / "notarget", "Target path not found: " + (tmp / "notarget")},
        {target, tmp / "file", "Target path not found: " + (tmp / "file")},
    };
    WriteFile(tmp / "file", "a file is no directory");
    for (const Case& c : cases) {
        forms.SetFields(c.from, c.to);
        const std::vector<ModalSeen> seen = forms.ClickCopy();
        ASSERT_EQ(seen.size(), 1u) << "only the box, no log window";
        EXPECT_EQ(seen[0].className, "MessageBox");
        EXPECT_EQ(test::WithoutStamp(seen[0].text), c.message);
        EXPECT_EQ(forms.LogTexts().back(), c.message);
    }
    EXPECT_EQ(forms.LogTexts().size(), 4u);
    EXPECT_EQ(beeps, 0);
}

TEST_F(CopyRun, EmptySourceStillEndsWithSummaryBeepAndLogWindow)
{
    test::MakeDirs(source);
    test::MakeDirs(target);
    forms.SetFields(source, target);
    const std::vector<ModalSeen> seen = forms.ClickCopy();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].className, "TFormLog");
    EXPECT_EQ(forms.LogTexts(), Lines{"0 of 0 files copied."});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(forms.Main().StatusBar1->SimpleText(), "");
    EXPECT_EQ(forms.Main().Label3->Caption(), "");

    forms.Main().CheckBox2->SetChecked(false);
    forms.ClickCopy();
    EXPECT_EQ(beeps, 1) << "no beep when the option is off";
    EXPECT_EQ(forms.LogTexts().size(), 2u) << "the log window keeps the lines of earlier runs";
}

TEST_F(CopyRun, CopiesTheTreeWithOrWithoutSubdirectories)
{
    WriteFile(Join(source, "a.txt"), "a");
    WriteFile(Join(source, ".dotfile"), "d");
    WriteFile(Join(source, "sub/b.txt"), "b");
    WriteFile(Join(source, ".git/c.txt"), "c");
    test::MakeDirs(Join(source, "empty"));
    test::MakeDirs(target);
    forms.SetFields(source, target);

    forms.Main().CheckBox3->SetChecked(false);
    forms.ClickCopy();
    EXPECT_EQ(TreeListing(target), (std::vector<std::string>{".dotfile", "a.txt"}));
    EXPECT_EQ(forms.LogTexts().back(), "2 of 2 files copied.");

    forms.Main().CheckBox3->SetChecked(true);
    forms.ClickCopy();
    EXPECT_EQ(TreeListing(target), (std::vector<std::string>{".dotfile", "a.txt", "sub/", "sub/b.txt"}));
    EXPECT_EQ(forms.LogTexts().back(), "3 of 3 files copied.");
}

TEST_F(CopyRun, SkipsReplacesAndReportsFailedFiles)
{
    WriteFile(Join(source, "same.txt"), "new");
    WriteFile(Join(source, "fresh.txt"), "fresh");
    WriteFile(Join(source, "locked.txt"), "new");
    WriteFile(Join(target, "same.txt"), "old");
    WriteFile(Join(target, "locked.txt"), "old", 0444);
    forms.SetFields(source, target);

    forms.Main().CheckBox1->SetChecked(true);  // skip existing files
    forms.ClickCopy();
    EXPECT_EQ(ReadFile(Join(target, "same.txt")), "old");
    EXPECT_EQ(ReadFile(Join(target, "fresh.txt")), "fresh");
    Lines texts = forms.LogTexts();
    EXPECT_TRUE(test::Contains(texts, "File " + Join(target, "same.txt") + " exists. Skipping."));
    EXPECT_TRUE(test::Contains(texts, "File " + Join(target, "locked.txt") + " exists. Skipping."));
    EXPECT_EQ(texts.back(), "1 of 3 files copied.");

    forms.Main().CheckBox1->SetChecked(false);  // replace
    const std::size_t before = forms.LogTexts().size();
    forms.ClickCopy();
    EXPECT_EQ(ReadFile(Join(target, "same.txt")), "new");
    EXPECT_EQ(ReadFile(Join(target, "locked.txt")), "old") << "a read-only target is not replaced";
    texts = test::From(forms.LogTexts(), before);
    EXPECT_EQ(texts, (Lines{"File " + Join(source, "locked.txt") + " could not be copied!", "2 of 3 files copied."}));
}

TEST_F(CopyRun, ShowsProgressEveryTenFilesAndDisablesItsInputs)
{
    for (int i = 0; i < 25; ++i)
        WriteFile(Join(source, "f") + std::to_string(i), "x");
    test::MakeDirs(target);
    forms.SetFields(source, target);

    TFormMain& main = forms.Main();
    Lines progress;
    bool disabledWhileCopying = true;
    bool waitCursorWhileCopying = true;
    {
        const test::Poller watcher(0, [&] {
            const std::string shown = main.Label3->Caption();
            if (shown.starts_with("Progress") && !shown.ends_with(" 0 / 25")) {
                if (progress.empty() || progress.back() != shown)
                    progress.push_back(shown);
                for (const TControl* control : std::initializer_list<const TControl*>{
                         main.SpeedButton1, main.SpeedButton2, main.SpeedButton3, main.CheckBox1, main.CheckBox2,
                         main.CheckBox3, main.CheckBox4, main.Button1})
                    disabledWhileCopying = disabledWhileCopying && !control->Enabled();
                disabledWhileCopying = disabledWhileCopying && main.StatusBar1->SimpleText() == "Please wait ...";
                waitCursorWhileCopying = waitCursorWhileCopying && main.GetCursor() == Cursor::Wait;
            }
        });
        forms.ClickCopy();
    }

    EXPECT_EQ(progress, (Lines{"Progress: 1 / 25", "Progress: 11 / 25", "Progress: 21 / 25"}));
    EXPECT_TRUE(disabledWhileCopying);
    EXPECT_EQ(main.Label3->Caption(), "");
    EXPECT_TRUE(main.Button1->Enabled());
    EXPECT_TRUE(main.CheckBox4->Enabled());
    EXPECT_TRUE(waitCursorWhileCopying);
    EXPECT_EQ(main.GetCursor(), Cursor::Default) << "the wait cursor is gone";
}

// The run disables "Copy source to target", so the system moves the focus away from
// it; once the run and its log window are over, the focus is back on it.
TEST_F(CopyRun, GivesTheFocusBackToTheCopyButton)
{
    WriteFile(source + "/f", "x");
    test::MakeDirs(target);
    forms.SetFields(source, target);
    TFormMain& main = forms.Main();
    main.Show();
    ASSERT_TRUE(test::WaitActive(main));
    main.Button1->SetFocus();
    ASSERT_EQ(test::FocusedControl(), main.Button1);
    const std::vector<ModalSeen> seen = forms.ClickCopy();
    ASSERT_FALSE(seen.empty()) << "the log window opened after the run";
    ASSERT_TRUE(test::WaitActive(main));
    EXPECT_EQ(test::FocusedControl(), main.Button1);
}

// Where a run lets messages through by count (before the listing, and after each
// handled file whose index is a multiple of ten), the label shows index + 1 of the
// total; a skipped file is no such point, whatever its index.
TEST_F(CopyRun, ProgressIsShownAtEveryPointWhereMessagesAreHandled)
{
    const PacerInterval countedPointsOnly(std::chrono::hours(24));
    constexpr std::size_t kFiles = 25;
    for (std::size_t i = 0; i < kFiles; ++i)
        WriteFile(source + "/f" + std::to_string(i), "x");
    TFormMain& main = forms.Main();
    main.Timer1->SetEnabled(false);  // its notice would hide the run's status
    FileList listed;  // the file system's order, which the run follows
    main.ListFiles(listed, source, "*.*", true);
    ASSERT_EQ(listed.Count(), kFiles);
    const auto targetFile = [&](const std::string& dir, std::size_t index) {
        return dir + std::string(listed[index]).substr(source.size());
    };

    struct Case {
        const char* what;
        bool skipExisting;
        std::vector<std::size_t> present;  // indexes whose target exists beforehand
        bool failFirst;                    // a directory stands where the file at index 0 goes
        Lines progress;
    };
    std::vector<std::size_t> all(kFiles);
    for (std::size_t i = 0; i < kFiles; ++i)
        all[i] = i;
    const Case cases[] = {
        {"all copied", false, {}, false, {"", "Progress: 1 / 25", "Progress: 11 / 25", "Progress: 21 / 25"}},
        {"the first fails", false, {}, true, {"", "Progress: 1 / 25", "Progress: 11 / 25", "Progress: 21 / 25"}},
        {"index 10 skipped", true, {10}, false, {"", "Progress: 1 / 25", "Progress: 21 / 25"}},
        {"all skipped", true, all, false, {""}},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string into = tmp / ("target" + std::to_string(run++));
        test::MakeDirs(into);
        for (std::size_t index : c.present)
            WriteFile(targetFile(into, index), "old");
        if (c.failFirst)
            test::MakeDirs(targetFile(into, 0));
        main.CheckBox1->SetChecked(c.skipExisting);
        forms.SetFields(source, into);

        Lines progress;  // the label at each point, once per point
        const test::Poller watcher(0, [&] {
            const std::string status = main.StatusBar1->SimpleText();
            if ((status == "Reading source files ..." || status == "Please wait ...") && !test::ActiveModal() &&
                (progress.empty() || progress.back() != main.Label3->Caption()))
                progress.push_back(main.Label3->Caption());
        });
        forms.ClickCopy();
        EXPECT_EQ(progress, c.progress) << c.what;
    }
}

// Messages by time: a run lets them through while it lists the source and while it
// skips file after file, its inputs locked all the while, so that a click on "Copy
// source to target" cannot start a second run. The label changes only at the counted
// points, which an all-skipped run never reaches.
TEST_F(CopyRun, ListingAndSkippingLetMessagesThroughWithTheInputsLocked)
{
    const PacerInterval everyStep(MessagePacer::Clock::duration::zero());
    constexpr int kFiles = 200;  // enough for the listing to pause several times
    for (int i = 0; i < kFiles; ++i) {
        WriteFile(Join(source, "d" + std::to_string(i % 4) + "/f" + std::to_string(i)), "new");
        WriteFile(Join(target, "d" + std::to_string(i % 4) + "/f" + std::to_string(i)), "old");
    }
    TFormMain& main = forms.Main();
    main.Timer1->SetEnabled(false);  // its notice would hide the run's status
    main.CheckBox1->SetChecked(true);
    forms.SetFields(source, target);

    // Counted at each turn of the event loop (on Windows: at each message handled).
    int listingTurns = 0, skippingTurns = 0, unlockedAfterLocked = 0;
    Lines labels;
    {
        const test::Poller watcher(0, [&] {
            const std::string status = main.StatusBar1->SimpleText();
            if (test::ActiveModal() || (status != "Reading source files ..." && status != "Please wait ..."))
                return;
            if (!InputsLocked(main)) {  // only in the pass before the listing
                unlockedAfterLocked += listingTurns + skippingTurns > 0;
                return;
            }
            (status == "Please wait ..." ? skippingTurns : listingTurns) += 1;
            if (labels.empty() || labels.back() != main.Label3->Caption())
                labels.push_back(main.Label3->Caption());
            test::Click(*main.Button1);
        });
        forms.ClickCopy();
    }

    EXPECT_EQ(unlockedAfterLocked, 0);
    EXPECT_GE(listingTurns, 1);
    EXPECT_GE(skippingTurns, 1);
    EXPECT_EQ(labels, (Lines{"", "Progress: 0 / 200"}));
    const Lines texts = forms.LogTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "0 of 200 files copied."), 1) << "one run only";
    EXPECT_EQ(texts.size(), kFiles + 1u);
    EXPECT_EQ(ReadFile(Join(target, "d0/f0")), "old");
    EXPECT_FALSE(InputsLocked(main)) << "unlocked after the run";
}

// The log window opens scrolled down to the end of its last line, however many lines
// earlier runs left: a first run of one line, then one of sixty-one long lines.
TEST_F(CopyRun, TheLogWindowOpensOnItsNewestLines)
{
    test::MakeDirs(source);
    test::MakeDirs(target);
    forms.SetFields(source, target);
    forms.Main().CheckBox1->SetChecked(true);  // a line for each file present
    for (const int files : {0, 60}) {
        for (int i = 0; i < files; ++i) {
            const std::string name = "/" + std::string(90, 'n') + std::to_string(i);  // wraps in the window
            WriteFile(source + name, "x");
            WriteFile(target + name, "old");
        }
        bool showsEnd = false;
        forms.ClickCopy([&](const test::ModalView& modal) {
            if (auto* log = dynamic_cast<TFormLog*>(modal.form))
                showsEnd = test::ShowsItsEnd(*log->Memo1);
            return false;
        });
        EXPECT_TRUE(showsEnd) << "after a run over " << files << " files";
    }
}

// A target inside the source is no part of it: run after run it holds one copy
// of the source, not a copy of its own last copy.
TEST_F(CopyRun, ATargetInsideTheSourceIsNeverCopiedIntoItself)
{
    WriteFile(Join(source, "a.txt"), "a");
    const std::string inside = Join(source, "backup");
    test::MakeDirs(inside);
    forms.SetFields(source, inside);
    for (int run = 1; run <= 3; ++run) {
        forms.ClickCopy();
        EXPECT_EQ(forms.LogTexts().back(), "1 of 1 files copied.") << "run " << run;
        EXPECT_EQ(TreeListing(inside), std::vector<std::string>{"a.txt"}) << "run " << run;
    }
}

// A thousand files in nested folders, through the window's own handler: the
// target holds the same bytes, modes and times, and the log says so.
TEST_F(CopyRun, CopiesAThousandFilesExactly)
{
    int count = 0;
    for (int d = 0; d < 10; ++d)
        for (int e = 0; e < 5; ++e)
            for (int f = 0; f < 20; ++f, ++count) {
                const std::string path = Join(source, "d" + std::to_string(d) + "/e" + std::to_string(e) + "/f" +
                                                          std::to_string(f) + ".dat");
                WriteFile(path, std::string(static_cast<std::size_t>(count * 37 % 5000), char('a' + count % 26)),
                          count % 3 ? 0644 : 0600);
                test::SetTimes(path, 1000000000 + count, count);
            }
    test::MakeDirs(target);
    forms.SetFields(source, target);
    forms.ClickCopy();

    EXPECT_EQ(CompareTrees(source, target), "");
    EXPECT_EQ(forms.LogTexts(), Lines{"1000 of 1000 files copied."});
    EXPECT_EQ(test::WithoutStamp(ReadFile(forms.LogFile())), "1000 of 1000 files copied.\r\n");
}

}  // namespace
}  // namespace ferrix
