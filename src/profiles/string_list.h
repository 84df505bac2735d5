#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// An ordered, unsorted list of "name=value" text lines, indexed from 0. Name lookups
// ignore letter case (SameName) and take the first matching line. Used for the profile
// table and for every temporary list of name=value pairs.
class StringList {
public:
    int LineCount() const { return static_cast<int>(lines_.size()); }

    // The text of line i before its first "=" (empty when it holds none).
    std::string NameAt(int i) const;
    // The whole text of line i.
    const std::string& LineAt(int i) const;
    // The text after the first "=" of the first line whose name matches; empty when none.
    std::string ValueOf(std::string_view name) const;
    // Non-empty value: replace the first matching line with name=value (keeping its index)
    // or append it. Empty value: remove the first matching line, if any.
    void SetValueOf(std::string_view name, std::string_view value);
    // Appends a line and gives its index.
    int AddLine(std::string text);
    void PutLine(int i, std::string text);
    void DeleteLine(int i);
    void Clear() { lines_.clear(); }

    // The first line whose name matches, or -1.
    int IndexOfName(std::string_view name) const;

private:
    void CheckIndex(int i) const;
    std::vector<std::string> lines_;
};

}  // namespace brisko
