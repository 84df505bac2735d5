#pragma once

#include "base/brisko_error.h"

namespace brisko {

// A client that could not be started: "Cannot start <executable>: <why>".
// `notFound` when what was to run is not there at all (rather than there but not runnable).
class LaunchError : public BriskoError {
public:
    LaunchError(std::string_view executable, const Message& why, bool notFound = false)
        : BriskoError(Message("Cannot start ").Path(executable).Text(": ").Append(why)),
          notFound(notFound) {}
    bool notFound;
};

}  // namespace brisko
