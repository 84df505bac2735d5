#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/name_index.h"

namespace brisko {

// An ordered, unsorted list of "name=value" text lines, indexed from 0. Name lookups
// ignore letter case (SameName) and take the first matching line. Used for the profile
// table and for every temporary list of name=value pairs.
//
// The lines are views into texts the list keeps and never changes: a list loaded from a
// file holds all its lines in one block, and copies share the texts. A long list keeps an
// index of the first line of each name, so that looking a name up does not scan it.
class StringList {
public:
    StringList() = default;
    StringList(const StringList& other);
    StringList& operator=(const StringList& other);
    StringList(StringList&&) noexcept = default;
    StringList& operator=(StringList&&) noexcept = default;
    ~StringList();

    // A list of lines that are views into texts that `owner` keeps, with `index` the first
    // line of each of their names (its views valid as long as the owner).
    StringList(std::shared_ptr<const void> owner, std::vector<std::string_view> lines,
               std::unique_ptr<NameIndex> index);

    int LineCount() const { return static_cast<int>(lines_.size()); }

    // The text of line i before its first "=" (empty when it holds none).
    std::string NameAt(int i) const;
    // NameAt of every line, top to bottom.
    std::vector<std::string> Names() const;
    // The same as views of the list's own text, good until a line changes.
    std::vector<std::string_view> NameViews() const;
    // The whole text of line i; valid as long as the list or a copy of it.
    std::string_view LineAt(int i) const;
    // The text after the first "=" of the first line whose name matches; empty when none.
    std::string ValueOf(std::string_view name) const;
    // Non-empty value: replace the first matching line with name=value (keeping its index)
    // or append it. Empty value: remove the first matching line, if any.
    void SetValueOf(std::string_view name, std::string_view value);
    // Appends a line and gives its index.
    int AddLine(std::string text);
    void PutLine(int i, std::string text);
    void DeleteLine(int i);
    void Clear();

    // The first line whose name matches, or -1.
    int IndexOfName(std::string_view name) const;
    // Whether no two lines have the same name: then line i's value is its own.
    bool NamesAreDistinct() const;

private:
    void CheckIndex(int i) const;
    std::string_view Keep(std::string text);
    // The index of first lines, made when a long list is first looked up in.
    const NameIndex* Index() const;

    std::shared_ptr<const void> owner_;
    std::shared_ptr<std::deque<std::string>> texts_;
    std::vector<std::string_view> lines_;
    mutable std::unique_ptr<NameIndex> index_;
    mutable bool distinct_ = true;  // while index_ is there: no name came twice
};

}  // namespace brisko
