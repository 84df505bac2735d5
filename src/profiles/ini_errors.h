#pragma once

#include <string>

#include "profiles/brisko_error.h"

namespace brisko {

// A change of a settings file that could not be completed; the file is as it was.
class IniWriteError : public BriskoError {
public:
    explicit IniWriteError(const std::string& path) : BriskoError("Unable to write to " + path) {}
};

// A name or value that the settings file cannot hold so that it reads back as written.
class IniRefusal : public BriskoError {
public:
    using BriskoError::BriskoError;
};

}  // namespace brisko
