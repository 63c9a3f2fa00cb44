/*
 * Plays desktop event sounds through libcanberra, which is loaded at run time with dlopen; when
 * the library is missing, LoadCanberra returns null. LoadCanberra resolves the four entry points
 * once and hands them out only when all were found. EventSound creates its context on the first
 * Play, tags it with the application's names, and destroys it when it is destroyed.
 * PlayCompleteSound falls back to the given bell function whenever no sound could be played.
 */
#include "ui/qt/EventSound.h"

#include <QGuiApplication>
#include <dlfcn.h>

namespace ferrix {

namespace {

// Loads libcanberra once; its calls stay valid until the program ends (the library is
// never unloaded).
CanberraCalls LoadCanberraCalls()
{
    void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    CanberraCalls calls;
    calls.contextCreate = reinterpret_cast<decltype(calls.contextCreate)>(dlsym(library, "ca_context_create"));
    calls.contextChangeProps =
        reinterpret_cast<decltype(calls.contextChangeProps)>(dlsym(library, "ca_context_change_props"));
    calls.contextPlay = reinterpret_cast<decltype(calls.contextPlay)>(dlsym(library, "ca_context_play"));
    calls.contextDestroy = reinterpret_cast<decltype(calls.contextDestroy)>(dlsym(library, "ca_context_destroy"));
    return calls;
}

}  // namespace

const CanberraCalls* LoadCanberra()
{
    static const CanberraCalls calls = LoadCanberraCalls();
    // A library that lacks any of the four symbols counts as absent, so no caller reaches a null
    // function pointer.
    const bool complete = calls.contextCreate && calls.contextChangeProps && calls.contextPlay && calls.contextDestroy;
    return complete ? &calls : nullptr;
}

EventSound::~EventSound()
{
    if (context_)
        calls_->contextDestroy(context_);
}

bool EventSound::Open()
{
    if (context_)
        return true;
    if (!calls_ || calls_->contextCreate(&context_) != 0) {
        // Cleared so a failed create leaves nothing for the destructor to destroy, and the next
        // Open tries again.
        context_ = nullptr;
        return false;
    }
    // Who plays the sound, for the sound server's volume controls.
    const QByteArray name = QGuiApplication::applicationName().toUtf8();
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    (void)calls_->contextChangeProps(context_, "application.name", name.constData(), "application.id",
                                     id.constData(), "application.icon_name", id.constData(),
                                     static_cast<const char*>(nullptr));  // the names are only a courtesy
    return true;
}

bool EventSound::Play(const char* eventId, const char* description)
{
    // The property list ends with a null pointer that marks the end of the variadic arguments; a
    // failed Open or a nonzero result gives false.
    return Open() && calls_->contextPlay(context_, 0, "event.id", eventId, "event.description", description,
                                         static_cast<const char*>(nullptr)) == 0;
}

void PlayCompleteSound(EventSound& sound, void (*bell)())
{
    if (!sound.Play("complete", "Copy finished"))
        bell();
}

}  // namespace ferrix
