// The root of the user-interface objects, and their events.
#pragma once

#include <functional>

namespace ferrix {

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler: takes the object that raised the event, returns nothing.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Calls `event` (when set) for `sender`. An exception that escapes the handler is
// shown in the application's error box, and the program carries on.
void Raise(const TNotifyEvent& event, TObject* sender);

}  // namespace ferrix
