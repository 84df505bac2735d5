#include "profiles/ini_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/large_pages.h"
#include "base/name_compare.h"
#include "base/windows1252.h"
#include "profiles/ini_errors.h"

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

// Names and values end at a zero byte, as the Windows functions' strings do; the line
// itself, and so the file, keeps what follows.
std::string_view UpToZero(std::string_view s) {
    return s.substr(0, std::min(s.find('\0'), s.size()));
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

std::string_view IniDocument::Line::Eol() const {
    static constexpr std::string_view kEndings[] = {"", "\n", "\r", "\r\n"};
    const std::string_view ending = kEndings[eol];
    return eolFollows ? std::string_view(data + size, ending.size()) : ending;
}

void IniDocument::Line::SetEol(std::string_view ending) {
    eol = ending.empty() ? 0 : ending == "\n" ? 1 : ending == "\r" ? 2 : 3;
    eolFollows = !ending.empty() && ending.data() == data + size;
}

std::string_view IniDocument::Line::Name() const {
    const std::string_view t = Trim(Text());
    auto upToZero = [this](std::string_view part) { return zero ? UpToZero(part) : part; };
    if (kind == Kind::Header)
        return upToZero(Trim(t.substr(1, t.find(']') - 1)));
    if (kind == Kind::Key)
        return upToZero(Trim(t.substr(0, t.find('='))));
    return {};
}

std::string_view IniDocument::Line::Value() const {
    if (kind != Kind::Key)
        return {};
    const std::string_view t = Trim(Text());
    std::string_view value = Trim(t.substr(t.find('=') + 1));
    if (zero)
        value = UpToZero(value);
    if (Quoted(value))
        value = value.substr(1, value.size() - 2);
    return value;
}

KeyView IniDocument::Line::NameAndValue() const {
    const std::string_view t = Trim(Text());
    const std::size_t eq = t.find('=');
    std::string_view name = Trim(t.substr(0, eq));
    std::string_view value = Trim(t.substr(eq + 1));
    if (zero) {
        name = UpToZero(name);
        value = UpToZero(value);
    }
    if (Quoted(value))
        value = value.substr(1, value.size() - 2);
    return {name, value};
}

IniDocument::Line IniDocument::ParseLine(std::string_view text, std::string_view eol,
                                         bool mayHoldZero) {
    // A line of 4 GiB or more would not fit its place: no memory for it.
    if (text.size() > UINT32_MAX)
        throw std::bad_alloc();
    Line line;
    line.data = text.data();
    line.size = static_cast<std::uint32_t>(text.size());
    line.SetEol(eol);
    const std::string_view t = Trim(text);
    // Zero bytes are rare: one search of the line spares a search of each name and value.
    line.zero = mayHoldZero && !t.empty() && std::memchr(t.data(), '\0', t.size()) != nullptr;
    if (t.empty())
        line.kind = Kind::Blank;
    else if (t.front() == '[' && std::memchr(t.data(), ']', t.size()))
        line.kind = Kind::Header;
    else if (t.front() == ';')
        line.kind = Kind::Comment;
    else if (std::memchr(t.data(), '=', t.size()))
        line.kind = Kind::Key;
    return line;
}

IniDocument::Line IniDocument::NewLine(std::string text, std::string_view eol) {
    return ParseLine(added_.emplace_back(std::move(text)), eol);
}

namespace {

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianBom = "\xFE\xFF";

// What a UTF-16 file's character without a Windows-1252 byte reads as: 0x81, a byte the
// code page leaves undefined (its own character, the control U+0081, is no text anyone
// writes). Names and values with it are refused for such a file, so that a character the
// core cannot hold is never written as something else.
constexpr char kNoByte = '\x81';

// A UTF-16 file seen as one byte per code unit: Windows-1252 where the code page has the
// character, kNoByte where it has none. Offsets stay those of the units, so that a line
// read from the view is also a stretch of the file.
std::string Utf16View(std::string_view units, bool bigEndian) {
    std::string view;
    view.resize(units.size() / 2);
    const std::size_t low = bigEndian ? 1 : 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(units[2 * i + low]) |
                                  static_cast<unsigned char>(units[2 * i + 1 - low]) << 8);
        view[i] = ToWindows1252Byte(unit).value_or(kNoByte);
    }
    return view;
}

