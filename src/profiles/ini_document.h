#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/byte_pieces.h"
#include "storage/file_bytes.h"

namespace brisko {

// A key and its value, as views into a document or a table that outlives them.
using KeyView = std::pair<std::string_view, std::string_view>;

// Keys given one at a time by their position, each made when asked for: a save of very many
// keys need not list them all first. Holds a reference to `keyAt`, which must outlive it.
class KeySource {
public:
    template <typename KeyAt>
    KeySource(std::size_t count, const KeyAt& keyAt)
        : count_(count), context_(&keyAt), call_([](const void* context, std::size_t i) {
              return (*static_cast<const KeyAt*>(context))(i);
          }) {}

    std::size_t size() const { return count_; }
    KeyView operator[](std::size_t i) const { return call_(context_, i); }

private:
    std::size_t count_;
    const void* context_;
    KeyView (*call_)(const void*, std::size_t);
};

// An INI file held as its bytes, read and changed by the rules the Windows private-profile
// functions follow (and so the mail client): lines end at LF, CR or CRLF; lines are trimmed;
// "[name]" opens a section; ";" starts a comment; the first "=" splits a key line; names
// match without regard to letter case; the first section and the first key of a name win;
// one pair of matching quotes around a value is dropped; a name or value ends at a zero
// byte, as the Windows functions' strings do.
//
// Every change touches only the lines it is about. All other bytes stay as they were,
// each line's own line ending included. Nothing has a size limit. The text is the file's
// 8-bit bytes, not decoded; a file that starts with the UTF-16 byte-order mark is a
// Unicode file to Windows, and is read and written as one: its text is seen through
// Windows-1252 (a character without a byte there reads as 0x81, which no new name or value
// of such a file may hold), and what is not changed goes back as the file's own units, in
// the order the mark gives (FF FE little-endian, FE FF big-endian).
class IniDocument {
public:
    explicit IniDocument(FileBytes bytes);
    // The same from a copy of `bytes`.
    explicit IniDocument(std::string_view bytes) : IniDocument(FileBytes(bytes)) {}
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;

    // The file's bytes, changes included.
    std::string Bytes() const;
    // The same for the last use of the document, as the pieces they are made of (views into
    // the document, valid while it lives): its lines are let go, and no copy of the file is
    // made. Only OriginalBytes() and the pieces are left.
    BytePieces TakePieces();
    // The bytes the document was made from.
    std::string_view OriginalBytes() const { return original_->View(); }
    bool IsUtf16() const { return unicodeView_ != nullptr; }
    // Whether an edit may have changed the bytes. False means Bytes() is OriginalBytes(),
    // so that a change that writes nothing needs no copy of the file to find that out.
    bool Changed() const { return changed_; }

    // The value of a key in the first section of that name, or nothing when absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The key names of the first section of that name, in file order, repeats included.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // For each key, the value of its first line in the first section of that name, or
    // nothing: one pass over that section, whatever the number of its keys. The views
    // point into the document.
    std::vector<std::optional<std::string_view>> FirstValues(
        std::string_view section, const std::vector<std::string_view>& keys) const;
    // What the views of the lookups point into, for a holder of views that outlives the
    // document.
    std::shared_ptr<const FileBytes> SharedText() const {
        return unicodeView_ ? unicodeView_ : original_;
    }
    // Every key line of every section of that name, each with its own value, in file order.
    std::vector<KeyView> KeysInEveryCopy(std::string_view section) const;
    // The same one at a time, for a reader of very many that needs no list of them all.
    class KeyWalk;
    KeyWalk WalkKeys(std::string_view section) const;

    // Replaces the value of the key where it stands, or adds the key after the last line
    // of its section, or adds the section at the end of the file.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // The same for several keys at once, as SetValue for each in turn would do, in one pass
    // over the section whatever its size.
    void SetValues(std::string_view section, const std::vector<KeyView>& keys);
    // Removes every line of the key in the first section of that name.
    void RemoveKey(std::string_view section, std::string_view key);
    // Removes every copy of the section: its header and its lines.
    void RemoveSection(std::string_view section);
    // Removes every copy of the section and writes the keys as one section where the
    // first copy stood (at the end of the file when there was none; nowhere when empty).
    void ReplaceSection(std::string_view section, const std::vector<KeyView>& keys);
    // The same with the keys asked for one at a time: a list of them all is made only
    // where the section is not the one the keys were read from, a few values changed.
    void ReplaceSection(std::string_view section, const KeySource& keys);

    // What keeps a text from being a key name that reads back as written: empty, a line
    // break or zero character, "=", a first "[" (a section header) or ";" (a comment), or
    // blanks at either end (trimmed away on reading).
    enum class KeyNameFault { None, Empty, LineBreakOrZero, EqualsSign, BadStart, EdgeBlanks };
    static KeyNameFault FaultOfKeyName(std::string_view key);

