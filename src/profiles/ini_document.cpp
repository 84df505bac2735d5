#include "profiles/ini_document.h"

#include <algorithm>
#include <cstring>

#include "profiles/ini_errors.h"
#include "profiles/name_compare.h"

namespace brisko {

namespace {

// What the reading rules trim from both ends of a line, a name and a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool Quoted(std::string_view s) {
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

bool HasLineBreakOrZero(std::string_view s) {
    return std::memchr(s.data(), '\n', s.size()) || std::memchr(s.data(), '\r', s.size()) ||
           std::memchr(s.data(), '\0', s.size());
}

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kLf = "\n";

}  // namespace

std::string_view IniDocument::TrimBlanks(std::string_view text) {
    return Trim(text);
}

IniDocument::Line IniDocument::ParseLine(std::string_view text, std::string_view eol) {
    Line line;
    line.text = text;
    line.eol = eol;
    const std::string_view t = Trim(text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
        line.kind = Kind::Header;
        line.name = Trim(t.substr(1, t.find(']') - 1));
    } else if (t.front() == ';') {
        line.kind = Kind::Comment;
    } else if (const auto eq = t.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = Trim(t.substr(0, eq));
        std::string_view value = Trim(t.substr(eq + 1));
        if (Quoted(value))
            value = value.substr(1, value.size() - 2);
        line.value = value;
    }
    return line;
}

IniDocument::Line IniDocument::NewLine(std::string text, std::string_view eol) {
    return ParseLine(added_.emplace_back(std::move(text)), eol);
}

IniDocument::IniDocument(std::string bytesIn)
    : original_(std::make_unique<const std::string>(std::move(bytesIn))) {
    const std::string_view bytes = *original_;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    // Room for every line at once; memchr finds the line feeds far faster than a byte loop.
    std::size_t lineFeeds = 0;
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))); ++p)
        ++lineFeeds;
    lines_.reserve(lineFeeds + 1);
    std::size_t crlf = 0, lf = 0, cr = 0;
    std::size_t start = 0;
    // The next CR and the next LF, found a run at a time.
    auto next = [&](char c, std::size_t from) {
        const void* p = from < size ? std::memchr(data + from, c, size - from) : nullptr;
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - data) : size;
    };
    std::size_t nextCr = next('\r', 0), nextLf = next('\n', 0);
    while (start < size) {
        const std::size_t i = std::min(nextCr, nextLf);
        if (i == size) {
            lines_.push_back(ParseLine(bytes.substr(start), {}));
            break;
        }
        std::size_t eolLength = 1;
        if (i == nextCr && i + 1 < size && data[i + 1] == '\n') {
            eolLength = 2;
            ++crlf;
        } else {
            ++(i == nextLf ? lf : cr);
        }
        lines_.push_back(ParseLine(bytes.substr(start, i - start), bytes.substr(i, eolLength)));
        start = i + eolLength;
        if (nextCr < start)
            nextCr = next('\r', start);
        if (nextLf < start)
            nextLf = next('\n', start);
    }
    // Lines we add end in CRLF, as the mail client's own files do, unless the file uses LF alone.
    newLineEnd_ = (lf > 0 && crlf == 0 && cr == 0) ? kLf : kCrlf;
}

std::string IniDocument::Bytes() const {
    std::size_t size = 0;
    for (const Line& line : lines_) size += line.text.size() + line.eol.size();
    std::string bytes;
    bytes.reserve(size);
    for (const Line& line : lines_) bytes.append(line.text).append(line.eol);
    return bytes;
}

IniDocument::Span IniDocument::SpanAt(std::size_t header) const {
    Span span{header, header, header, header + 1};
    while (span.end < lines_.size() && lines_[span.end].kind != Kind::Header) {
        const Kind kind = lines_[span.end].kind;
        if (kind != Kind::Blank)
            span.last = span.end;
        if (kind != Kind::Blank && kind != Kind::Comment)
            span.lastOwned = span.end;
        ++span.end;
    }
    return span;
}

std::vector<IniDocument::Span> IniDocument::SectionSpans(std::string_view section) const {
    std::vector<Span> spans;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Header || !SameName(lines_[i].name, section))
            continue;
        spans.push_back(SpanAt(i));
        i = spans.back().end - 1;
    }
    return spans;
}

std::optional<IniDocument::Span> IniDocument::FirstSpan(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Header && SameName(lines_[i].name, section))
            return SpanAt(i);
    return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const auto span = FirstSpan(section);
    if (!span)
        return std::nullopt;
    for (std::size_t i = span->header + 1; i < span->end; ++i)
        if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, key))
            return std::string(lines_[i].value);
    return std::nullopt;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const auto span = FirstSpan(section)) {
        for (std::size_t i = span->header + 1; i < span->end; ++i)
            if (lines_[i].kind == Kind::Key)
                names.emplace_back(lines_[i].name);
    }
    return names;
}

std::vector<KeyView> IniDocument::KeysInEveryCopy(std::string_view section) const {
    std::vector<KeyView> keys;
    for (const Span& span : SectionSpans(section)) {
        for (std::size_t i = span.header + 1; i < span.end; ++i)
            if (lines_[i].kind == Kind::Key)
                keys.emplace_back(lines_[i].name, lines_[i].value);
    }
    return keys;
}