void AppendUtf16(std::string& out, std::string_view bytes, bool bigEndian) {
    for (const char b : bytes) {
        const char16_t unit = FromWindows1252Byte(static_cast<unsigned char>(b));
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
}

// Adjacent pieces of text that lie one after the other in memory, as the lines of a file
// read in one piece do, joined into runs: a file goes back with a copy per run, not two
// per line.
template <typename Emit>
class Runs {
public:
    explicit Runs(Emit emit) : emit_(emit) {}
    void Add(std::string_view piece) {
        if (piece.empty())
            return;
        if (!run_.empty() && run_.data() + run_.size() == piece.data()) {
            run_ = std::string_view(run_.data(), run_.size() + piece.size());
            return;
        }
        Flush();
        run_ = piece;
    }
    void Flush() {
        if (!run_.empty())
            emit_(run_);
        run_ = {};
    }

private:
    Emit emit_;
    std::string_view run_;
};

}  // namespace

IniDocument::IniDocument(std::string bytesIn)
    : original_(std::make_shared<const std::string>(std::move(bytesIn))) {
    const std::string_view mark = std::string_view(*original_).substr(0, 2);
    if (mark == kUtf16Bom || mark == kUtf16BigEndianBom) {
        bigEndian_ = mark == kUtf16BigEndianBom;
        unicodeView_ = std::make_shared<const std::string>(
            Utf16View(std::string_view(*original_).substr(kUtf16Bom.size()), bigEndian_));
        text_ = *unicodeView_;
    } else {
        text_ = *original_;
    }
    Parse();
}

void IniDocument::Parse() {
    const std::string_view bytes = text_;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    // Room for every line at once; memchr finds the line feeds far faster than a byte loop.
    std::size_t lineFeeds = 0;
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))); ++p)
        ++lineFeeds;
    lines_.reserve(lineFeeds + 1);
    AdviseLargePages(lines_.data(), lines_.capacity() * sizeof(Line));
    // A file without a zero byte, as nearly all are, is searched for one once, not line by line.
    const bool zeros = std::memchr(data, '\0', size) != nullptr;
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
            lines_.push_back(ParseLine(bytes.substr(start), {}, zeros));
            break;
        }
        std::size_t eolLength = 1;
        if (i == nextCr && i + 1 < size && data[i + 1] == '\n') {
            eolLength = 2;
            ++crlf;
        } else {
            ++(i == nextLf ? lf : cr);
        }
        lines_.push_back(
            ParseLine(bytes.substr(start, i - start), bytes.substr(i, eolLength), zeros));
        start = i + eolLength;
        if (nextCr < start)
            nextCr = next('\r', start);
        if (nextLf < start)
            nextLf = next('\n', start);
    }
    // Lines we add end in CRLF, as the mail client's own files do, unless the file uses LF alone.
    newLineEnd_ = (lf > 0 && crlf == 0 && cr == 0) ? kLf : kCrlf;
}

std::vector<std::string_view> IniDocument::PrintedRuns() const {
    std::vector<std::string_view> pieces;
    Runs runs([&](std::string_view run) { pieces.push_back(run); });
    for (const Line& line : lines_) {
        runs.Add(line.Text());
        runs.Add(line.Eol());
    }
    runs.Flush();
    return pieces;
}

