#pragma once

#include <cstring>
#include <string>

#include "base/brisko_error.h"
#include "storage/file_store.h"

namespace brisko {

// A change of a settings file that could not be completed; the file is as it was. The
// message is the one the mail client's own platform gives; the step that failed and the
// system's reason go with it.
class IniWriteError : public BriskoError {
public:
    IniWriteError(const std::string& path, FileFailure failure)
        : BriskoError(Text(path, failure)), failure_(failure) {}
    const FileFailure& failure() const { return failure_; }

private:
    static Message Text(const std::string& path, FileFailure failure) {
        Message text("Unable to write to ");
        text.Path(path);
        using Step = FileFailure::Step;
        if (failure.step == Step::Changed || failure.step == Step::Overtaken)
            text.Text(": another program kept changing it while Brisko saved it");
        else if (failure.step == Step::KeepCopy)
            text.Text(": no copy of its content could be kept to undo the write with")
                .Text(failure.error ? std::string(" (") + std::strerror(failure.error) + ")" : "");
        else if (failure.error != 0)
            text.Text(": ").Text(std::strerror(failure.error));
        return text;
    }
    FileFailure failure_;
};

// A settings file that exists but could not be read, and so is not changed either.
class IniReadError : public BriskoError {
public:
    IniReadError(const std::string& path, int error)
        : BriskoError(Message("Unable to read ").Path(path).Text(": ").Text(std::strerror(error))),
          error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

// A settings file too large for the memory the system gives us: nothing was changed.
class IniMemoryError : public BriskoError {
public:
    explicit IniMemoryError(const std::string& path)
        : BriskoError(Message("Not enough memory to read ").Path(path)) {}
};

// A name or value that the settings file cannot hold so that it reads back as written.
class IniRefusal : public BriskoError {
public:
    using BriskoError::BriskoError;
};

}  // namespace brisko
