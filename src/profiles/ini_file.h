#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/ini_document.h"
#include "profiles/string_list.h"
#include "storage/file_store.h"

namespace brisko {

// For each key name of the section in order: target.SetValueOf(name, its value).
void ListPairs(const IniDocument& doc, std::string_view section, StringList& target);

// Reads and changes one settings file. Holds nothing but the path and how long to wait for
// another program to finish writing the file (kWriterWaitMs): every operation reads the
// file afresh, and every change is in the file when the call returns. A change that
// cannot be made raises IniWriteError ("Unable to write to <path>"), IniReadError for
// a file that is there but cannot be read, or IniMemoryError for one too large for the
// memory we get, and leaves the file as it was.
class IniFile {
public:
    explicit IniFile(std::string path, int writerWaitMs = kWriterWaitMs)
        : path_(std::move(path)), writerWaitMs_(writerWaitMs) {}

    const std::string& Path() const { return path_; }

    // The key's value, or `fallback` when the file, the section or the key is absent, or
    // the file cannot be read.
    std::string GetValue(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    // Creates the key or replaces its value where it stands. An empty value is written as
    // an empty value; it does not remove the key.
    void PutValue(std::string_view section, std::string_view key, std::string_view value);
    // Empties `target`, then appends the section's key names in file order.
    void ListKeys(std::string_view section, StringList& target) const;
    // For each key name of the section in order: target.SetValueOf(name, its value).
    void ListPairs(std::string_view section, StringList& target) const;
    // Removes the section with all its keys.
    void DropSection(std::string_view section);

    // Several changes in one go: one read, the edits, one write (none when nothing changed).
    // Should another program change the file meanwhile, the edits are made again on what it
    // holds then, a few times, before the change is given up.
    void Change(const std::function<void(IniDocument&)>& edit);
    // The same on a document read of this file before, as an operation that read it anyway
    // has it: it is used as it is while the file still holds those bytes.
    void Change(IniDocument read, const std::function<void(IniDocument&)>& edit);

    // The file as it is now (an absent or unreadable one as an empty one), for reads that
    // want several things of one state of the file.
    IniDocument ReadDocument() const;

private:
    // The file as it is now, for a change: one that is there but cannot be read, or is no
    // file, raises the error that the change ends in.
    IniDocument ReadForChange() const;
    void ChangeOnce(IniDocument doc, const std::function<void(IniDocument&)>& edit);

    std::string path_;
    int writerWaitMs_;
};

}  // namespace brisko
