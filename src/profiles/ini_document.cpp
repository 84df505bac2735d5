#include "profiles/ini_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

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
FileBytes Utf16View(std::string_view units, bool bigEndian) {
    FileBytes view = FileBytes::Unfilled(units.size() / 2);
    const std::size_t low = bigEndian ? 1 : 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(units[2 * i + low]) |
                                  static_cast<unsigned char>(units[2 * i + 1 - low]) << 8);
        view.data()[i] = ToWindows1252Byte(unit).value_or(kNoByte);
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

IniDocument::IniDocument(FileBytes bytesIn)
    : original_(std::make_shared<const FileBytes>(std::move(bytesIn))) {
    const std::string_view mark = original_->View().substr(0, 2);
    if (mark == kUtf16Bom || mark == kUtf16BigEndianBom) {
        bigEndian_ = mark == kUtf16BigEndianBom;
        unicodeView_ = std::make_shared<const FileBytes>(
            Utf16View(original_->View().substr(kUtf16Bom.size()), bigEndian_));
        text_ = unicodeView_->View();
    } else {
        text_ = original_->View();
    }
    Parse();
}

namespace {

// How many lines a stretch of whole lines holds, and how many bytes of line endings; and
// what a reader of it may skip looking for.
struct RunSize {
    std::size_t lines = 0;
    std::size_t eolBytes = 0;
    bool zeros = false;   // it holds a zero byte
    bool loneCr = false;  // a CR that is not the start of a CRLF: not every line ends in LF
};

// Sixteen bytes at once, in the vector registers every target of ours has: a lane
// compared gives all ones (-1) where equal, 0 where not.
using Bytes16 = signed char __attribute__((vector_size(16)));

Bytes16 Load16(const char* at) {
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

std::size_t LaneSum(Bytes16 counts) {
    std::size_t sum = 0;
    for (int lane = 0; lane < 16; ++lane) sum += static_cast<unsigned char>(counts[lane]);
    return sum;
}

// One pass over the bytes, sixteen at a time: the section of a large file is measured for
// less than the cost of finding each of its line ends.
RunSize MeasureRun(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t lf = 0, cr = 0, crlf = 0;
    Bytes16 zeros = {};
    std::size_t i = 0;
    // Each block's counts in a lane's byte, added up before one could pass 255. A CRLF is
    // a CR here and a LF in the same lane of the block one byte on.
    while (i + 17 <= size) {
        Bytes16 lfs = {}, crs = {}, crlfs = {};
        for (int n = 0; n < 255 && i + 17 <= size; ++n, i += 16) {
            const Bytes16 v = Load16(data + i);
            const Bytes16 isCr = v == '\r';
            lfs -= v == '\n';
            crs -= isCr;
            crlfs -= isCr & (Load16(data + i + 1) == '\n');
            zeros |= v == 0;
        }
        lf += LaneSum(lfs);
        cr += LaneSum(crs);
        crlf += LaneSum(crlfs);
    }
    bool zero = LaneSum(zeros & 1) != 0;
    for (; i < size; ++i) {
        lf += data[i] == '\n';
        cr += data[i] == '\r';
        crlf += data[i] == '\r' && i + 1 < size && data[i + 1] == '\n';
        zero = zero || data[i] == 0;
    }
    RunSize measured;
    measured.eolBytes = lf + cr;
    // Every CR and every LF ends a line, a CRLF the two together; a last line may have none.
    measured.lines = lf + cr - crlf;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++measured.lines;
    measured.zeros = zero;
    measured.loneCr = cr != crlf;
    return measured;
}

}  // namespace

IniDocument::LineReader::LineReader(std::string_view text, bool zeros, bool lfEnds)
    : text_(text),
      zeros_(zeros),
      lfEnds_(lfEnds),
      nextCr_(lfEnds ? text.size() : Find('\r', 0)),
      nextLf_(Find('\n', 0)) {}

IniDocument::LineReader::LineReader(std::string_view text)
    : LineReader(text, !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr,
                 false) {}

std::size_t IniDocument::LineReader::Find(char c, std::size_t from) const {
    const std::size_t size = text_.size();
    const void* p = from < size ? std::memchr(text_.data() + from, c, size - from) : nullptr;
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text_.data()) : size;
}