    // Refusals: what would not read back as written. Throws IniRefusal.
    static void CheckSectionName(std::string_view section);
    static void CheckKeyName(std::string_view key);
    static void CheckValue(std::string_view key, std::string_view value);
    // For a UTF-16 file: no character that Windows-1252 lacks.
    void CheckCodePage(std::string_view key, std::string_view value) const;
    // A text without the blanks that reading trims from lines, names and values.
    static std::string_view TrimBlanks(std::string_view text);
    // A value as it is written after "=": inside one extra pair of quotes when reading would
    // otherwise trim its blanks or drop its quotes.
    static std::string EncodeValue(std::string_view value);
    static void AppendEncodedValue(std::string& out, std::string_view value);

    // The names of the section headers in file order, each copy of a section once.
    std::vector<std::string_view> SectionNames() const;

    // How many lines the lookups of this document have walked so far: a measure of their
    // work that does not depend on the clock, kept to show that they stay linear.
    std::size_t LinesVisited() const { return linesVisited_; }

private:
    // `Run`: not one line but the whole lines of a section's body (or of what comes before
    // the first header) as they were read, none of them a header, kept as one span of
    // bytes. A file is read as its headers and the runs between them; a run is split into
    // its lines only when an edit is about its section, and lookups read it a line at a
    // time without keeping the lines. So a large file costs no record per line, and a
    // section nobody asked about goes back to the disk as the one piece it was.
    enum class Kind : std::uint8_t { Blank, Comment, Header, Key, Other, Run };
    // A line's parts point into the document's own storage: the bytes it was made from,
    // or the text of a line it added. Nothing is copied to parse a file. Kept small (a
    // file has a line for every few dozen bytes): its text, its kind, which line ending it
    // has; its name and value are found in the text when asked for. A run's text is all of
    // its bytes, line endings included; its own `eol` is a line ending given to its last
    // line, which had none, when lines were added after it.
    struct Line {
        const char* data = nullptr;
        std::uint32_t size = 0;
        std::uint8_t eol = 0;     // 0 none (a last line without one), LF, CR, CRLF
        bool eolFollows = false;  // its bytes lie right after the text
        Kind kind = Kind::Other;
        bool zero = false;  // holds a zero byte, where its name or value ends

        std::string_view Text() const { return {data, size}; }
        // A section's or a key's name; a key's value, as read.
        std::string_view Name() const;
        std::string_view Value() const;
        // A key's name and value at once: the line read once, not once for each.
        KeyView NameAndValue() const;
        // "\r\n", "\n", "\r" or "".
        std::string_view Eol() const;
        void SetEol(std::string_view ending);
    };
    // Where one copy of a section lies.
    struct Span {
        std::size_t header;
        std::size_t last;       // its last line that is not blank: new keys go after it
        std::size_t lastOwned;  // its last key or other line that is not a comment: removing
                                // the section ends here, so that blank lines and comments
                                // before the next header, which tell of that one, stay
        std::size_t end;        // the next header, or the number of lines
    };

    // Finds the headers: the rest of the file stays runs.
    void Parse();
    // Adds the whole lines of `text` to the end: as one run, or as lines where a run would
    // not fit a Line's size.
    void AddRun(std::string_view text);
    // Reads a stretch of whole lines a line at a time, as the file is read.
    class LineReader {
    public:
        explicit LineReader(std::string_view text);
        // The same for a text known to hold a zero byte or not (`zeros`), and known to end
        // every line in LF or CRLF (`lfEnds`): only LFs are looked for.
        LineReader(std::string_view text, bool zeros, bool lfEnds);
        // The next line; false after the last.
        bool Next(Line& line);
        // The next key line's name and value, as Line::NameAndValue gives them; false after
        // the last.
        bool NextKey(KeyView& key);
        // Goes on from `at`, the start of a later line.
        void SkipTo(std::size_t at);

    private:
        std::size_t Find(char c, std::size_t from) const;
        // The next line's text and its line ending.
        bool NextText(std::string_view& text, std::string_view& eol);