std::string IniDocument::Join(const std::vector<std::string_view>& runs) const {
    std::size_t size = 0;
    for (const std::string_view run : runs) size += run.size();
    std::string bytes;
    if (!unicodeView_) {
        bytes.reserve(size);
        for (const std::string_view run : runs) bytes.append(run);
        return bytes;
    }
    // A line read from the file goes back as the file's own units, whatever the view made of
    // them; only text we wrote is encoded.
    bytes.reserve(2 * size + original_->size() % 2 + kUtf16Bom.size());
    bytes.append(*original_, 0, kUtf16Bom.size());
    const std::string_view units = std::string_view(*original_).substr(kUtf16Bom.size());
    const char* const view = text_.data();
    for (const std::string_view run : runs) {
        if (run.data() >= view && run.data() + run.size() <= view + text_.size())
            bytes.append(
                units.substr(2 * static_cast<std::size_t>(run.data() - view), 2 * run.size()));
        else
            AppendUtf16(bytes, run, bigEndian_);
    }
    if (units.size() % 2)
        bytes.push_back(units.back());  // half a unit at the end: kept, as every other byte
    return bytes;
}

std::string IniDocument::Bytes() const {
    return Join(PrintedRuns());
}

BytePieces IniDocument::Utf16Pieces(const std::vector<std::string_view>& runs) {
    const std::string_view file = *original_;
    const std::string_view units = file.substr(kUtf16Bom.size());
    const char* const view = text_.data();
    auto inView = [&](std::string_view run) {
        return run.data() >= view && run.data() + run.size() <= view + text_.size();
    };
    // All that is encoded goes into one block, made large enough first so that the views
    // into it stay where they are.
    std::size_t encoded = 0;
    for (const std::string_view run : runs)
        if (!inView(run))
            encoded += 2 * run.size();
    std::string& block = added_.emplace_back();
    block.reserve(encoded);
    BytePieces pieces;
    Runs joined([&](std::string_view piece) { pieces.push_back(piece); });
    joined.Add(file.substr(0, kUtf16Bom.size()));
    for (const std::string_view run : runs) {
        if (inView(run)) {
            joined.Add(
                units.substr(2 * static_cast<std::size_t>(run.data() - view), 2 * run.size()));
        } else {
            const std::size_t from = block.size();
            AppendUtf16(block, run, bigEndian_);
            joined.Add(std::string_view(block).substr(from));
        }
    }
    if (units.size() % 2)
        joined.Add(units.substr(units.size() - 1));  // half a unit at the end, as in Join
    joined.Flush();
    return pieces;
}

BytePieces IniDocument::TakePieces() {
    BytePieces runs = PrintedRuns();
    // The lines go before anything else is made: what stays is the text they pointed into.
    std::vector<Line>().swap(lines_);
    return unicodeView_ ? Utf16Pieces(runs) : runs;
}

IniDocument::Span IniDocument::SpanAt(std::size_t header) const {
    Span span{header, header, header, header + 1};
    while (span.end < lines_.size() && lines_[span.end].kind != Kind::Header) {
        ++linesVisited_;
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
        ++linesVisited_;
        if (lines_[i].kind != Kind::Header || !SameName(lines_[i].Name(), section))
            continue;
        spans.push_back(SpanAt(i));
        i = spans.back().end - 1;
    }
    return spans;
}

std::optional<IniDocument::Span> IniDocument::FirstSpan(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ++linesVisited_;
        if (lines_[i].kind == Kind::Header && SameName(lines_[i].Name(), section))
            return SpanAt(i);
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const auto span = FirstSpan(section);
    if (!span)
        return std::nullopt;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        ++linesVisited_;
        if (lines_[i].kind == Kind::Key && SameName(lines_[i].Name(), key))
            return std::string(lines_[i].Value());
    }
    return std::nullopt;
}

