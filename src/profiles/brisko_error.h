#pragma once

#include <stdexcept>
#include <string>

namespace brisko {

// Every failure that a user action can run into derives from this. The window shows
// what() in its error box and carries on; nothing below the window catches these.
class BriskoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index outside a string list.
class ListError : public BriskoError {
public:
    ListError() : BriskoError("List index out of bounds") {}
};

}  // namespace brisko
