#pragma once

#include "base/brisko_error.h"

namespace brisko {

// A client that could not be started: "Cannot start <executable>: <why>".
class LaunchError : public BriskoError {
public:
    LaunchError(std::string_view executable, const Message& why)
        : BriskoError(Message("Cannot start ").Path(executable).Text(": ").Append(why)) {}
};

}  // namespace brisko