std::vector<std::optional<std::string_view>> IniDocument::FirstValues(
    std::string_view section, const std::vector<std::string_view>& keys) const {
    std::vector<std::optional<std::string_view>> values(keys.size());
    std::size_t i = 0;
    for (; i < lines_.size(); ++i) {
        ++linesVisited_;
        if (lines_[i].kind == Kind::Header && SameName(lines_[i].Name(), section))
            break;
    }
    // The section's lines, once, until every key is found or the next header.
    std::size_t missing = keys.size();
    for (++i; i < lines_.size() && missing > 0 && lines_[i].kind != Kind::Header; ++i) {
        ++linesVisited_;
        if (lines_[i].kind != Kind::Key)
            continue;
        const std::string_view name = lines_[i].Name();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (!values[k] && SameName(name, keys[k])) {
                values[k] = lines_[i].Value();
                --missing;
            }
        }
    }
    return values;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const auto span = FirstSpan(section)) {
        for (std::size_t i = span->header + 1; i < span->end; ++i)
            if (lines_[i].kind == Kind::Key)
                names.emplace_back(lines_[i].Name());
    }
    return names;
}

std::vector<KeyView> IniDocument::KeysInEveryCopy(std::string_view section) const {
    std::vector<KeyView> keys;
    const std::vector<Span> spans = SectionSpans(section);
    std::size_t count = 0;
    for (const Span& span : spans) count += span.end - span.header;
    keys.reserve(count);
    for (const Span& span : spans) {
        for (std::size_t i = span.header + 1; i < span.end; ++i)
            if (lines_[i].kind == Kind::Key)
                keys.emplace_back(lines_[i].Name(), lines_[i].Value());
    }
    return keys;
}

IniDocument::KeyWalk::KeyWalk(const IniDocument& doc, std::vector<Span> spans)
    : doc_(&doc), spans_(std::move(spans)) {
    for (const Span& span : spans_) {
        lineCount_ += span.end - span.header - 1;
        for (std::size_t i = span.header + 1; i < span.end; ++i) textBytes_ += doc.lines_[i].size;
    }
    if (!spans_.empty())
        line_ = spans_[0].header + 1;
}

bool IniDocument::KeyWalk::Next(KeyView& key) {
    for (; span_ < spans_.size(); ++span_) {
        if (line_ <= spans_[span_].header)
            line_ = spans_[span_].header + 1;
        for (const std::size_t end = spans_[span_].end; line_ < end;) {
            const Line& line = doc_->lines_[line_++];
            if (line.kind == Kind::Key) {
                key = line.NameAndValue();
                return true;
            }
        }
    }
    return false;
}

IniDocument::KeyWalk IniDocument::WalkKeys(std::string_view section) const {
    return KeyWalk(*this, SectionSpans(section));
}

void IniDocument::CheckSectionName(std::string_view section) {
    if (section.empty() || HasLineBreakOrZero(section) ||
        section.find(']') != std::string_view::npos || Trim(section).size() != section.size())
        throw IniRefusal(Message("Cannot store \"")
                             .Name(section)
                             .Text("\" as a section name in the settings file"));
}

IniDocument::KeyNameFault IniDocument::FaultOfKeyName(std::string_view key) {
    if (key.empty())
        return KeyNameFault::Empty;
    if (HasLineBreakOrZero(key))
        return KeyNameFault::LineBreakOrZero;
    if (key.find('=') != std::string_view::npos)
        return KeyNameFault::EqualsSign;
    if (key.front() == '[' || key.front() == ';')
        return KeyNameFault::BadStart;
    if (Trim(key).size() != key.size())
        return KeyNameFault::EdgeBlanks;
    return KeyNameFault::None;
}

void IniDocument::CheckKeyName(std::string_view key) {
    if (FaultOfKeyName(key) != KeyNameFault::None)
        throw IniRefusal(
            Message("Cannot store \"").Name(key).Text("\" as a key name in the settings file"));
}

void IniDocument::CheckValue(std::string_view key, std::string_view value) {
    if (HasLineBreakOrZero(value))
        throw IniRefusal(Message("Cannot store the value of ")
                             .Name(key)
                             .Text(" in the settings file: it holds a line break or a zero "
                                   "character"));
}

void IniDocument::CheckCodePage(std::string_view key, std::string_view value) const {
    if (unicodeView_ && (key.find(kNoByte) != std::string_view::npos ||
                         value.find(kNoByte) != std::string_view::npos))
        throw IniRefusal(Message("Cannot store the value of ")
                             .Name(key)
                             .Text(" in the settings file: it holds a character that "
                                   "Windows-1252 has no byte for"));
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
    if (lines_[index].Eol().empty()) {
        lines_[index].SetEol(newLineEnd_);
        changed_ = true;
    }
}

