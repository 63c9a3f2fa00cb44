// Listens on an X display for the launch-feedback messages that programs send to the
// root window (the freedesktop startup-notification protocol), prints each one, and
// ends with status 0 once the message "remove:" for the launch ID given arrives: the
// program has told the desktop that its window is up, so the launch spinner stops.
//
//   startup_listener LAUNCH-ID SECONDS
//
// Prints "listening" once it is listening, so that a script can start the program
// only then. Ends with status 1 when the time runs out, 2 on a usage or display error.
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/select.h>

namespace {

// The value of `key` in a message such as `remove: ID="a\ b"`, with quotes and
// backslash escapes undone; empty when the message has no such key.
std::string MessageValue(const std::string& message, const std::string& key)
{
    std::size_t at = message.find(':');
    while (at != std::string::npos && at < message.size()) {
        at = message.find_first_not_of(' ', at + 1);
        if (at == std::string::npos)
            return {};
        const std::size_t equals = message.find('=', at);
        if (equals == std::string::npos)
            return {};
        const std::string name = message.substr(at, equals - at);
        std::string value;
        bool quoted = false;
        std::size_t i = equals + 1;
        for (; i < message.size() && (quoted || message[i] != ' '); ++i) {
            if (message[i] == '"')
                quoted = !quoted;
            else if (message[i] == '\\' && i + 1 < message.size())
                value += message[++i];
            else
                value += message[i];
        }
        if (name == key)
            return value;
        at = i;
    }
    return {};
}

// Waits up to `deadline` for the display's connection to have an event to read.
bool WaitForEvent(Display* display, std::chrono::steady_clock::time_point deadline)
{
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval timeout{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &timeout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_listener LAUNCH-ID SECONDS\n");
        return 2;
    }
    const std::string launchId = argv[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_listener: cannot open the display\n");
        return 2;
    }
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    std::printf("listening\n");
    std::fflush(stdout);

    std::map<Window, std::string> partial;  // a message arrives in pieces of 20 bytes per sender
    while (WaitForEvent(display, deadline)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.format != 8 ||
            (event.xclient.message_type != begin && event.xclient.message_type != more))
            continue;
        std::string& text = partial[event.xclient.window];
        if (event.xclient.message_type == begin)
            text.clear();
        const char* bytes = event.xclient.data.b;
        const std::size_t length = strnlen(bytes, 20);
        text.append(bytes, length);
        if (length == 20)
            continue;  // more to come
        std::printf("startup message: %s\n", text.c_str());
        std::fflush(stdout);
        const bool done = text.rfind("remove:", 0) == 0 && MessageValue(text, "ID") == launchId;
        text.clear();
        if (done) {
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "startup_listener: no \"remove\" message for %s in time\n", launchId.c_str());
    XCloseDisplay(display);
    return 1;
}
