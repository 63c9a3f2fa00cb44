// The end-of-run sound: the sound theme's event through libcanberra where the sound
// server takes it, the display's bell otherwise.
#include <cstdarg>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "ui/qt/EventSound.h"

namespace ferrix {
namespace {

using Props = std::map<std::string, std::string>;

// A sound server as libcanberra would report it, with the results each call gives.
struct FakeServer {
    // Results handed back by the fake create and play calls; 0 is success.
    int createResult = 0;
    int playResult = 0;
    int contexts = 0;  // created and not yet destroyed
    int creates = 0;
    std::vector<Props> plays;
};
// The fake calls are free functions with no place for user data, so they reach the fixture's
// FakeServer through this pointer, set in SetUp and cleared in TearDown.
FakeServer* server = nullptr;

// Reads alternating key and value strings until a null key, the way the play call's variadic list
// ends.
Props ReadProps(va_list args)
{
    Props props;
    while (const char* key = va_arg(args, const char*))
        props[key] = va_arg(args, const char*);
    return props;
}

// Every attempt counts in `creates`; only a successful one counts in `contexts`. The handle
// returned is the server itself, so FakePlay can check it came from here.
int FakeCreate(CanberraContext** context)
{
    ++server->creates;
    if (server->createResult != 0)
        return server->createResult;
    ++server->contexts;
    *context = reinterpret_cast<CanberraContext*>(server);
    return 0;
}

int FakeChangeProps(CanberraContext*, ...) { return 0; }

// Records the properties of each play and returns the result the case asks for.
int FakePlay(CanberraContext* context, std::uint32_t id, ...)
{
    EXPECT_EQ(context, reinterpret_cast<CanberraContext*>(server));
    va_list args;
    va_start(args, id);
    server->plays.push_back(ReadProps(args));
    va_end(args);
    return server->playResult;
}

int FakeDestroy(CanberraContext*)
{
    --server->contexts;
    return 0;
}

constexpr CanberraCalls kFakeCalls = {FakeCreate, FakeChangeProps, FakePlay, FakeDestroy};

int bells = 0;
void Bell() { ++bells; }

class EventSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        server = &fake;
        bells = 0;
    }
    void TearDown() override { server = nullptr; }
    FakeServer fake;
};

TEST_F(EventSoundTest, TheBellRingsOnlyWhereTheServerDoesNotPlayTheEvent)
{
    constexpr int kNotSupported = -1, kNoDriver = -5, kNotFound = -9, kDisconnected = -18;
    struct Case {
        const char* situation;
        int createResult;
        int playResult;
        bool played;
    } const cases[] = {
        {"a sound server plays the theme's sound", 0, 0, true},
        {"no sound driver can reach a server", 0, kNoDriver, false},
        {"the sound theme has no sound for the event", 0, kNotFound, false},
        {"the sound server went away", 0, kDisconnected, false},
        {"no context can be made", kNotSupported, 0, false},
    };
    // Each case starts from a fresh fake; the EventSound lives in an inner scope so it is
    // destroyed before `contexts` is checked.
    for (const Case& c : cases) {
        fake = FakeServer{};
        fake.createResult = c.createResult;
        fake.playResult = c.playResult;
        bells = 0;
        {
            EventSound sound(&kFakeCalls);
            PlayCompleteSound(sound, Bell);
        }
        EXPECT_EQ(bells, c.played ? 0 : 1) << c.situation;
        // Play is attempted only when a context was made, and then exactly once, with the
        // "complete" event and a description.
        if (c.createResult == 0) {
            ASSERT_EQ(fake.plays.size(), 1u) << c.situation;
            EXPECT_EQ(fake.plays[0]["event.id"], "complete") << c.situation;
            EXPECT_FALSE(fake.plays[0]["event.description"].empty()) << c.situation;
        }
        EXPECT_EQ(fake.contexts, 0) << c.situation << ": every context made is destroyed";
    }
}

TEST_F(EventSoundTest, WithoutTheLibraryTheBellRings)
{
    EventSound sound(nullptr);
    PlayCompleteSound(sound, Bell);
    EXPECT_EQ(bells, 1);
}

// The first create fails and rings the bell; the second run tries again and plays, and the third
// reuses that context: 2 creates, 2 plays, 1 bell.
TEST_F(EventSoundTest, OneContextServesEveryRunAndAFailedOneIsTriedAgain)
{
    EventSound sound(&kFakeCalls);
    fake.createResult = -1;
    PlayCompleteSound(sound, Bell);
    fake.createResult = 0;  // the sound server has started since
    PlayCompleteSound(sound, Bell);
    PlayCompleteSound(sound, Bell);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(fake.creates, 2);
    EXPECT_EQ(fake.contexts, 1) << "kept open while sounds may still play";
    EXPECT_EQ(fake.plays.size(), 2u);
}

// The installed library's own verdict decides: the event counts as played exactly when
// libcanberra reports success for it (here, in CI, there is no sound server).
TEST_F(EventSoundTest, TheRealLibrarysResultDecides)
{
    // Returns null when the library cannot be loaded, and the test is skipped.
    const CanberraCalls* calls = LoadCanberra();
    if (!calls)
        GTEST_SKIP() << "libcanberra.so.0 is not installed";
    CanberraContext* context = nullptr;
    ASSERT_EQ(calls->contextCreate(&context), 0);
    // The property list ends with a null pointer of the type the variadic call reads.
    const int result = calls->contextPlay(context, 0, "event.id", "complete", static_cast<const char*>(nullptr));
    calls->contextDestroy(context);
    EventSound sound(calls);
    PlayCompleteSound(sound, Bell);
    // The bell is expected exactly when the real library's own play call failed.
    EXPECT_EQ(bells, result == 0 ? 0 : 1) << "libcanberra's result: " << result;
}

}  // namespace
}  // namespace ferrix