namespace {

// For each key in turn, the old line that holds it exactly so, or null. Mostly the keys
// come in the order the lines hold them: the two are walked together, and a name is looked
// up only where they part. `Old` gives the old key lines by position (`size()`, `[]`).
template <typename Line, typename Old>
class UnchangedFinder {
public:
    explicit UnchangedFinder(const Old& old) : old_(old) {}

    const Line* Next(const KeyView& key) {
        const auto& [name, value] = key;
        const Line* line = nullptr;
        if (next_ < old_.size()) {
            const Line* candidate = old_[next_];
            // A key that is a view of the very line, "name=value" as it stands (as a table
            // loaded from this document holds it), is that line unchanged.
            if (name.data() == candidate->data && value.data() == name.data() + name.size() + 1 &&
                name.size() + 1 + value.size() == candidate->size) {
                ++next_;
                return candidate;
            }
            if (candidate->Name() == name) {
                line = candidate;
                ++next_;
            }
        }
        if (!line) {
            if (byName_.empty())
                for (std::size_t i = old_.size(); i-- > 0;) byName_[old_[i]->Name()] = old_[i];
            const auto found = byName_.find(name);
            line = found == byName_.end() ? nullptr : found->second;
        }
        return line && line->Value() == value ? line : nullptr;
    }

private:
    const Old& old_;
    std::size_t next_ = 0;
    std::unordered_map<std::string_view, const Line*> byName_;
};

// Lines that lie one after another, by position.
template <typename Line>
struct LineRun {
    const Line* first;
    std::size_t count;
    std::size_t size() const { return count; }
    const Line* operator[](std::size_t i) const { return first + i; }
};

}  // namespace

std::vector<const IniDocument::Line*> IniDocument::UnchangedLines(
    const std::vector<Span>& spans, const std::vector<KeyView>& keys) const {
    std::vector<const Line*> old;
    for (const Span& span : spans)
        for (std::size_t i = span.header + 1; i < span.end; ++i)
            if (lines_[i].kind == Kind::Key)
                old.push_back(&lines_[i]);
    UnchangedFinder<Line, std::vector<const Line*>> finder(old);
    std::vector<const Line*> unchanged(keys.size(), nullptr);
    for (std::size_t k = 0; k < keys.size(); ++k) unchanged[k] = finder.Next(keys[k]);
    return unchanged;
}

void IniDocument::CheckNewKey(std::string_view key, std::string_view value) const {
    CheckKeyName(key);
    CheckValue(key, value);
    CheckCodePage(key, value);
}

bool IniDocument::ReplaceInPlace(std::string_view section, const Span& span,
                                 const std::vector<KeyView>& keys) {
    // Only a section of key lines alone: the keys then go over them one for one, and the
    // lines that hold their key already stay where they are, not copied.
    for (std::size_t i = span.header + 1; i <= span.lastOwned; ++i)
        if (lines_[i].kind != Kind::Key)
            return false;
    const std::optional<InPlacePlan> plan = PlanInPlace(section, span, keys);
    if (!plan)
        return false;
    const bool endedFile = lines_[span.lastOwned].Eol().empty();
    const std::size_t first = span.header + 1;
    const std::size_t kept = std::min(span.lastOwned + 1 - first, keys.size());
    bool changed = PutPlannedLines(section, span, keys, *plan);
    changed = EndSectionLines(first, keys.size(), kept, endedFile) || changed;
    changed_ = changed_ || changed;
    return true;
}