void IniDocument::LineReader::SkipTo(std::size_t at) {
    start_ = at;
    if (!lfEnds_ && nextCr_ < start_)
        nextCr_ = Find('\r', start_);
    if (nextLf_ < start_)
        nextLf_ = Find('\n', start_);
}

bool IniDocument::LineReader::NextText(std::string_view& text, std::string_view& eol) {
    const std::size_t size = text_.size();
    if (start_ >= size)
        return false;
    const std::size_t i = std::min(nextCr_, nextLf_);
    if (i == size) {
        text = text_.substr(start_);
        eol = {};
        start_ = size;
        return true;
    }
    if (lfEnds_) {
        // Every CR starts a CRLF: the line ends at the LF, or at the CR before it.
        const std::size_t end = i > start_ && text_[i - 1] == '\r' ? i - 1 : i;
        text = text_.substr(start_, end - start_);
        eol = text_.substr(end, i + 1 - end);
        start_ = i + 1;
        nextLf_ = Find('\n', start_);
        return true;
    }
    const std::size_t eolLength = i == nextCr_ && i + 1 < size && text_[i + 1] == '\n' ? 2 : 1;
    text = text_.substr(start_, i - start_);
    eol = text_.substr(i, eolLength);
    start_ = i + eolLength;
    if (nextCr_ < start_)
        nextCr_ = Find('\r', start_);
    if (nextLf_ < start_)
        nextLf_ = Find('\n', start_);
    return true;
}

bool IniDocument::LineReader::Next(Line& line) {
    std::string_view text, eol;
    if (!NextText(text, eol))
        return false;
    line = ParseLine(text, eol, zeros_);
    return true;
}

bool IniDocument::LineReader::NextKey(KeyView& key) {
    // ParseLine and Line::NameAndValue in one: each line trimmed once, its "=" found once.
    for (std::string_view text, eol; NextText(text, eol);) {
        const std::string_view t = Trim(text);
        if (t.empty() || t.front() == ';' ||
            (t.front() == '[' && std::memchr(t.data(), ']', t.size())))
            continue;  // a blank line, a comment, a header
        const void* eq = std::memchr(t.data(), '=', t.size());
        if (!eq)
            continue;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(eq) - t.data());
        std::string_view name = Trim(t.substr(0, at));
        std::string_view value = Trim(t.substr(at + 1));
        if (zeros_ && std::memchr(t.data(), '\0', t.size())) {
            name = UpToZero(name);
            value = UpToZero(value);
        }
        if (Quoted(value))
            value = value.substr(1, value.size() - 2);
        key = {name, value};
        return true;
    }
    return false;
}

void IniDocument::AddRun(std::string_view text) {
    if (text.empty())
        return;
    if (text.size() > UINT32_MAX) {
        LineReader reader(text);
        for (Line line; reader.Next(line);) lines_.push_back(line);
        return;
    }
    Line run;
    run.data = text.data();
    run.size = static_cast<std::uint32_t>(text.size());
    run.kind = Kind::Run;
    lines_.push_back(run);
}

