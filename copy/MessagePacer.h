// Keeps the window answering during a long copy run: its pending messages handled
// whenever a short time has passed since they last were.
#pragma once

#include <chrono>
#include <functional>

namespace ferrix {

class MessagePacer {
public:
    using Clock = std::chrono::steady_clock;

    MessagePacer();

    // Handles the pending messages if the interval has passed since they last were.
    // Costs a reading of the clock (no system call): the run may call it at every step.
    void Tick();
    // Handles the pending messages now.
    void HandleNow();
    // Tick as a hook for the listing and the file copy; valid while the pacer lives.
    std::function<void()> Hook();

    // The longest a run leaves messages unhandled while it works: 50 ms. A harness that
    // measures how the window answers may set another (a very long one leaves only the
    // run's fixed points) for the pacers made after it.
    static Clock::duration Interval();
    static void SetInterval(Clock::duration interval);

private:
    Clock::duration interval_;
    Clock::time_point last_;  // when messages were last handled
};

}  // namespace ferrix