std::optional<IniDocument::InPlacePlan> IniDocument::PlanInPlace(
    std::string_view section, const Span& span, const std::vector<KeyView>& keys) const {
    const std::size_t first = span.header + 1;
    const std::size_t count = span.lastOwned + 1 - first;
    InPlacePlan plan;
    plan.fates.resize(keys.size());
    const LineRun<Line> old{lines_.data() + first, count};
    UnchangedFinder<Line, LineRun<Line>> finder(old);
    plan.newBytes = section.size() + 2 + newLineEnd_.size();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Line* line = finder.Next(keys[k]);
        if (k < count && line && line != old[k])
            return std::nullopt;  // a line moves
        if (!line) {
            CheckNewKey(keys[k].first, keys[k].second);
            plan.newBytes += keys[k].first.size() + keys[k].second.size() + 3 + newLineEnd_.size();
        } else if (k >= count) {
            plan.copied.push_back(*line);
        }
        plan.fates[k] = !line ? Fate::New : k < count ? Fate::Stays : Fate::Copied;
    }
    return plan;
}

bool IniDocument::PutPlannedLines(std::string_view section, const Span& span,
                                  const std::vector<KeyView>& keys, const InPlacePlan& plan) {
    const std::size_t first = span.header + 1;
    const std::size_t count = span.lastOwned + 1 - first;
    // The new lines' text, in one block.
    std::string& block = added_.emplace_back();
    block.reserve(plan.newBytes);
    auto newLine = [&](auto write) {
        const std::size_t begin = block.size();
        write();
        const std::size_t end = block.size();
        block.append(newLineEnd_);
        const std::string_view text = block;
        return ParseLine(text.substr(begin, end - begin), text.substr(end, newLineEnd_.size()));
    };
    auto keyLine = [&](const KeyView& key) {
        return newLine([&] {
            block.append(key.first).append("=");
            AppendEncodedValue(block, key.second);
        });
    };
    bool changed = false;
    // Puts a line in place of another, unless the two print the same bytes.
    auto put = [&](Line& at, const Line& line) {
        if (at.Text() != line.Text() || at.Eol() != line.Eol()) {
            at = line;
            changed = true;
        }
    };
    put(lines_[span.header], newLine([&] { block.append("[").append(section).append("]"); }));

    const std::size_t kept = std::min(count, keys.size());
    for (std::size_t k = 0; k < kept; ++k)
        if (plan.fates[k] == Fate::New)
            put(lines_[first + k], keyLine(keys[k]));
    if (keys.size() > count) {
        std::vector<Line> more;
        more.reserve(keys.size() - count);
        std::size_t c = 0;
        for (std::size_t k = count; k < keys.size(); ++k)
            more.push_back(plan.fates[k] == Fate::New ? keyLine(keys[k]) : plan.copied[c++]);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first + count), more.begin(),
                      more.end());
        changed = true;
    } else if (keys.size() < count) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first + kept),
                     lines_.begin() + static_cast<std::ptrdiff_t>(first + count));
        changed = true;
    }
    return changed;
}

bool IniDocument::EndSectionLines(std::size_t first, std::size_t count, std::size_t kept,
                                  bool endedFile) {
    bool changed = false;
    const std::size_t last = first + count - 1;
    for (std::size_t i = std::max(first + kept, first + 1) - 1; i < last; ++i)
        if (lines_[i].Eol().empty()) {
            lines_[i].SetEol(newLineEnd_);
            changed = true;
        }
    if (endedFile && !lines_[last].Eol().empty()) {
        lines_[last].SetEol({});
        changed = true;
    }
    return changed;
}