        std::string_view text_;
        bool zeros_;   // whether the text holds a zero byte at all
        bool lfEnds_;  // whether every line ends in LF or CRLF
        std::size_t start_ = 0;
        std::size_t nextCr_, nextLf_;  // the next of each, found a run of bytes at a time
    };
    // Calls `visit(line)` for each line of the body of the section whose header is at
    // `header`, runs read a line at a time, until it returns false; false when it did.
    template <typename Visit>
    bool VisitBody(std::size_t header, Visit&& visit) const;
    // The first header of that name, or lines_.size().
    std::size_t FirstHeader(std::string_view section) const;
    // Splits every run of the section's body at `header` into its lines, for an edit.
    void ExpandBody(std::size_t header);
    // The index of the line of the section at `header` whose text starts at `at` (the
    // header itself when none does), split out of its run if it stands in one: the first
    // such line, or the last.
    std::size_t IsolateLine(std::size_t header, const char* at, bool lastCopy);
    // `mayHoldZero` false: the caller knows the text has no zero byte, so it is not searched.
    static Line ParseLine(std::string_view text, std::string_view eol, bool mayHoldZero = true);
    // A line of new text, kept in the document's storage.
    Line NewLine(std::string text, std::string_view eol);
    // The printed file as pieces of text, those that lie together in memory joined.
    std::vector<std::string_view> PrintedRuns() const;
    std::string Join(const std::vector<std::string_view>& runs) const;
    // A UTF-16 file's runs as the file's own bytes: a run read from the file as a view of
    // its units, one we wrote encoded into the document's storage.
    BytePieces Utf16Pieces(const std::vector<std::string_view>& runs);
    Span SpanAt(std::size_t header) const;
    // Where the copies of a section lie, their lines split out of their runs for an edit.
    std::vector<Span> SectionSpans(std::string_view section);
    std::optional<Span> FirstSpan(std::string_view section);
    // The copies' headers, for a reader.
    std::vector<std::size_t> SectionHeaders(std::string_view section) const;
    void EnsureLastLineEnded(std::size_t index);
    // For each key, the line of these spans that holds it exactly so, or null.
    std::vector<const Line*> UnchangedLines(const std::vector<Span>& spans,
                                            const std::vector<KeyView>& keys) const;
    // ReplaceSection on a section that is one copy, still one run of key lines (blank lines
    // and comments after them), whose keys come as its lines do with a few values changed:
    // only the lines that change are split out of the run. False (with nothing changed)
    // where that does not fit.
    bool ReplaceUnread(std::string_view section, const KeySource& keys);
    // ReplaceSection where ReplaceUnread does not fit.
    void ReplaceRead(std::string_view section, const std::vector<KeyView>& keys);
    // ReplaceSection on a section that is one copy of key lines alone, over its lines where
    // they stand: the lines that hold their key already are neither copied nor moved. False
    // (with nothing changed) where that does not fit.
    bool ReplaceInPlace(std::string_view section, const Span& span,
                        const std::vector<KeyView>& keys);
    // Its steps. What becomes of each key: its line as it stands, a new line, or a copy of
    // the line elsewhere that holds it; known, and every new key checked, before a change.
    enum class Fate : std::uint8_t { Stays, New, Copied };
    struct InPlacePlan {
        std::vector<Fate> fates;
        std::vector<Line> copied;  // taken at once: the line may be written over before
        std::size_t newBytes = 0;  // the new lines' text
    };
    // Nothing where a line would move: the section is then made anew.
    std::optional<InPlacePlan> PlanInPlace(std::string_view section, const Span& span,
                                           const std::vector<KeyView>& keys) const;
    // The header and the keys' lines as planned; whether a line changed.
    bool PutPlannedLines(std::string_view section, const Span& span,
                         const std::vector<KeyView>& keys, const InPlacePlan& plan);
    // Every one of the `count` key lines from `first` ends in a line break but the last,
    // which ends the file without one where the section did (`endedFile`). Of the first
    // `kept`, which stood there before, only the last can lack one. Whether a line changed.
    bool EndSectionLines(std::size_t first, std::size_t count, std::size_t kept, bool endedFile);
    // Throws IniRefusal for a key that would not read back as written.
    void CheckNewKey(std::string_view key, std::string_view value) const;
    // The header and a line for each key: an unchanged one as it stands, else new text.
    std::vector<Line> NewSectionLines(std::string_view section, const std::vector<KeyView>& keys,
                                      const std::vector<const Line*>& unchanged);
    void AppendAtEnd(std::vector<Line> lines);
    // Whether two runs of lines print the same bytes.
    static bool SameBytes(const Line* a, std::size_t aCount, const Line* b, std::size_t bCount);

    std::shared_ptr<const FileBytes> original_;
    std::shared_ptr<const FileBytes> unicodeView_;  // a UTF-16 file's units as bytes
    bool bigEndian_ = false;                        // a UTF-16 file's order of bytes
    std::string_view text_;                         // what the lines are read from
    std::deque<std::string> added_;
    std::vector<Line> lines_;
    std::string_view newLineEnd_;  // the line ending for lines this document adds
    bool changed_ = false;
    mutable std::size_t linesVisited_ = 0;
};

class IniDocument::KeyWalk {
public:
    // The next key line; false after the last. The views point into the document.
    bool Next(KeyView& key);
    // How many lines the copies hold, and how many bytes: bounds for the number of keys and
    // for their names and values together. Counted when first asked for.
    std::size_t LineCount() {
        Measure();
        return lineCount_;
    }
    std::size_t TextBytes() {
        Measure();
        return textBytes_;
    }

private:
    friend class IniDocument;
    explicit KeyWalk(const IniDocument& doc, std::vector<std::size_t> headers);

    const IniDocument* doc_;
    std::vector<std::size_t> headers_;
    std::size_t copy_ = 0;           // the copy being walked
    std::size_t line_ = 0;           // the next entry of lines_ to look at, in that copy
    std::optional<LineReader> run_;  // the run being read, if any
    void Measure();
    bool measured_ = false;
    std::size_t lineCount_ = 0;
    std::size_t textBytes_ = 0;
    bool zeros_ = false;  // a zero byte in any copy
    bool lfEnds_ = true;  // every line of every copy ends in LF or CRLF
};

}  // namespace brisko