void IniDocument::Parse() {
    const std::string_view text = text_;
    const char* const data = text.data();
    const std::size_t size = text.size();
    // Lines we add end in CRLF, as the mail client's own files do, unless the file uses LF
    // alone: as every CR ends a line, that is a file with a LF and without a CR.
    newLineEnd_ =
        size > 0 && !std::memchr(data, '\r', size) && std::memchr(data, '\n', size) ? kLf : kCrlf;
    // A header is a line whose text, trimmed, starts with "[" and holds a "]": each "[" is
    // looked at, and the lines between headers are left as they are.
    std::size_t done = 0;  // where the bytes not yet placed start: always a line's start
    for (std::size_t at = 0; at < size;) {
        const void* found = std::memchr(data + at, '[', size - at);
        if (!found)
            break;
        const std::size_t bracket =
            static_cast<std::size_t>(static_cast<const char*>(found) - data);
        at = bracket + 1;
        std::size_t start = bracket;
        while (start > done && IsBlank(data[start - 1])) --start;
        if (start > done && data[start - 1] != '\n' && data[start - 1] != '\r')
            continue;  // not the first text of its line
        std::size_t end = bracket;
        bool closed = false;
        for (; end < size && data[end] != '\r' && data[end] != '\n'; ++end)
            closed = closed || data[end] == ']';
        if (!closed) {
            at = end;
            continue;
        }
        const std::size_t eolLength = end == size ? 0
                                      : data[end] == '\r' && end + 1 < size && data[end + 1] == '\n'
                                          ? 2
                                          : 1;
        AddRun(text.substr(done, start - done));
        lines_.push_back(ParseLine(text.substr(start, end - start), text.substr(end, eolLength)));
        done = at = end + eolLength;
    }
    AddRun(text.substr(done));
}

template <typename Visit>
bool IniDocument::VisitBody(std::size_t header, Visit&& visit) const {
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Header; ++i) {
        if (lines_[i].kind != Kind::Run) {
            ++linesVisited_;
            if (!visit(lines_[i]))
                return false;
            continue;
        }
        LineReader reader(lines_[i].Text());
        for (Line line; reader.Next(line);) {
            ++linesVisited_;
            if (!visit(line))
                return false;
        }
    }
    return true;
}

void IniDocument::ExpandBody(std::size_t header) {
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Header;) {
        if (lines_[i].kind != Kind::Run) {
            ++i;
            continue;
        }
        const Line run = lines_[i];
        const std::size_t count = MeasureRun(run.Text()).lines;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i + 1), count - 1, Line{});
        LineReader reader(run.Text());
        for (std::size_t k = 0; k < count; ++k) reader.Next(lines_[i + k]);
        // A line ending given to the run goes to its last line.
        if (run.eol != 0)
            lines_[i + count - 1].SetEol(run.Eol());
        i += count;
    }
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
    bytes.append(original_->View().substr(0, kUtf16Bom.size()));
    const std::string_view units = original_->View().substr(kUtf16Bom.size());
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
    const std::string_view file = original_->View();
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

std::vector<std::string_view> IniDocument::SectionNames() const {
    std::vector<std::string_view> names;
    for (const Line& line : lines_)
        if (line.kind == Kind::Header)
            names.push_back(line.Name());
    return names;
}

std::size_t IniDocument::FirstHeader(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ++linesVisited_;
        if (lines_[i].kind == Kind::Header && SameName(lines_[i].Name(), section))
            return i;
    }
    return lines_.size();
}

std::vector<std::size_t> IniDocument::SectionHeaders(std::string_view section) const {
    std::vector<std::size_t> headers;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ++linesVisited_;
        if (lines_[i].kind == Kind::Header && SameName(lines_[i].Name(), section))
            headers.push_back(i);
    }
    return headers;
}

std::vector<IniDocument::Span> IniDocument::SectionSpans(std::string_view section) {
    std::vector<Span> spans;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ++linesVisited_;
        if (lines_[i].kind != Kind::Header || !SameName(lines_[i].Name(), section))
            continue;
        ExpandBody(i);
        spans.push_back(SpanAt(i));
        i = spans.back().end - 1;
    }
    return spans;
}

std::optional<IniDocument::Span> IniDocument::FirstSpan(std::string_view section) {
    const std::size_t header = FirstHeader(section);
    if (header == lines_.size())
        return std::nullopt;
    ExpandBody(header);
    return SpanAt(header);
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const std::size_t header = FirstHeader(section);
    std::optional<std::string> value;
    if (header < lines_.size())
        VisitBody(header, [&](const Line& line) {
            if (line.kind == Kind::Key && SameName(line.Name(), key))
                value = std::string(line.Value());
            return !value;
        });
    return value;
}

