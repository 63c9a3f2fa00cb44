// An X server of the benchmark's own (Xvfb), for the runs under a real X server.
#pragma once

#include <string>
#include <sys/types.h>

namespace ferrix::bench {

class VirtualDisplay {
public:
    // Starts Xvfb on the first free display from :first to :last. Throws when none starts.
    VirtualDisplay(int first, int last);
    // Stops it.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The display's name, such as ":130".
    const std::string& Name() const { return name_; }

private:
    bool TryStart(int display);

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace ferrix::bench
