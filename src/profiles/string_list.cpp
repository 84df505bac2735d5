#include "profiles/string_list.h"

#include "base/brisko_error.h"
#include "base/name_compare.h"

namespace brisko {

namespace {

// Splits a line at its first "="; a line without one has no name and no value.
bool SplitLine(std::string_view line, std::string_view& name, std::string_view& value) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    name = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

}  // namespace

void StringList::CheckIndex(int i) const {
    if (i < 0 || i >= LineCount())
        throw ListError();
}

std::string StringList::NameAt(int i) const {
    CheckIndex(i);
    std::string_view name, value;
    if (!SplitLine(lines_[static_cast<std::size_t>(i)], name, value))
        return {};
    return std::string(name);
}

const std::string& StringList::LineAt(int i) const {
    CheckIndex(i);
    return lines_[static_cast<std::size_t>(i)];
}

int StringList::IndexOfName(std::string_view wanted) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name, value;
        if (SplitLine(lines_[i], name, value) && SameName(name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

std::string StringList::ValueOf(std::string_view name) const {
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string& line = lines_[static_cast<std::size_t>(i)];
    return line.substr(line.find('=') + 1);
}

void StringList::SetValueOf(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            DeleteLine(i);
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append("=").append(value);
    if (i >= 0)
        lines_[static_cast<std::size_t>(i)] = std::move(line);
    else
        lines_.push_back(std::move(line));
}

int StringList::AddLine(std::string text) {
    lines_.push_back(std::move(text));
    return LineCount() - 1;
}

void StringList::PutLine(int i, std::string text) {
    CheckIndex(i);
    lines_[static_cast<std::size_t>(i)] = std::move(text);
}

void StringList::DeleteLine(int i) {
    CheckIndex(i);
    lines_.erase(lines_.begin() + i);
}

}  // namespace brisko