std::vector<std::optional<std::string_view>> IniDocument::FirstValues(
    std::string_view section, const std::vector<std::string_view>& keys) const {
    std::vector<std::optional<std::string_view>> values(keys.size());
    const std::size_t header = FirstHeader(section);
    if (header == lines_.size() || keys.empty())
        return values;
    // The section's lines, once, until every key is found or the next header.
    std::size_t missing = keys.size();
    VisitBody(header, [&](const Line& line) {
        if (line.kind != Kind::Key)
            return true;
        const std::string_view name = line.Name();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (!values[k] && SameName(name, keys[k])) {
                values[k] = line.Value();
                --missing;
            }
        }
        return missing > 0;
    });
    return values;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const std::size_t header = FirstHeader(section);
    if (header < lines_.size())
        VisitBody(header, [&](const Line& line) {
            if (line.kind == Kind::Key)
                names.emplace_back(line.Name());
            return true;
        });
    return names;
}

std::vector<KeyView> IniDocument::KeysInEveryCopy(std::string_view section) const {
    std::vector<KeyView> keys;
    for (const std::size_t header : SectionHeaders(section))
        VisitBody(header, [&](const Line& line) {
            if (line.kind == Kind::Key)
                keys.push_back(line.NameAndValue());
            return true;
        });
    return keys;
}

IniDocument::KeyWalk::KeyWalk(const IniDocument& doc, std::vector<std::size_t> headers)
    : doc_(&doc), headers_(std::move(headers)) {
    if (!headers_.empty())
        line_ = headers_[0] + 1;
}

void IniDocument::KeyWalk::Measure() {
    if (measured_)
        return;
    measured_ = true;
    const std::vector<Line>& lines = doc_->lines_;
    for (const std::size_t header : headers_) {
        for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != Kind::Header; ++i) {
            if (lines[i].kind == Kind::Run) {
                const RunSize size = MeasureRun(lines[i].Text());
                lineCount_ += size.lines;
                textBytes_ += lines[i].size - size.eolBytes;
                zeros_ = zeros_ || size.zeros;
                lfEnds_ = lfEnds_ && !size.loneCr;
            } else {
                ++lineCount_;
                textBytes_ += lines[i].size;
            }
        }
    }
}

bool IniDocument::KeyWalk::Next(KeyView& key) {
    const std::vector<Line>& lines = doc_->lines_;
    for (; copy_ < headers_.size(); ++copy_) {
        if (line_ <= headers_[copy_])
            line_ = headers_[copy_] + 1;
        while (true) {
            if (run_) {
                if (run_->NextKey(key))
                    return true;
                run_.reset();
                ++line_;  // past the run
            }
            if (line_ >= lines.size() || lines[line_].kind == Kind::Header)
                break;
            const Line& line = lines[line_];
            if (line.kind == Kind::Run) {
                // Measured: what the runs hold is known, and need not be looked for.
                if (measured_)
                    run_.emplace(line.Text(), zeros_, lfEnds_);
                else
                    run_.emplace(line.Text());
                continue;
            }
            ++line_;
            if (line.kind == Kind::Key) {
                key = line.NameAndValue();
                return true;
            }
        }
    }
    return false;
}