void IniDocument::CheckSectionName(std::string_view section) {
    if (section.empty() || HasLineBreakOrZero(section) ||
        section.find(']') != std::string_view::npos || Trim(section).size() != section.size())
        throw IniRefusal("Cannot store \"" + std::string(section) +
                         "\" as a section name in the settings file");
}

void IniDocument::CheckKeyName(std::string_view key) {
    if (key.empty() || HasLineBreakOrZero(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';' || Trim(key).size() != key.size())
        throw IniRefusal("Cannot store \"" + std::string(key) +
                         "\" as a key name in the settings file");
}

void IniDocument::CheckValue(std::string_view key, std::string_view value) {
    if (HasLineBreakOrZero(value))
        throw IniRefusal("Cannot store the value of " + std::string(key) +
                         " in the settings file: it holds a line break or a zero character");
}

void IniDocument::AppendEncodedValue(std::string& out, std::string_view value) {
    const bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || Quoted(value));
    if (quote)
        out.push_back('"');
    out.append(value);
    if (quote)
        out.push_back('"');
}

std::string IniDocument::EncodeValue(std::string_view value) {
    std::string encoded;
    AppendEncodedValue(encoded, value);
    return encoded;
}

void IniDocument::EnsureLastLineEnded(std::size_t index) {
    if (lines_[index].eol.empty())
        lines_[index].eol = newLineEnd_;
}

std::vector<IniDocument::Line> IniDocument::NewSectionLines(std::string_view section,
                                                            const std::vector<KeyView>& keys) {
    std::vector<Line> lines;
    lines.reserve(keys.size() + 1);
    // One block of text for all the section's lines, so that a large section costs one
    // allocation.
    std::size_t size = section.size() + 2 + newLineEnd_.size();
    for (const auto& [key, value] : keys)
        size += key.size() + value.size() + 3;  // "=" and perhaps a pair of quotes
    std::string& block = added_.emplace_back();
    block.reserve(size);
    std::vector<std::pair<std::size_t, std::size_t>> extents;
    extents.reserve(keys.size() + 1);
    block.append("[").append(section).append("]");
    extents.emplace_back(0, block.size());
    for (const auto& [key, value] : keys) {
        const std::size_t begin = block.size();
        block.append(key).append("=");
        AppendEncodedValue(block, value);
        extents.emplace_back(begin, block.size() - begin);
    }
    const std::string_view text = block;
    for (const auto& [begin, length] : extents)
        lines.push_back(ParseLine(text.substr(begin, length), newLineEnd_));
    return lines;
}

void IniDocument::AppendAtEnd(std::vector<Line> lines) {
    if (!lines_.empty())
        EnsureLastLineEnded(lines_.size() - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    CheckSectionName(section);
    CheckKeyName(key);
    CheckValue(key, value);
    const auto span = FirstSpan(section);
    if (!span) {
        AppendAtEnd(NewSectionLines(section, {{key, value}}));
        return;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        Line& line = lines_[i];
        if (line.kind != Kind::Key || !SameName(line.name, key))
            continue;
        if (line.value == value)
            return;  // already holds it: leave the line's bytes alone
        line = NewLine(std::string(line.name) + "=" + EncodeValue(value), line.eol);
        return;
    }
    EnsureLastLineEnded(span->last);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(span->last + 1),
                  NewLine(std::string(key) + "=" + EncodeValue(value), newLineEnd_));
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
    const auto span = FirstSpan(section);
    if (!span)
        return;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool inSection = i > span->header && i < span->end;
        if (inSection && lines_[i].kind == Kind::Key && SameName(lines_[i].name, key))
            continue;
        kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
}

void IniDocument::RemoveSection(std::string_view section) {
    ReplaceSection(section, {});
}

void IniDocument::ReplaceSection(std::string_view section, const std::vector<KeyView>& keys) {
    CheckSectionName(section);
    for (const auto& [key, value] : keys) {
        CheckKeyName(key);
        CheckValue(key, value);
    }
    const std::vector<Span> spans = SectionSpans(section);
    std::vector<Line> replacement;
    if (!keys.empty())
        replacement = NewSectionLines(section, keys);
    if (spans.empty()) {
        if (!replacement.empty())
            AppendAtEnd(std::move(replacement));
        return;
    }
    // A section that ended the file without a final line break still does.
    if (!replacement.empty() && lines_[spans.front().lastOwned].eol.empty())
        replacement.back().eol = {};

    const auto at = [this](std::size_t i) {
        return lines_.begin() + static_cast<std::ptrdiff_t>(i);
    };
    if (spans.size() == 1) {
        // The usual case: one copy, replaced where it stands.
        lines_.erase(at(spans[0].header), at(spans[0].lastOwned + 1));
        lines_.insert(at(spans[0].header), replacement.begin(), replacement.end());
        return;
    }
    std::vector<Line> result;
    result.reserve(lines_.size() + replacement.size());
    std::size_t next = 0;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        for (; next < spans[s].header; ++next) result.push_back(std::move(lines_[next]));
        if (s == 0)
            for (Line& line : replacement) result.push_back(std::move(line));
        next = spans[s].lastOwned + 1;
    }
    for (; next < lines_.size(); ++next) result.push_back(std::move(lines_[next]));
    lines_ = std::move(result);
}

}  // namespace brisko
