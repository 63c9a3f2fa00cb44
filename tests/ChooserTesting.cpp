/*
 * Scripts the directory chooser in tests. ActInChooser turns a list of steps into a predicate that
 * a ModalDismisser polls while modal windows are open; once the chooser is set up, each poll posts
 * the next step to it. A ScriptState, shared by the predicate and each posted call, makes the
 * steps run one at a time and records whether any other box appeared. ShowChooser runs a chooser
 * modally under such a script and collects the message boxes that were seen.
 */
#include "ChooserTesting.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "system/Errors.h"

namespace ferrix::test {

namespace {

using Clock = std::chrono::steady_clock;

// busy stays true from posting a step until it has run, so no poll posts a second step meanwhile;
// next is the index of the step to post.
struct ScriptState {
    std::vector<ChooserStep> steps;
    std::size_t next = 0;
    bool busy = false;
    bool boxSeen = false;
    std::optional<Clock::time_point> lastStep;
};

// The chooser counts as set up once its first paint is done and either a box has shown (a failed
// set-up leaves SelectedDir empty) or a directory is selected.
bool SetUpDone(const TFormDirChoose& chooser, const ScriptState& state)
{
    return !chooser.FirstPaint && (state.boxSeen || !chooser.SelectedDir.empty());
}

}  // namespace

std::function<bool(const ModalView&)> ActInChooser(std::vector<ChooserStep> steps)
{
    auto state = std::make_shared<ScriptState>();
    state->steps = std::move(steps);
    return [state](const ModalView& modal) {
        auto* chooser = dynamic_cast<TFormDirChoose*>(modal.form);
        if (!chooser) {
            state->boxSeen = true;
            return false;
        }
        if (state->busy || !SetUpDone(*chooser, *state))
            return true;
        // When every step has run, a chooser still open ten seconds after the last one fails the
        // test and is closed as a user would close it.
        if (state->next == state->steps.size()) {
            if (state->lastStep && Clock::now() - *state->lastStep > std::chrono::seconds(10)) {
                ADD_FAILURE() << "the chooser stayed open after its last step";
                CloseByUser(*chooser);
            }
            return true;
        }
        // Run outside the dismisser's poll, so that a box the step opens is dismissed too.
        state->busy = true;
        // The step is copied into the call and next advances now, so each step is posted exactly
        // once, however many polls follow.
        chooser->Post([state, chooser, step = state->steps[state->next++]] {
            step(*chooser);
            state->busy = false;
            state->lastStep = Clock::now();
        });
        return true;
    };
}

ChooserStep End(Ending ending)
{
    return [ending](TFormDirChoose& chooser) {
        switch (ending) {
        case Ending::ClickOk: Click(*chooser.cmdOk); break;
        case Ending::PressEnter: PressKey(Key::Return); break;
        case Ending::ClickCancel: Click(*chooser.cmdCancel); break;
        case Ending::PressEscape: PressKey(Key::Escape); break;
        case Ending::CloseBox: CloseByUser(chooser); break;
        }
    };
}

void OpenEntry(TDirectoryListBox& list, const std::string& path, OpenBy how)
{
    int row = 0;
    while (row < list.EntryCount() && list.EntryAt(row).path != path)
        ++row;
    // A path the list does not show fails the test, but the script goes on.
    if (row == list.EntryCount()) {
        ADD_FAILURE() << "no entry for " << path << " in the list at " << list.Directory();
        return;
    }
    if (how == OpenBy::DoubleClick) {
        DoubleClickEntry(list, row);
    } else {
        SelectEntry(list, row);
        PressKey(Key::Return, &list);
    }
}

std::vector<std::string> EntryPaths(const TDirectoryListBox& list)
{
    std::vector<std::string> paths;
    for (int row = 0; row < list.EntryCount(); ++row)
        paths.push_back(list.EntryAt(row).path);
    return paths;
}

Showing ShowChooser(TFormDirChoose& chooser, std::vector<ChooserStep> steps)
{
    ModalDismisser dismisser(ActInChooser(std::move(steps)));
    Showing showing;
    showing.result = chooser.ShowModal();
    showing.selected = chooser.SelectedDir;
    for (const ModalSeen& seen : dismisser.seen)
        if (seen.className == "MessageBox")
            showing.boxes.push_back(seen);
    return showing;
}

Showing ShowChooser(const std::string& initialDir, std::vector<ChooserStep> steps)
{
    TFormDirChoose chooser(nullptr, initialDir);
    return ShowChooser(chooser, std::move(steps));
}

std::string ErrorMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    // Exceptions other than Error propagate to the caller.
    return "(no error)";
}

}  // namespace ferrix::test
