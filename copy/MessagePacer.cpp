#include "copy/MessagePacer.h"

#include "ui/Application.h"

namespace ferrix {

namespace {
MessagePacer::Clock::duration interval = std::chrono::milliseconds(50);
}

MessagePacer::MessagePacer() : interval_(interval), last_(Clock::now()) {}

void MessagePacer::Tick()
{
    if (Clock::now() - last_ >= interval_)
        HandleNow();
}

void MessagePacer::HandleNow()
{
    TApplication::Instance()->ProcessMessages();
    last_ = Clock::now();  // from the end: what a handler took is no time of the run's
}

std::function<void()> MessagePacer::Hook()
{
    return [this] { Tick(); };
}

MessagePacer::Clock::duration MessagePacer::Interval() { return interval; }

void MessagePacer::SetInterval(Clock::duration value) { interval = value; }

}  // namespace ferrix