std::vector<IniDocument::Line> IniDocument::NewSectionLines(
    std::string_view section, const std::vector<KeyView>& keys,
    const std::vector<const Line*>& unchanged) {
    std::vector<Line> lines;
    lines.reserve(keys.size() + 1);
    // One block of text for all the section's new lines, their line ends included, so that
    // a large section costs one allocation and goes into the file as one piece.
    const std::size_t eol = newLineEnd_.size();
    std::size_t size = section.size() + 2 + eol;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!unchanged[k])
            size += keys[k].first.size() + keys[k].second.size() + 3 + eol;  // "=", quotes
    std::string& block = added_.emplace_back();
    block.reserve(size);
    // Where each line's text lies in the block; an unchanged line takes none.
    std::vector<std::pair<std::size_t, std::size_t>> extents;
    extents.reserve(keys.size() + 1);
    block.append("[").append(section).append("]");
    extents.emplace_back(0, block.size());
    block.append(newLineEnd_);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (unchanged[k]) {
            extents.emplace_back(0, 0);
            continue;
        }
        const std::size_t begin = block.size();
        block.append(keys[k].first).append("=");
        AppendEncodedValue(block, keys[k].second);
        extents.emplace_back(begin, block.size() - begin);
        block.append(newLineEnd_);
    }
    const std::string_view text = block;
    lines.push_back(
        ParseLine(text.substr(0, extents[0].second), text.substr(extents[0].second, eol)));
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (const Line* line = unchanged[k]) {
            lines.push_back(*line);
            if (lines.back().Eol().empty())
                lines.back().SetEol(newLineEnd_);  // was the file's last line; is not now
        } else {
            const auto [begin, length] = extents[k + 1];
            lines.push_back(
                ParseLine(text.substr(begin, length), text.substr(begin + length, eol)));
        }
    }
    return lines;
}

void IniDocument::AppendAtEnd(std::vector<Line> lines) {
    changed_ = changed_ || !lines.empty();
    if (!lines_.empty())
        EnsureLastLineEnded(lines_.size() - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    CheckSectionName(section);
    CheckNewKey(key, value);
    const auto span = FirstSpan(section);
    if (!span) {
        AppendAtEnd(NewSectionLines(section, {{key, value}}, {nullptr}));
        return;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        Line& line = lines_[i];
        if (line.kind != Kind::Key || !SameName(line.Name(), key))
            continue;
        if (line.Value() == value)
            return;  // already holds it: leave the line's bytes alone
        line = NewLine(std::string(line.Name()) + "=" + EncodeValue(value), line.Eol());
        changed_ = true;
        return;
    }
    changed_ = true;
    EnsureLastLineEnded(span->last);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(span->last + 1),
                  NewLine(std::string(key) + "=" + EncodeValue(value), newLineEnd_));
}

void IniDocument::SetValues(std::string_view section, const std::vector<KeyView>& keys) {
    // A key named twice: the later value wins, as it does one key at a time.
    for (std::size_t a = 0; a < keys.size(); ++a)
        for (std::size_t b = a + 1; b < keys.size(); ++b)
            if (SameName(keys[a].first, keys[b].first)) {
                for (const auto& [key, value] : keys) SetValue(section, key, value);
                return;
            }
    CheckSectionName(section);
    for (const auto& [key, value] : keys) CheckNewKey(key, value);
    const auto span = FirstSpan(section);
    if (!span) {
        if (!keys.empty())
            AppendAtEnd(
                NewSectionLines(section, keys, std::vector<const Line*>(keys.size(), nullptr)));
        return;
    }
    std::vector<bool> found(keys.size(), false);
    std::size_t left = keys.size();
    for (std::size_t i = span->header + 1; i < span->end && left > 0; ++i) {
        ++linesVisited_;
        Line& line = lines_[i];
        if (line.kind != Kind::Key)
            continue;
        const std::string_view name = line.Name();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (found[k] || !SameName(name, keys[k].first))
                continue;
            found[k] = true;
            --left;
            // A line that already holds its value keeps its bytes.
            if (line.Value() != keys[k].second) {
                line = NewLine(std::string(name) + "=" + EncodeValue(keys[k].second), line.Eol());
                changed_ = true;
            }
            break;
        }
    }
    // The keys the section lacks go after its last line, in their order.
    std::vector<Line> missing;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!found[k])
            missing.push_back(NewLine(
                std::string(keys[k].first) + "=" + EncodeValue(keys[k].second), newLineEnd_));
    if (missing.empty())
        return;
    changed_ = true;
    EnsureLastLineEnded(span->last);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(span->last + 1),
                  std::make_move_iterator(missing.begin()), std::make_move_iterator(missing.end()));
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
    const auto span = FirstSpan(section);
    if (!span)
        return;
    const auto removed = std::remove_if(
        lines_.begin() + static_cast<std::ptrdiff_t>(span->header + 1),
        lines_.begin() + static_cast<std::ptrdiff_t>(span->end),
        [&](const Line& line) { return line.kind == Kind::Key && SameName(line.Name(), key); });
    const auto end = lines_.begin() + static_cast<std::ptrdiff_t>(span->end);
    if (removed == end)
        return;
    lines_.erase(removed, end);
    changed_ = true;
}

