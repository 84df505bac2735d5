// Byte-exact tests of the INI document: for each fixture, the bytes after a change, so that
// any stray change to another line shows as a failure.
#include "profiles/ini_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"

#include <functional>

#include "profiles/ini_errors.h"

namespace brisko {
namespace {

using test::Bytes;

// One row of an edit table: a document is parsed from `before`, `edit` is applied to it and the
// result must equal `after` byte for byte. The texts are std::string rather than char pointers so
// that a row can hold zero bytes, which Bytes() keeps.
struct EditCase {
    const char* what;
    std::string before;
    // May make several calls in a row on the same document, which is how later tests check that
    // one edit finds its place after another.
    std::function<void(IniDocument&)> edit;
    std::string after;
};

// Each row gets a document of its own, so a failing row cannot upset the next. The untouched
// document is compared first: a difference there comes from parsing and not from the edit. The
// pieces are taken last, after the other reading is done.
void ExpectEdits(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) {
        IniDocument doc(c.before);
        EXPECT_EQ(doc.Bytes(), c.before) << c.what << ": parsing alone changed the bytes";
        c.edit(doc);
        EXPECT_EQ(doc.Bytes(), c.after) << c.what;
        // What a save writes out: the same bytes, as pieces of the document.
        EXPECT_EQ(Joined(doc.TakePieces()), c.after) << c.what << ", as pieces";
    }
}

// Makes the edit without running it, so a refusal is thrown when the row is run and not while the
// table is built. The value is copied, but `s` and `k` are kept as bare pointers: pass literals,
// or strings that outlive the returned function.
auto Set(const char* s, const char* k, std::string v) {
    return [=](IniDocument& d) { d.SetValue(s, k, v); };
}

// Holds what the edits must leave alone: a comment before the first section, a blank line between
// two sections, and CRLF at every line, the last one included.
const std::string kCrlf =
    "; Eudora settings\r\n[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\n\r\n[Other]\r\nx=1\r\n";

// A new line gets LF in the rows where all line ends are LF, and CRLF in the mixed and the empty
// file. A new key goes after the section's last line that is not blank, even when that is "[ no
// close", which is no header. With a BOM before it, "[A]" is not read as a header either, so the
// edit adds a second [A] at the end. A replaced line loses its indentation and spacing but keeps
// its own line end.
TEST(IniDocumentEdits, SetValueTouchesOnlyItsLine) {
    ExpectEdits({
        {"crlf: replace", kCrlf, Set("Settings", "RealName", "Bob"),
         "; Eudora "
         "settings\r\n[Settings]\r\nRealName=Bob\r\nPOPAccount=ann\r\n\r\n[Other]\r\nx=1\r\n"},
        {"crlf: add a key after the section's last line, before its blank line", kCrlf,
         Set("settings", "ReturnAddress", "a@b"),
         "; Eudora "
         "settings\r\n[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=a@b\r\n\r\n["
         "Other]\r\nx=1\r\n"},
        {"crlf: add a section at the end", kCrlf, Set("New", "k", "v"), kCrlf + "[New]\r\nk=v\r\n"},
        {"key names ignore letter case and keep the file's spelling", kCrlf,
         Set("SETTINGS", "realname", "Cy"),
         "; Eudora "
         "settings\r\n[Settings]\r\nRealName=Cy\r\nPOPAccount=ann\r\n\r\n[Other]\r\nx=1\r\n"},
        {"the same value writes nothing", "[A]\r\n  k  =  v  \r\n", Set("A", "k", "v"),
         "[A]\r\n  k  =  v  \r\n"},
        {"an empty value stays a key", "[A]\r\nk=v\r\n", Set("A", "k", ""), "[A]\r\nk=\r\n"},
        {"lf only: new lines use lf", "[A]\nk=1\n", Set("A", "j", "2"), "[A]\nk=1\nj=2\n"},
        {"lf only: new section", "[A]\nk=1\n", Set("B", "j", "2"), "[A]\nk=1\n[B]\nj=2\n"},
        {"mixed: each line keeps its ending", "[A]\r\nk=1\nj=2\r", Set("A", "k", "9"),
         "[A]\r\nk=9\nj=2\r"},
        {"mixed: new lines use crlf", "[A]\r\nk=1\nj=2\r", Set("A", "n", "3"),
         "[A]\r\nk=1\nj=2\rn=3\r\n"},
        {"cr only", "[A]\rk=1\r", Set("A", "k", "2"), "[A]\rk=2\r"},
        {"no final line break: replace keeps it so", "[A]\r\nk=1", Set("A", "k", "5"),
         "[A]\r\nk=5"},
        {"no final line break: add a key", "[A]\r\nk=1", Set("A", "j", "2"),
         "[A]\r\nk=1\r\nj=2\r\n"},
        {"no final line break: add a section", "[A]\r\nk=1", Set("B", "j", "2"),
         "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
        {"empty file", "", Set("A", "k", "v"), "[A]\r\nk=v\r\n"},
        {"comments stay; # is no comment", "[A]\r\n;k=1\r\n#k=2\r\nk=3\r\n", Set("A", "k", "4"),
         "[A]\r\n;k=1\r\n#k=2\r\nk=4\r\n"},
        {"indented line rewritten as key=value", "  [ A ]  \r\n   k  =  v  \r\nj = 1\r\n",
         Set("A", "k", "w"), "  [ A ]  \r\nk=w\r\nj = 1\r\n"},
        {"first copy of a section and of a key", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n",
         Set("A", "k", "9"), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        {"keys before the first section belong to none", "k=0\r\n[A]\r\nk=1\r\n",
         Set("A", "k", "2"), "k=0\r\n[A]\r\nk=2\r\n"},
        {"lines without = stay", "[A]\r\njunk line\r\nk=1\r\n[ no close\r\n", Set("A", "j", "2"),
         "[A]\r\njunk line\r\nk=1\r\n[ no close\r\nj=2\r\n"},
        {"a UTF-8 BOM belongs to the first line", "\xEF\xBB\xBF[A]\r\nk=1\r\n", Set("A", "k", "2"),
         "\xEF\xBB\xBF[A]\r\nk=1\r\n[A]\r\nk=2\r\n"},
        {"high and zero bytes elsewhere stay", Bytes("[A]\r\nn=\xE9\0\xFF\r\nk=1\r\n\x01\r\n"),
         Set("A", "k", "2"), Bytes("[A]\r\nn=\xE9\0\xFF\r\nk=2\r\n\x01\r\n")},
        {"a 5000-character value", "[A]\r\nk=" + std::string(5000, 'v') + "\r\n",
         Set("A", "k", std::string(5000, 'w')), "[A]\r\nk=" + std::string(5000, 'w') + "\r\n"},
        {"a blank-edged value is quoted", "[A]\r\nk=1\r\n", Set("A", "k", " x "),
         "[A]\r\nk=\" x \"\r\n"},
        {"a quoted value is quoted once more", "[A]\r\nk=1\r\n", Set("A", "k", "'q'"),
         "[A]\r\nk=\"'q'\"\r\n"},
        {"an empty section gets its first key", "[A]\r\n\r\n[B]\r\n", Set("A", "k", "1"),
         "[A]\r\nk=1\r\n\r\n[B]\r\n"},
    });
}

// Several keys set in one pass give the bytes that setting them one after the other gives,
// whether each key is there, holds its value already, is missing or has no section yet.
TEST(IniDocumentEdits, SettingSeveralKeysAtOnceIsSettingEachInTurn) {
    // Picked for their values as well as their names: " b@y " has blank edges and so must be
    // stored in quotes, and the empty Save must still be written as a key.
    const std::vector<KeyView> identity = {
        {"RealName", "Bo"}, {"POPAccount", "bo"}, {"ReturnAddress", " b@y "}, {"Save", ""}};
    // In the second file realname=Bo holds its value already, and the later RealName=Old is a
    // duplicate that stays. Its POPAccount stands in the second [Settings], where an edit does not
    // look, so the first copy gets a new line. The file with RealName and REALNAME names one key
    // twice: the later value, C, must win.
    const std::vector<std::pair<std::string, std::vector<KeyView>>> cases = {
        {kCrlf, identity},
        {"[settings]\r\nrealname=Bo\r\nSave=x\r\nRealName=Old\r\n[Settings]\r\nPOPAccount=1\r\n",
         identity},
        {"[Settings]\nx=1\n\n; next\n[B]\n", identity},
        {"[B]\r\nk=1", identity},
        {"[Settings]\r\nx=1", identity},
        {"", identity},
        {"[Settings]\r\nRealName=A\r\n", {{"RealName", "B"}, {"REALNAME", "C"}}},
        {"[Settings]\r\nRealName=A\r\n", {}},
    };
    // Setting the keys one by one is the yardstick, so no expected bytes are written out here.
    // Changed() is compared too, since equal bytes alone would not show a wrong report.
    for (const auto& [file, keys] : cases) {
        IniDocument each(file), once(file);
        for (const auto& [key, value] : keys) each.SetValue("Settings", key, value);
        once.SetValues("Settings", keys);
        EXPECT_EQ(once.Bytes(), each.Bytes()) << file;
        EXPECT_EQ(once.Changed(), each.Changed()) << file;
    }
    // A refused value changes nothing, wherever it stands among the keys.
    IniDocument doc(kCrlf);
    // The good key comes first on purpose: if SetValues wrote RealName before it had checked
    // POPAccount, the document would be left half edited.
    EXPECT_THROW(doc.SetValues("Settings", {{"RealName", "B"}, {"POPAccount", "a\r\nb"}}),
                 IniRefusal);
    EXPECT_FALSE(doc.Changed());

    // One pass over the section, whatever its size.
    std::string big = "[Settings]\r\n";
    // None of these names is among the four keys of `identity`, so a search for any of them runs
    // through the whole section.
    for (int i = 0; i < 5000; ++i) big += "Key" + std::to_string(i) + "=1\r\n";
    IniDocument large(big);
    large.SetValues("Settings", identity);
    // Four separate searches would visit about 4 * 5000 = 20000 lines. The limit of 10010 leaves
    // room for two looks at each line and a few more, whatever the number of keys.
    EXPECT_LE(large.LinesVisited(), 2 * 5000 + 10u);
}

// Removing or replacing a section takes its header and its lines up to the last key; blank lines
// and comments after that key stay, as they may belong to the next section. RemoveKey drops every
// copy of the key within the section, k and K alike, whereas SetValue changes the first copy
// alone.
TEST(IniDocumentEdits, SectionsAndKeysGoWhole) {
    // Two copies of one section, spelled differently, with another section between them. The
    // comment in the second copy stands before its key and so goes with it, while the blank line
    // after each copy stays.
    const std::string dup =
        "[Brisko]\r\nP1={a}\r\n\r\n[Settings]\r\nx=1\r\n[brisko]\r\n; "
        "hand-made\r\nP2={b}\r\n\r\n[Z]\r\n";
    ExpectEdits({
        {"remove a section: header and lines, the blank line after stays", kCrlf,
         [](IniDocument& d) { d.RemoveSection("Settings"); },
         "; Eudora settings\r\n\r\n[Other]\r\nx=1\r\n"},
        {"comments between keys go with the section, a comment on the next section stays",
         "[B]\r\nk=1\r\n; about k2\r\nk2=2\r\n; the settings:\r\n[S]\r\n",
         [](IniDocument& d) {
             d.ReplaceSection("B", {{"k", "9"}});
         },
         "[B]\r\nk=9\r\n; the settings:\r\n[S]\r\n"},
        {"remove an absent section", kCrlf, [](IniDocument& d) { d.RemoveSection("None"); }, kCrlf},
        {"remove every copy", dup, [](IniDocument& d) { d.RemoveSection("BRISKO"); },
         "\r\n[Settings]\r\nx=1\r\n\r\n[Z]\r\n"},
        {"replace every copy by one where the first stood", dup,
         [](IniDocument& d) {
             // P1 comes from the first copy and P2 from the second: both end up in the one section
             // that is left, and the header takes the spelling given in the call.
             d.ReplaceSection("Brisko", {{"P1", "{a}"}, {"P2", "{c}"}});
         },
         "[Brisko]\r\nP1={a}\r\nP2={c}\r\n\r\n[Settings]\r\nx=1\r\n\r\n[Z]\r\n"},
        {"replace an absent section: at the end", "[S]\nx=1",
         [](IniDocument& d) {
             d.ReplaceSection("B", {{"k", "v"}});
         },
         "[S]\nx=1\n[B]\nk=v\n"},
        {"replace with nothing removes it", "[S]\r\n[B]\r\nk=v\r\n",
         [](IniDocument& d) { d.ReplaceSection("B", {}); }, "[S]\r\n"},
        {"replace the last section of a file without a final line break", "[S]\r\n[B]\r\nk=v",
         [](IniDocument& d) {
             // The section stands last without a line break, and its replacement ends the same
             // way. A section added at the end, as in the row for the absent one, does get a
             // break.
             d.ReplaceSection("B", {{"k", "w"}});
         },
         "[S]\r\n[B]\r\nk=w"},
        {"remove a key", "[A]\r\nk=1\r\nj=2\r\nK=3\r\n[B]\r\nk=4\r\n",
         [](IniDocument& d) { d.RemoveKey("a", "k"); }, "[A]\r\nj=2\r\n[B]\r\nk=4\r\n"},
    });
}

// A section of key lines alone is replaced over its lines where they stand: what holds its
// key already keeps its bytes, and the section's end keeps its shape.
// Sections are kept unread until an edit is about them, and then only the lines it
// changes are taken out of the rest: edits one after another in one document, where what
// an earlier one did (a line break given to the file's last line, a line kept twice by a
// rewrite, lines added after a section) decides where a later one goes.
TEST(IniDocumentEdits, EditsInTurnOnSectionsKeptWholeGoWhereTheRulesSay) {
    ExpectEdits({
        {"a line break given to an unread last section, then keys added to it",
         "[A]\r\nx=1\r\n[B]\r\ny=2",
         [](IniDocument& d) {
             // Adding [C] first has to end the line y=2 with a CRLF, or the new header would be
             // glued to it. From here on [B] is no longer the end of the file.
             d.SetValue("C", "k", "v");
             // Goes after y=2 and before [C], not at the end of the file, where [B] ended when the
             // document was parsed.
             d.SetValue("B", "z", "3");
             d.SetValue("b", "Y", "4");
         },
         "[A]\r\nx=1\r\n[B]\r\ny=4\r\nz=3\r\n[C]\r\nk=v\r\n"},
        {"the last line of an unread section removed after a section was added",
         "[A]\r\nx=1\r\n[B]\r\ny=2",
         [](IniDocument& d) {
             d.SetValue("C", "k", "v");
             // The line break that y=2 was given goes with the line; left behind, it would show as
             // a blank line before [C].
             d.RemoveKey("B", "y");
         },
         "[A]\r\nx=1\r\n[B]\r\n[C]\r\nk=v\r\n"},
        {"a line kept twice by a rewrite: new keys after the last copy, the first changed",
         "[S]\nk=1\n\n; c\n[T]\nq=1\n",
         [](IniDocument& d) {
             std::vector<KeyView> keys = d.KeysInEveryCopy("S");
             // Appending an element of the same vector is allowed, even if the vector has to grow
             // for it. ReplaceSection then gets k=1 twice and must write two lines.
             keys.push_back(keys[0]);
             d.ReplaceSection("S", keys);
             // Lands below "; c": a new key goes after the last line that is not blank, comments
             // included, although the replacement before it left that comment outside the lines it
             // wrote.
             d.SetValue("S", "n", "2");
             d.SetValue("S", "k", "3");
         },
         "[S]\nk=3\nk=1\n\n; c\nn=2\n[T]\nq=1\n"},
        {"an unread section saved with one value changed, its header spelled anew",
         "[brisko]\nA=1\nB=2\nC=3\n\n; x\n[T]\nq=1\n",
         [](IniDocument& d) {
             std::vector<KeyView> keys = d.KeysInEveryCopy("Brisko");
             // The middle key is changed, so that there is an unchanged line on both sides of the
             // rewritten one. The header differs as well, by its capital letter.
             keys[1].second = "two";
             d.ReplaceSection("Brisko", keys);
         },
         "[Brisko]\nA=1\nB=two\nC=3\n\n; x\n[T]\nq=1\n"},
        {"an unread section that ends the file without a line break, its last value changed",
         "[Brisko]\r\nA=1\r\nB=2",
         [](IniDocument& d) {
             std::vector<KeyView> keys = d.KeysInEveryCopy("Brisko");
             // The blank edges call for quotes, and the line is the last of the file, so it must
             // also stay without a line break.
             keys[1].second = " 2 ";
             d.ReplaceSection("Brisko", keys);
         },
         "[Brisko]\r\nA=1\r\nB=\" 2 \""},
        {"an unread section of CR line ends that ends the file without one, a first value "
         "changed",
         "[Brisko]\rA=1\rB=2\rC=3",
         [](IniDocument& d) {
             std::vector<KeyView> keys = d.KeysInEveryCopy("Brisko");
             // In the expected bytes the header and the changed line both end in CRLF, while B=2
             // keeps its CR and C=3 still has no line break.
             keys[0].second = "one";
             d.ReplaceSection("Brisko", keys);
         },
         "[Brisko]\r\nA=one\r\nB=2\rC=3"},
        {"lines that end in CR alone", "[S]\rk=1\r\r[T]\rq=1",
         [](IniDocument& d) {
             // `a` comes first in the list but after k in the file: k is changed where it stands
             // and keeps its CR, and the missing `a` is added below it with CRLF, before the blank
             // line.
             d.SetValues("S", {{"a", "1"}, {"k", "2"}});
             // q holds its value already, yet its line needs a line break before r can follow.
             d.SetValues("T", {{"q", "1"}, {"r", "2"}});
         },
         "[S]\rk=2\ra=1\r\n\r[T]\rq=1\r\nr=2\r\n"},
    });
}

// A line stays as it is when it already reads as the wanted key and value: "a = 1" is kept for
// a=1, spaces and LF included. If the section ends the file without a line break, so does its
// replacement, whether keys are added or dropped; SetValue on such a file ends its new line with a
// break instead. Where B=2 takes the place of A=1, A=1 must still come out after it.
TEST(IniDocumentEdits, ReplacingASectionOfKeysTouchesOnlyTheLinesThatDiffer) {
    // Both functions capture by copy, so each row keeps its own key list after the argument is
    // gone.
    auto replace = [](std::vector<KeyView> keys) {
        return [=](IniDocument& d) { d.ReplaceSection("B", keys); };
    };
    ExpectEdits({
        {"one key changed: the others keep their spacing and line ends",
         "[B]\r\na = 1\nb=2\r\nc=3\r\n[S]\r\n", replace({{"a", "1"}, {"b", "9"}, {"c", "3"}}),
         "[B]\r\na = 1\nb=9\r\nc=3\r\n[S]\r\n"},
        {"keys added to a section that ends the file without a line break", "[B]\r\nk=1",
         replace({{"k", "1"}, {"j", "2"}}), "[B]\r\nk=1\r\nj=2"},
        {"keys added after a header that ends the file", "[S]\r\n[B]", replace({{"k", "v"}}),
         "[S]\r\n[B]\r\nk=v"},
        {"the last keys dropped from a section that ended the file", "[B]\r\nk=1\r\nj=2",
         replace({{"k", "1"}}), "[B]\r\nk=1"},
        {"a later key holds the line an earlier one writes over", "[B]\r\nA=1\r\n[S]\r\n",
         replace({{"B", "2"}, {"A", "1"}}), "[B]\r\nB=2\r\nA=1\r\n[S]\r\n"},
        {"keys that change places", "[B]\r\nx=1\r\ny=2\r\n", replace({{"y", "2"}, {"x", "1"}}),
         "[B]\r\ny=2\r\nx=1\r\n"},
        {"the header is written as the section is named", "[ b ]\r\nx=1\r\n", replace({{"x", "1"}}),
         "[B]\r\nx=1\r\n"},
        {"a new line takes the file's line end", "[B]\nx=1\ny=2\n",
         replace({{"x", "0"}, {"y", "2"}}), "[B]\nx=0\ny=2\n"},
    });
}

// One file with a line for each reading rule: text after the closing bracket is ignored, blanks
// around key and value are trimmed, one matching pair of quotes is taken off, the first "="
// divides the line, and ";" starts a comment only at the start of a line.
TEST(IniDocumentReading, FollowsTheWindowsRules) {
    const IniDocument doc(
        Bytes("top=0\r\n"
              "\t[ Settings ] trailing\r\n"
              "RealName = Ann Example \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Lone=\"\r\n"
              "Mismatch=\"x'\r\n"
              "Inline=a ;b\r\n"
              "; comment=1\r\n"
              "#hash=2\r\n"
              "Empty=\r\n"
              "Eq=a=b\r\n"
              "Dup=first\r\n"
              "dup=second\r\n"
              "nokey\r\n"
              "[settings]\r\n"
              "Later=hidden\r\n"));
    // An empty string and nullopt are different answers: "Empty=" is a key that holds nothing,
    // while nullopt means that the section has no such key. Later is nullopt because it stands in
    // the second copy of the section.
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
        {"RealName", "Ann Example"},
        {"Quoted", "  spaced  "},
        {"Single", "x"},
        {"Lone", "\""},
        {"Mismatch", "\"x'"},
        {"Inline", "a ;b"},
        {"#hash", "2"},
        {"Empty", ""},
        {"Eq", "a=b"},
        {"DUP", "first"},
        {"top", std::nullopt},
        {"; comment", std::nullopt},
        {"Later", std::nullopt},
        {"nokey", std::nullopt},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(doc.Value("SETTINGS", key), value) << key;
    // Lists the keys of the first copy in file order and does not merge duplicates: Dup and dup
    // both appear, although Value finds the first of them for either spelling.
    EXPECT_EQ(doc.KeyNames("Settings"),
              (std::vector<std::string>{"RealName", "Quoted", "Single", "Lone", "Mismatch",
                                        "Inline", "#hash", "Empty", "Eq", "Dup", "dup"}));
    EXPECT_TRUE(doc.KeyNames("Absent").empty());
    // Unlike Value and KeyNames, this one goes on into the second [settings], so a section
    // rewritten from its result keeps the keys of later copies.
    EXPECT_EQ(doc.KeysInEveryCopy("settings").back(), (KeyView{"Later", "hidden"}));
}

// A walk over the keys that has measured the section first reads it by what it found (no
// zero byte, every line ending in LF or CRLF) and looks for less, and takes each key's name
// and value out of its line in one go: it must read every line as a reading line by line
// does, whatever ends the lines and wherever a CR, a LF or
// a zero falls among the bytes the measure takes together.
TEST(IniDocumentReading, AMeasuredWalkReadsTheKeysAsEveryReadingDoes) {
    // The last two hold two line ends each, CR then CRLF, and LF then CR, so they put an empty
    // line after the line they close.
    const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    // A fixed seed, so that a failing round can be run again with the same data.
    unsigned seed = 7;
    // Gives a number from 0 to below - 1; `below` must not be 0. The unsigned arithmetic wraps by
    // definition, and the upper bits are used because the low bits of such a generator repeat
    // after a short period.
    auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // The line ends depend on the round modulo 3, zero bytes on modulo 7 and the section's place
    // on modulo 2, so every combination comes up within 42 rounds.
    for (int round = 0; round < 300; ++round) {
        // Mostly CRLF, as the client writes; now and then another ending or a zero byte.
        const bool mixed = round % 3 != 0, zero = round % 7 == 0;
        std::string body;
        // The expected measure, counted while the text is made: the lines below the header, and
        // the bytes spent on line ends.
        std::size_t lines = 0, ends = 0;
        // Key lines most, and now and then every other kind of line a reading knows.
        const char* const kOthers[] = {"",      " \t",     "; k=comment",
                                       "nokey", "[open=1", " spaced = \" quoted \" ",
                                       "q='x'", "\x1a=sub"};
        for (unsigned n = 1 + next(40); n > 0; --n) {
            // About one line in four is of another kind. "[open=1" has no closing bracket, so it
            // must not end the section, or the line count would come out short.
            const std::string line =
                next(4) == 0 ? kOthers[next(8)]
                             : "k" + std::string(next(20), 'x') + "=" + std::string(next(30), 'v');
            body += line;
            // The zero goes before the line's last character: "k=" becomes k, zero, "=", so it can
            // fall in a name as well as in a value. With an empty line that position would lie
            // inside the line end before it, and the counts would be wrong.
            if (zero && !line.empty() && next(5) == 0)
                body.insert(body.size() - 1, 1, '\0');
            // An empty line ends in CRLF: a LF right after a CR would join two line ends.
            const std::string end =
                mixed && !line.empty() && next(4) == 0 ? kEnds[next(5)] : "\r\n";
            body += end;
            // An end outside the three simple ones closes two lines: "\r\r\n" adds 2 to `lines`
            // and 3 to `ends`.
            lines += end == "\r\n" || end == "\n" || end == "\r" ? 1 : 2;
            ends += end.size();
        }
        // Now the last section, its last line without a line break; now one before another.
        const bool last = round % 2;
        if (last)
            body += "last=line";
        lines += last;
        // With [T] behind it the walk has to stop at that header: neither the header nor q=1 is in
        // the expected counts.
        const IniDocument doc("[S]\r\n" + body + (last ? "" : "[T]\r\nq=1\r\n"));
        IniDocument::KeyWalk walk = doc.WalkKeys("S");
        // The measure is checked before the first key is taken. A wrong round ends the test, and
        // its number is enough to find the data again.
        ASSERT_EQ(walk.LineCount(), lines) << round;
        ASSERT_EQ(walk.TextBytes(), body.size() - ends) << round;
        std::vector<KeyView> walked;
        for (KeyView key; walk.Next(key);) walked.push_back(key);
        // The document has a single [S], so the keys of every copy are exactly the keys that the
        // walk should give.
        ASSERT_EQ(walked, doc.KeysInEveryCopy("S")) << round;
    }
}

// Whether an edit changed the document, known without printing it: a change that reports
// none is not written at all, so it must never hide one that happened.
TEST(IniDocumentEdits, KnowsWhetherAnEditChangedAnything) {
    // [A] is followed by a blank line and [B] ends the file without a line break, so a replacement
    // with equal keys must keep both shapes to count as no change.
    const std::string file = "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\ny=2";
    const std::vector<std::pair<std::function<void(IniDocument&)>, bool>> cases = {
        {Set("A", "k", "v"), false},
        {Set("a", "K", "v"), false},
        {Set("A", "k", "w"), true},
        {Set("A", "j", "v"), true},
        {Set("C", "j", "v"), true},
        {[](IniDocument& d) { d.RemoveKey("A", "absent"); }, false},
        {[](IniDocument& d) { d.RemoveKey("A", "k"); }, true},
        {[](IniDocument& d) { d.RemoveSection("Absent"); }, false},
        {[](IniDocument& d) { d.RemoveSection("B"); }, true},
        {[](IniDocument& d) {
             d.ReplaceSection("B", {{"x", "1"}, {"y", "2"}});
         },
         false},
        {[](IniDocument& d) {
             // The keys are the same, but the header becomes [b], and those bytes have to be
             // written.
             d.ReplaceSection("b", {{"x", "1"}, {"y", "2"}});
         },
         true},  // header
        {[](IniDocument& d) {
             d.ReplaceSection("B", {{"x", "1"}});
         },
         true},
        {[](IniDocument& d) {
             // Every value would still read the same; the order of the lines alone makes this a
             // change.
             d.ReplaceSection("B", {{"y", "2"}, {"x", "1"}});
         },
         true},
        {[](IniDocument& d) {
             d.ReplaceSection("B", {{"x", "1"}, {"y", "3"}});
         },
         true},
        {[](IniDocument& d) {
             d.ReplaceSection("A", {{"k", "v"}});
         },
         false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        IniDocument doc(file);
        cases[i].first(doc);
        EXPECT_EQ(doc.Changed(), cases[i].second) << "case " << i;
        // Checks the table against the bytes themselves, so that Changed() is held to what really
        // happened and not just to the expected flag.
        EXPECT_EQ(doc.Bytes() != file, cases[i].second) << "case " << i;
    }
}

// Each of these would read back as something else: a value with a line break would add a
// POPAccount line, the key "a=b" would be read as a with the value "b=v", ";x" would become a
// comment, the blanks around a name would be trimmed, and "A]" would end at its own bracket.
TEST(IniDocumentRefusals, NeverWritesWhatWouldNotReadBack) {
    const std::string before = "[A]\r\nk=1\r\n";
    const std::vector<std::function<void(IniDocument&)>> refused = {
        Set("A", "k", "evil\r\nPOPAccount=x"),
        Set("A", "k", "a\nb"),
        Set("A", "k", Bytes("a\0b")),
        Set("A", "", "v"),
        Set("A", "a=b", "v"),
        Set("A", "[x", "v"),
        Set("A", ";x", "v"),
        Set("A", " x", "v"),
        Set("A", "x\t", "v"),
        Set("A", "x\ny", "v"),
        Set("", "k", "v"),
        Set("A]", "k", "v"),
        Set(" A", "k", "v"),
        [](IniDocument& d) {
            // The bad name comes second, so the whole list must be checked before the old section
            // is touched.
            d.ReplaceSection("A", {{"ok", "v"}, {"bad\r", "v"}});
        },
    };
    for (const auto& edit : refused) {
        IniDocument doc(before);
        EXPECT_THROW(edit(doc), IniRefusal);
        EXPECT_EQ(doc.Bytes(), before);
    }
    // The document has no [Settings], so the refusal has to come before the section is added. The
    // message names the key but does not repeat the value.
    IniDocument doc(before);
    EXPECT_THAT([&] { doc.SetValue("Settings", "RealName", "Evil\r\nPOPAccount=x"); },
                testing::ThrowsMessage<IniRefusal>(
                    testing::StrEq("Cannot store the value of RealName in the settings file: it "
                                   "holds a line break or a zero character")));
}

// These are values that reading would change if they were stored bare, and some with quotes that a
// reading leaves alone. 'q' is written as "'q'" in double quotes; reading takes off the outer pair
// alone and gives 'q' back.
TEST(IniDocumentRefusals, QuotedValuesReadBackExactly) {
    for (const std::string value :
         {" x", "x ", "\tx", "\"q\"", "'q'", "\"\"", "\"", "'", "\"x'", "  ", "a\"b"}) {
        IniDocument doc("[A]\r\n");
        doc.SetValue("A", "k", value);
        // Reads through a second document parsed from the written bytes, so the value has to
        // survive in the text itself.
        EXPECT_EQ(IniDocument(doc.Bytes()).Value("A", "k"), value)
            << "[" << value << "] as " << doc.Bytes();
    }
}

}  // namespace
}  // namespace brisko
