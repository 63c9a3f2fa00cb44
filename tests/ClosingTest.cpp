// Closing the main window ends the program. This test runs in a process of its
// own: after it the application object is ending, and no later modal loop runs.
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "ui/Application.h"

namespace ferrix {
namespace {

using test::FormsFixture;
using test::TempDir;

TEST(Closing, ARunGoesOnToItsEndAndTheLogWindowClosesAtOnce)
{
    TempDir tmp;
    FormsFixture forms;
    for (int i = 0; i < 25; ++i)
        test::WriteFile(tmp / ("source/f" + std::to_string(i)), "x");
    test::MakeDirs(tmp / "target");
    forms.SetFields(tmp / "source", tmp / "target");

    TFormMain& main = forms.Main();
    bool closed = false;
    std::vector<test::ModalSeen> seen;
    {
        const test::Poller closer(0, [&] {
            if (!closed && main.Label3->Caption() == "Progress: 1 / 25") {
                closed = true;
                test::CloseByUser(main);
            }
        });
        seen = forms.ClickCopy();
    }

    EXPECT_TRUE(closed);
    EXPECT_FALSE(main.Visible());
    EXPECT_TRUE(TApplication::Instance()->Terminated());
    EXPECT_TRUE(seen.empty()) << "the log window must not wait for the user";
    EXPECT_EQ(forms.LogTexts(), test::Lines{"25 of 25 files copied."});
    EXPECT_EQ(test::TreeListing(tmp / "target").size(), 25u);
}

}  // namespace
}  // namespace ferrix