IniDocument::KeyWalk IniDocument::WalkKeys(std::string_view section) const {
    return KeyWalk(*this, SectionHeaders(section));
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
    Line& line = lines_[index];
    // A run's last line may end in a line break of its text.
    const bool ended =
        !line.Eol().empty() ||
        (line.kind == Kind::Run && (line.Text().back() == '\n' || line.Text().back() == '\r'));
    if (!ended) {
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
    SetValues(section, {{key, value}});
}

std::size_t IniDocument::IsolateLine(std::size_t header, const char* at, bool lastCopy) {
    // A line that a rewrite of the section kept twice is there twice, with the same text.
    std::size_t i = header;
    for (std::size_t e = header + 1; e < lines_.size() && lines_[e].kind != Kind::Header; ++e) {
        const Line& entry = lines_[e];
        const bool holds = entry.kind == Kind::Run
                               ? at >= entry.data && at < entry.data + entry.size
                               : entry.data == at;
        if (holds) {
            i = e;
            if (!lastCopy)
                break;
        }
    }
    const Line entry = lines_[i];
    if (entry.kind != Kind::Run)
        return i;
    {
        // The run becomes the lines before, the line, and the lines after.
        const std::string_view text = entry.Text();
        const std::size_t offset = static_cast<std::size_t>(at - entry.data);
        std::size_t end = offset;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const std::size_t eolLength =
            end == text.size()                                                    ? 0
            : text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2
                                                                                  : 1;
        std::vector<Line> parts;
        if (offset > 0) {
            Line before = entry;
            before.size = static_cast<std::uint32_t>(offset);
            before.eol = 0;  // a line ending given to the run is its last line's
            parts.push_back(before);
        }
        const std::size_t index = i + parts.size();
        parts.push_back(ParseLine(text.substr(offset, end - offset), text.substr(end, eolLength)));
        const std::size_t rest = end + eolLength;
        if (rest < text.size()) {
            Line after = entry;
            after.data += rest;
            after.size -= static_cast<std::uint32_t>(rest);
            parts.push_back(after);
        } else if (entry.eol != 0) {
            parts.back().SetEol(entry.Eol());
        }
        lines_[i] = parts[0];
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i + 1), parts.begin() + 1,
                      parts.end());
        return index;
    }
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
    if (keys.empty())
        return;
    const std::size_t header = FirstHeader(section);
    if (header == lines_.size()) {
        AppendAtEnd(NewSectionLines(section, keys, std::vector<const Line*>(keys.size(), nullptr)));
        return;
    }
    // One walk of the section, until every key is found: the first line of each, and the
    // last line that is not blank, where the keys it lacks go. Only the lines that change
    // are split out of their runs.
    std::vector<Line> found(keys.size());  // no text: not found
    const char* last = lines_[header].data;
    std::size_t left = keys.size();
    VisitBody(header, [&](const Line& line) {
        if (line.kind != Kind::Blank)
            last = line.data;
        if (line.kind != Kind::Key)
            return true;
        const std::string_view name = line.Name();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (found[k].data || !SameName(name, keys[k].first))
                continue;
            found[k] = line;
            --left;
            break;
        }
        return left > 0;
    });
    // The keys the section lacks go after its last line, in their order.
    std::vector<Line> missing;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!found[k].data)
            missing.push_back(NewLine(
                std::string(keys[k].first) + "=" + EncodeValue(keys[k].second), newLineEnd_));
    if (!missing.empty()) {
        changed_ = true;
        const std::size_t at = IsolateLine(header, last, true);
        EnsureLastLineEnded(at);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      std::make_move_iterator(missing.begin()),
                      std::make_move_iterator(missing.end()));
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A line that already holds its value keeps its bytes.
        if (!found[k].data || found[k].Value() == keys[k].second)
            continue;
        const std::size_t at = IsolateLine(header, found[k].data, false);
        lines_[at] = NewLine(std::string(found[k].Name()) + "=" + EncodeValue(keys[k].second),
                             lines_[at].Eol());
        changed_ = true;
    }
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

