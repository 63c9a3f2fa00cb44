// The layer's exceptions: what a platform call throws when it cannot do what it was
// asked. The message is meant for a person: it names the object and the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace ferrix {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index that lies outside the list or string it was meant for.
class IndexError : public Error {
public:
    explicit IndexError(long index) : Error("List index out of bounds (" + std::to_string(index) + ")") {}
};

}  // namespace ferrix
