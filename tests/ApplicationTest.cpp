#include <gtest/gtest.h>
#include <stdexcept>

#include "FormTesting.h"

namespace ferrix {
namespace {

// An event handler, or a call the form posted, fails the way a platform call can:
// the error box shows it, and events are still dispatched afterwards.
TEST(Application, AFailureInAHandlerIsShownInTheErrorBoxAndTheProgramGoesOn)
{
    test::FormsFixture forms;  // sets the application title
    test::ModalDismisser dismisser;
    int handled = 0;
    const auto fail = [&] {
        ++handled;
        throw std::runtime_error("Cannot open /nowhere: No such file or directory");
    };
    TTimer& timer = *forms.Main().Timer1;
    timer.OnTimer = [&](TObject*) {
        timer.SetEnabled(false);
        fail();
    };
    timer.SetInterval(1);
    forms.Main().Post(fail);
    ASSERT_TRUE(test::PumpUntil([&] { return dismisser.seen.size() == 2; }));
    for (const test::ModalSeen& seen : dismisser.seen) {
        EXPECT_EQ(seen.title, "Ferrix 1.0");
        EXPECT_EQ(seen.text, "Cannot open /nowhere: No such file or directory");
        EXPECT_EQ(seen.icon, test::BoxIcon::Error);
    }
    forms.Main().Post(fail);
    EXPECT_TRUE(test::PumpUntil([&] { return handled == 3; }));
}

}  // namespace
}  // namespace ferrix