bool IniDocument::ReplaceUnread(std::string_view section, const KeySource& keys) {
    const std::vector<std::size_t> headers = SectionHeaders(section);
    if (headers.size() != 1)
        return false;
    const std::size_t header = headers[0];
    const std::size_t at = header + 1;
    if (at >= lines_.size() || lines_[at].kind != Kind::Run || lines_[at].eol != 0 ||
        (at + 1 < lines_.size() && lines_[at + 1].kind != Kind::Header))
        return false;
    // Its lines against the keys, as ReplaceInPlace takes them: the line of each key in
    // turn, the very line a key is a view of or one of its name, unchanged with its value.
    std::vector<std::size_t> changes;  // the keys whose line changes
    std::vector<const char*> starts;   // where those lines start: a run holds each line once
    const char* lastKey = nullptr;     // where the last key line starts
    bool lastKeyEnded = true;          // and whether a line break ends it
    std::size_t k = 0;
    bool tail = false;  // past the key lines, in the blank lines and comments after them
    const std::string_view run = lines_[at].Text();
    const char* const runEnd = run.data() + run.size();
    const char* next = run.data();  // where the next line starts
    // Made only for a line that is not a key's own view: a save of a section as it was
    // loaded reads none of its lines again.
    std::optional<LineReader> reader;
    for (Line line; next < runEnd;) {
        if (!tail && k < keys.size()) {
            // The usual line: the one the key is a view of, "name=value" from the line's
            // start to its line break. Read from this run, it holds no line break, and
            // starts with neither a blank nor ";": a key line, unchanged.
            const auto [name, value] = keys[k];
            const char* const end = value.data() + value.size();
            if (name.data() == next && !name.empty() && value.data() == next + name.size() + 1 &&
                end <= runEnd && next[name.size()] == '=' &&
                (end == runEnd || *end == '\r' || *end == '\n')) {
                ++linesVisited_;
                lastKey = next;
                lastKeyEnded = end != runEnd;
                next = end == runEnd                                        ? end
                       : *end == '\r' && end + 1 < runEnd && end[1] == '\n' ? end + 2
                                                                            : end + 1;
                ++k;
                continue;
            }
        }
        if (!reader)
            reader.emplace(run);
        reader->SkipTo(static_cast<std::size_t>(next - run.data()));
        if (!reader->Next(line))
            break;
        next = line.data + line.size + line.Eol().size();
        ++linesVisited_;
        if (line.kind == Kind::Blank || line.kind == Kind::Comment) {
            tail = true;
            continue;
        }
        if (tail || line.kind != Kind::Key || k == keys.size())
            return false;
        const auto [name, value] = keys[k];
        const bool view = name.data() == line.data &&
                          value.data() == name.data() + name.size() + 1 &&
                          name.size() + 1 + value.size() == line.size;
        if (!view) {
            if (line.Name() != name)
                return false;  // a key out of its line's place
            if (line.Value() != value) {
                changes.push_back(k);
                starts.push_back(line.data);
            }
        }
        lastKey = line.data;
        lastKeyEnded = !line.Eol().empty();
        ++k;
    }
    // Each change splits the run: many are made over the section's lines instead.
    constexpr std::size_t kMostChanges = 64;
    if (k != keys.size() || changes.size() > kMostChanges)
        return false;
    for (const std::size_t c : changes) {
        const KeyView key = keys[c];
        CheckNewKey(key.first, key.second);
    }

    const std::string headerText = "[" + std::string(section) + "]";
    if (lines_[header].Text() != headerText || lines_[header].Eol() != newLineEnd_) {
        lines_[header] = NewLine(headerText, newLineEnd_);
        changed_ = true;
    }
    // A section that ended the file without a final line break still does.
    const bool endedFile = !lastKeyEnded;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const KeyView key = keys[changes[i]];
        std::string text = std::string(key.first) + "=";
        AppendEncodedValue(text, key.second);
        const std::size_t line = IsolateLine(header, starts[i], false);
        const bool last = starts[i] == lastKey && endedFile;
        lines_[line] = NewLine(std::move(text), last ? std::string_view() : newLineEnd_);
        changed_ = true;
    }
    return true;
}

void IniDocument::ReplaceSection(std::string_view section, const std::vector<KeyView>& keys) {
    CheckSectionName(section);
    // The usual save of a section read and not edited since: over its run where it stands.
    const auto keyAt = [&keys](std::size_t i) { return keys[i]; };
    if (!keys.empty() && ReplaceUnread(section, KeySource(keys.size(), keyAt)))
        return;
    ReplaceRead(section, keys);
}

void IniDocument::ReplaceSection(std::string_view section, const KeySource& keys) {
    CheckSectionName(section);
    if (keys.size() > 0 && ReplaceUnread(section, keys))
        return;
    std::vector<KeyView> all;
    all.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) all.push_back(keys[i]);
    ReplaceRead(section, all);
}

void IniDocument::ReplaceRead(std::string_view section, const std::vector<KeyView>& keys) {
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
