/*
 * Calls an event handler and hands any std::exception it throws to the application's error box, so
 * one failing handler does not end the program.
 */
#include "ui/Object.h"

#include <exception>

#include "ui/Application.h"

namespace ferrix {

void Raise(const TNotifyEvent& event, TObject* sender)
{
    if (!event)
        return;
    try {
        event(sender);
    } catch (const std::exception& error) {
        TApplication* application = TApplication::Instance();
        // With no application instance, the exception is rethrown to the caller.
        if (!application)
            throw;
        application->ShowException(error);
    }
}

}  // namespace ferrix
