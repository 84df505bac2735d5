#include "profiles/string_list.h"

#include "base/brisko_error.h"
#include "base/name_compare.h"

namespace brisko {

namespace {

// Lists shorter than this are scanned: an index would cost more than it saves.
constexpr std::size_t kIndexedFrom = 16;

// Splits a line at its first "="; a line without one has no name and no value.
bool SplitLine(std::string_view line, std::string_view& name, std::string_view& value) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    name = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

// The name of a line; a line without "=" has none that a lookup could find.
bool NameOf(std::string_view line, std::string_view& name) {
    std::string_view value;
    return SplitLine(line, name, value);
}

// The name of a line that the index holds: one with a name.
std::string_view IndexedName(const std::vector<std::string_view>& lines, std::size_t i) {
    std::string_view name;
    NameOf(lines[i], name);
    return name;
}

}  // namespace

StringList::StringList(const StringList& other)
    : owner_(other.owner_), texts_(other.texts_), lines_(other.lines_) {}

StringList& StringList::operator=(const StringList& other) {
    if (this != &other) {
        owner_ = other.owner_;
        texts_ = other.texts_;
        lines_ = other.lines_;
        index_.reset();
        distinct_ = true;
    }
    return *this;
}

StringList::~StringList() = default;

StringList::StringList(std::shared_ptr<const void> owner, std::vector<std::string_view> lines,
                       std::unique_ptr<NameIndex> index)
    : owner_(std::move(owner)), lines_(std::move(lines)), index_(std::move(index)) {}

std::string_view StringList::Keep(std::string text) {
    // Texts are only ever added: the views of this list and of its copies stay valid.
    if (!texts_)
        texts_ = std::make_shared<std::deque<std::string>>();
    return texts_->emplace_back(std::move(text));
}

void StringList::CheckIndex(int i) const {
    if (i < 0 || i >= LineCount())
        throw ListError();
}

std::vector<std::string> StringList::Names() const {
    const std::vector<std::string_view> views = NameViews();
    return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> StringList::NameViews() const {
    std::vector<std::string_view> names(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) NameOf(lines_[i], names[i]);
    return names;
}

std::string StringList::NameAt(int i) const {
    CheckIndex(i);
    std::string_view name;
    if (!NameOf(lines_[static_cast<std::size_t>(i)], name))
        return {};
    return std::string(name);
}

std::string_view StringList::LineAt(int i) const {
    CheckIndex(i);
    return lines_[static_cast<std::size_t>(i)];
}

const NameIndex* StringList::Index() const {
    if (!index_ && lines_.size() >= kIndexedFrom) {
        index_ = std::make_unique<NameIndex>(lines_.size());
        distinct_ = true;
        const auto nameAt = [this](std::size_t i) { return IndexedName(lines_, i); };
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::string_view name;
            if (NameOf(lines_[i], name) && index_->Insert(name, i, nameAt) != i)
                distinct_ = false;
        }
    }
    return index_.get();
}

int StringList::IndexOfName(std::string_view wanted) const {
    if (const NameIndex* index = Index())
        return static_cast<int>(
            index->Find(wanted, [this](std::size_t i) { return IndexedName(lines_, i); }));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (NameOf(lines_[i], name) && SameName(name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

bool StringList::NamesAreDistinct() const {
    if (Index())
        return distinct_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (NameOf(lines_[i], name) && IndexOfName(name) != static_cast<int>(i))
            return false;
    }
    return true;
}

std::string StringList::ValueOf(std::string_view name) const {
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string_view line = lines_[static_cast<std::size_t>(i)];
    return std::string(line.substr(line.find('=') + 1));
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
        PutLine(i, std::move(line));
    else
        AddLine(std::move(line));
}

int StringList::AddLine(std::string text) {
    const std::string_view line = Keep(std::move(text));
    lines_.push_back(line);
    const std::size_t i = lines_.size() - 1;
    std::string_view name;
    if (index_ && NameOf(line, name) &&
        index_->Insert(name, i, [this](std::size_t at) { return IndexedName(lines_, at); }) != i)
        distinct_ = false;
    return LineCount() - 1;
}

void StringList::PutLine(int i, std::string text) {
    CheckIndex(i);
    std::string_view& line = lines_[static_cast<std::size_t>(i)];
    std::string_view oldName, newName;
    const bool hadName = NameOf(line, oldName);
    line = Keep(std::move(text));
    // The same name in other letters keeps its place in the index, whose view of the old
    // text stays valid; another name changes which line is first of two names.
    if (index_ && (!hadName || !NameOf(line, newName) || !SameName(oldName, newName)))
        index_.reset();
}

void StringList::DeleteLine(int i) {
    CheckIndex(i);
    lines_.erase(lines_.begin() + i);
    index_.reset();  // the lines after it have moved up
}

void StringList::Clear() {
    lines_.clear();
    owner_.reset();
    texts_.reset();
    index_.reset();
}

}  // namespace brisko
