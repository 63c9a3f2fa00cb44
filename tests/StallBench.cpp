// How long the main window goes unanswered during a copy run, on the system it is
// built for: every turn of the event loop from the click to the log window is
// timestamped, and the longest gap between two turns is the longest time a click or a
// repaint would have waited. Not a test: it prints its figures.
//   stall_bench NAME SOURCE TARGET [--skip] [--unpaced]
// --skip checks "Skip existing files"; --unpaced leaves messages only to the run's
// counted points (before the listing, every tenth file), as before messages by time.
// The trees are made beforehand (tests/make-stall-trees), outside the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "FormTesting.h"
#include "copy/MessagePacer.h"
#include "ui/Application.h"

namespace {

using namespace ferrix;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The phase of a run that the status bar names at a turn of the event loop.
enum Phase { Listing, Copying, Finishing, kPhases };
const char* const kPhaseNames[kPhases] = {"listing", "copying", "finishing"};

// The longest gap between two turns, counted for the phase the later turn shows: what
// the run was last doing (a gap across the end of the listing counts as copying).
struct Gaps {
    Clock::duration longest[kPhases]{};
    Clock::duration spent[kPhases]{};  // the phase's time: its gaps added up
    long turns[kPhases]{};
    Clock::time_point last;
    Phase phase = Listing;
    bool ended = false;
    Clock::time_point end;

    void Turn(const std::string& status, bool logShown)
    {
        if (ended)
            return;
        const Clock::time_point now = Clock::now();
        if (logShown) {  // the run is over: the log window's own loop turns now
            ended = true;
            end = now;
            phase = Finishing;  // the label and status emptied, the summary logged, the flush
        } else if (status == "Reading source files ...") {
            phase = Listing;
        } else if (status == "Please wait ...") {
            phase = Copying;
        }
        longest[phase] = std::max(longest[phase], now - last);
        spent[phase] += now - last;
        ++turns[phase];
        last = now;
    }
};

int Run(const std::string& name, const std::string& source, const std::string& target, bool skip)
{
    test::FormsFixture forms;
    TFormMain& main = forms.Main();
    main.Timer1->SetEnabled(false);  // its notice would hide the run's status
    main.CheckBox1->SetChecked(skip);
    forms.SetFields(source, target);

    Gaps gaps;
    {
        const test::Poller turns(0, [&] {
            const std::optional<test::ModalView> modal = test::ActiveModal();
            gaps.Turn(main.StatusBar1->SimpleText(), modal && modal->form == &forms.Log());
        });
        gaps.last = Clock::now();
        const Clock::time_point start = gaps.last;
        forms.ClickCopy();
        if (!gaps.ended)
            gaps.end = Clock::now();
        const Clock::duration longest = *std::max_element(std::begin(gaps.longest), std::end(gaps.longest));
        long total = 0;
        for (long t : gaps.turns)
            total += t;
        std::printf("%-10s %-10s longest gap %9.1f ms  turns %9ld  run %8.2f s  (%s)\n", name.c_str(), "whole",
                    Ms(longest), total, std::chrono::duration<double>(gaps.end - start).count(),
                    forms.LogTexts().empty() ? "no log" : forms.LogTexts().back().c_str());
        for (int p = 0; p < kPhases; ++p)
            std::printf("%-10s %-10s longest gap %9.1f ms  turns %9ld  time %8.2f s\n", name.c_str(),
                        kPhaseNames[p], Ms(gaps.longest[p]), gaps.turns[p],
                        std::chrono::duration<double>(gaps.spent[p]).count());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ferrix::test::SetEnvironment("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/false);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: stall_bench NAME SOURCE TARGET [--skip] [--unpaced]\n");
        return 2;
    }
    bool skip = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip") == 0) {
            skip = true;
        } else if (std::strcmp(argv[i], "--unpaced") == 0) {
            ferrix::MessagePacer::SetInterval(std::chrono::hours(24 * 365));
        } else {
            std::fprintf(stderr, "stall_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return Run(argv[1], argv[2], argv[3], skip);
}
