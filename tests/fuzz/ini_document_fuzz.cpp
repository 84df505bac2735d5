// Arbitrary bytes as a settings file, then a few edits chosen by the input, and after each
// the promises of the INI document: parsing then printing gives the same bytes; every line
// the edit is not about survives byte for byte; what was accepted reads back as written;
// no other section changes; a file with LF line ends alone never gets a CR.
// Run by the tests over the corpus in corpus/; scripts/fuzz.sh runs it for longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/name_compare.h"
#include "base/windows1252.h"
#include "profiles/ini_document.h"
#include "profiles/ini_errors.h"

namespace {

using brisko::IniDocument;

// Takes texts off the input: a length byte, then that many bytes.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}
    std::string Text(std::size_t most = 24) {
        if (bytes_.empty())
            return {};
        const std::size_t n = std::min<std::size_t>(
            static_cast<unsigned char>(bytes_[0]) % (most + 1), bytes_.size() - 1);
        std::string text(bytes_.substr(1, n));
        bytes_.remove_prefix(n + 1);
        return text;
    }
    int Choice(int count) {
        if (bytes_.empty())
            return 0;
        const int c = static_cast<unsigned char>(bytes_[0]) % count;
        bytes_.remove_prefix(1);
        return c;
    }
    std::string Rest() { return std::string(std::exchange(bytes_, {})); }

private:
    std::string_view bytes_;
};

void Check(bool promise, const char* what) {
    if (!promise) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The file's text as lines, each with the section it stands in: an oracle of its own, so
// that a fault of the document's parser does not hide itself. A UTF-16 file (either byte
// order) is seen one byte a unit, through the code page.
struct Line {
    std::string text;  // with its line ending
    std::string section;
    bool header = false;
    std::string key;  // for a key line
};

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A name as Windows reads it: trimmed, and ending at a zero byte.
std::string Name(std::string_view s) {
    s = Trim(s);
    return std::string(s.substr(0, std::min(s.find('\0'), s.size())));
}

std::vector<Line> Lines(std::string bytes) {
    const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool big = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (little || big) {
        const std::size_t low = big ? 1 : 0;
        std::string view;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            view.push_back(
                brisko::ToWindows1252Byte(
                    static_cast<char16_t>(static_cast<unsigned char>(bytes[i + low]) |
                                          static_cast<unsigned char>(bytes[i + 1 - low]) << 8))
                    .value_or('\x81'));
        bytes = view;
    }
    std::vector<Line> lines;
    std::string section = "\x01(none)";
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        std::size_t next =
            end == std::string::npos ? bytes.size()
            : (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? end + 2
                                                                                       : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        Line line;
        line.text = bytes.substr(start, next - start);
        const std::string_view t = Trim(std::string_view(bytes).substr(start, end - start));
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = Name(t.substr(1, t.find(']') - 1));
            line.header = true;
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos) {
            line.key = Name(t.substr(0, t.find('=')));
        }
        line.section = section;
        lines.push_back(line);
        start = next;
    }
    return lines;
}

// Every line of `before` that the edit is not about stands in `after`, byte for byte and
// in the same order. (Lines that come together may read as other lines: "a\r" and a blank
// "\n" after it are "a\r\n" once the line between them is gone, which changes nothing.)
bool OtherLinesSurvive(const std::string& before, const std::string& after,
                       const std::string& section, const std::string& key, int kind) {
    const std::vector<Line> was = Lines(before);
    std::string rest;  // after, in the same one-byte-a-unit view
    for (const Line& line : Lines(after)) rest += line.text;
    std::size_t at = 0;
    bool inFirstCopy = false, seenCopy = false;
    for (const Line& line : was) {
        const bool ours = brisko::SameName(line.section, section);
        if (line.header) {
            inFirstCopy = ours && !seenCopy;
            seenCopy = seenCopy || ours;
        }
        const bool about =
            (kind == 1 || kind == 2) ? ours : inFirstCopy && brisko::SameName(line.key, key);
        if (about)
            continue;
        const std::size_t found = rest.find(line.text, at);
        if (found == std::string::npos)
            return false;
        at = found + line.text.size();
    }
    return true;
}

bool LfOnly(std::string_view bytes) {
    return bytes.find('\n') != std::string_view::npos && bytes.find('\r') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::string section = input.Text(8);
    const std::string key = input.Text(8);
    const std::string value = input.Text(16);
    const int edits = input.Choice(4) + 1;
    std::vector<int> kinds;
    for (int i = 0; i < edits; ++i) kinds.push_back(input.Choice(4));
    const std::string file = input.Rest();

    IniDocument doc(file);
    Check(doc.Bytes() == file, "parse then print gives the same bytes");
    const bool utf16 = doc.IsUtf16();
    for (const int kind : kinds) {
        // Each edit on the file as it is then, as every change of the file service reads it
        // afresh. (Within one document, lines that came together when one between them went
        // stay apart: "a\r" and "\n" take a new line between them where a reader sees
        // "a\r\n".)
        const std::string before = doc.Bytes();
        doc = IniDocument(before);
        bool accepted = true;
        try {
            switch (kind) {
                case 0:
                    doc.SetValue(section, key, value);
                    break;
                case 1:
                    doc.ReplaceSection(section, {{key, value}, {key + "2", value}});
                    break;
                case 2:
                    doc.RemoveSection(section);
                    break;
                default:
                    doc.RemoveKey(section, key);
                    break;
            }
        } catch (const brisko::IniRefusal&) {
            accepted = false;
        }
        const std::string after = doc.Bytes();
        Check(IniDocument(after).Bytes() == after, "what is printed parses back to itself");
        Check(doc.Changed() || after == before, "an edit that reports no change made none");
        Check(brisko::Joined(doc.TakePieces()) == after,
              "the pieces a save writes out are the bytes");
        doc = IniDocument(after);
        if (!accepted) {
            Check(after == before, "a refused edit changes nothing");
            continue;
        }
        Check(OtherLinesSurvive(before, after, section, key, kind),
              "every line the edit is not about survives byte for byte");
        if (!utf16 && LfOnly(before))
            Check(after.find('\r') == std::string::npos, "an LF-only file gets no CR");
        const IniDocument reread(after);
        if (kind == 0 || kind == 1)
            Check(reread.Value(section, key) == value, "what was written reads back as written");
        if (kind == 1)
            Check(reread.Value(section, key + "2") == value,
                  "every key of a new section reads back");
        if (kind == 2)
            Check(!reread.Value(section, key), "a removed section is gone");
    }
    return 0;
}