bool IniDocument::SameBytes(const Line* a, std::size_t aCount, const Line* b, std::size_t bCount) {
    // The two as the pieces they print, compared a stretch at a time.
    struct Cursor {
        const Line* line;
        const Line* end;
        bool eol = false;
        std::string_view rest;
        explicit Cursor(const Line* from, std::size_t count) : line(from), end(from + count) {
            if (line != end)
                rest = line->Text();
        }
        // The piece still to compare, moving on past empty ones; empty at the end.
        std::string_view Piece() {
            while (rest.empty() && line != end) {
                if (!eol) {
                    eol = true;
                    rest = line->Eol();
                } else if (++line != end) {
                    eol = false;
                    rest = line->Text();
                }
            }
            return rest;
        }
    };
    Cursor x(a, aCount), y(b, bCount);
    while (true) {
        const std::string_view p = x.Piece(), q = y.Piece();
        if (p.empty() || q.empty())
            return p.empty() && q.empty();
        const std::size_t n = std::min(p.size(), q.size());
        if (p.data() != q.data() && std::memcmp(p.data(), q.data(), n) != 0)
            return false;
        x.rest.remove_prefix(n);
        y.rest.remove_prefix(n);
    }
}

void IniDocument::RemoveSection(std::string_view section) {
    ReplaceSection(section, {});
}

void IniDocument::ReplaceSection(std::string_view section, const std::vector<KeyView>& keys) {
    CheckSectionName(section);
    const std::vector<Span> spans = SectionSpans(section);
    // A key the section holds as it was read goes back as the very line it was read from:
    // a line that reading accepts but a write would refuse (a name that starts with "[",
    // a zero in a value) must not block every later save. What is new must read back.
    if (spans.size() == 1 && !keys.empty() && ReplaceInPlace(section, spans[0], keys))
        return;
    const std::vector<const Line*> unchanged = UnchangedLines(spans, keys);
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!unchanged[k])
            CheckNewKey(keys[k].first, keys[k].second);
    std::vector<Line> replacement;
    if (!keys.empty())
        replacement = NewSectionLines(section, keys, unchanged);
    if (spans.empty()) {
        if (!replacement.empty())
            AppendAtEnd(std::move(replacement));
        return;
    }
    // A section that ended the file without a final line break still does.
    if (!replacement.empty() && lines_[spans.front().lastOwned].Eol().empty())
        replacement.back().SetEol({});

    const auto at = [this](std::size_t i) {
        return lines_.begin() + static_cast<std::ptrdiff_t>(i);
    };
    if (spans.size() == 1) {
        // The usual case: one copy, replaced where it stands, and often with what it holds.
        const std::size_t header = spans[0].header;
        const std::size_t count = spans[0].lastOwned + 1 - header;
        if (SameBytes(lines_.data() + header, count, replacement.data(), replacement.size()))
            return;
        changed_ = true;
        const std::size_t common = std::min(count, replacement.size());
        std::move(replacement.begin(), replacement.begin() + static_cast<std::ptrdiff_t>(common),
                  at(header));
        if (replacement.size() > count)
            lines_.insert(
                at(header + count),
                std::make_move_iterator(replacement.begin() + static_cast<std::ptrdiff_t>(common)),
                std::make_move_iterator(replacement.end()));
        else
            lines_.erase(at(header + common), at(header + count));
        return;
    }
    changed_ = true;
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
