// The desktop's event sounds, played by libcanberra through the user's sound server.
// The library is loaded when the first sound is asked for, so that the program runs
// without it: the display's bell stands in then.
#pragma once

#include <cstdint>

namespace ferrix {

struct CanberraContext;  // libcanberra's ca_context

// The calls of libcanberra that the program makes, as the library declares them
// (results: 0 for success, a negative error code otherwise).
struct CanberraCalls {
    int (*contextCreate)(CanberraContext** context);
    int (*contextChangeProps)(CanberraContext* context, ...);  // key, value, ..., nullptr
    int (*contextPlay)(CanberraContext* context, std::uint32_t id, ...);  // key, value, ..., nullptr
    int (*contextDestroy)(CanberraContext* context);
};

// libcanberra's calls from the installed library, or nullptr when it is not there.
const CanberraCalls* LoadCanberra();

// One connection to the sound server, opened with the first sound and kept while the
// object lives, since a sound goes on playing after the call that started it returns.
class EventSound {
public:
    // `calls` may be nullptr: no sound is ever played then.
    explicit EventSound(const CanberraCalls* calls) : calls_(calls) {}
    ~EventSound();
    EventSound(const EventSound&) = delete;
    EventSound& operator=(const EventSound&) = delete;

    // Plays the sound theme's event `eventId` (such as "complete"), named for people by
    // `description`. True when the sound server took it; false without a sound server,
    // without the library, or without a sound for that event in the theme.
    bool Play(const char* eventId, const char* description);

private:
    bool Open();

    const CanberraCalls* calls_;
    CanberraContext* context_ = nullptr;
};

// The sound at the end of a copy run: the sound theme's "complete" event where it
// plays, else `bell` (the display's bell).
void PlayCompleteSound(EventSound& sound, void (*bell)());

}  // namespace ferrix
