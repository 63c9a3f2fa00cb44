/*
 * Turns an errno value into the C library's strerror text.
 */
#include "system/ErrorText.h"

#include <cstring>

namespace ferrix {

std::string ErrorText(int error)
{
    return std::strerror(error);
}

}  // namespace ferrix
