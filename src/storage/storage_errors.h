#pragma once

#include <string>

#include "base/brisko_error.h"
#include "storage/file_store.h"

namespace brisko {

// A write in place that a killed Brisko left unfinished and that could not be undone: the
// file may hold part of the new bytes. The step that failed and the system's reason go
// with it; the layer that knows what the file is for words it for the user.
class UnfinishedWriteError : public BriskoError {
public:
    UnfinishedWriteError(const std::string& path, FileFailure failure)
        : BriskoError(Message("Unable to undo an unfinished write of ").Path(path)),
          path_(path),
          failure_(failure) {}
    const std::string& path() const { return path_; }
    const FileFailure& failure() const { return failure_; }

private:
    std::string path_;
    FileFailure failure_;
};

}  // namespace brisko
