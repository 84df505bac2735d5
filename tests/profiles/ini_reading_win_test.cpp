// Our INI reader beside the real private-profile functions, which Windows (and Wine, here)
// has at hand: the same answers on files that are not the plain kind, key by key and for
// each section's list of keys.
#include <windows.h>

#include <gtest/gtest.h>

#include "profiles/ini_document.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::Bytes;

std::string TheirValue(const std::string& path, const char* section, const char* key) {
    std::string buffer(65536, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key, "<absent>", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    buffer.resize(n);
    return buffer;
}

// The key list as Windows gives it: names one after another, each ended by a zero.
std::string TheirKeys(const std::string& path, const char* section) {
    std::string buffer(65536, '\0');
    const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    std::string keys;
    for (std::size_t i = 0; i < n;) {
        const std::string name = buffer.c_str() + i;
        keys += name + "|";
        i += name.size() + 1;
    }
    return keys;
}

std::string OurKeys(const IniDocument& doc, const char* section) {
    std::string keys;
    for (const std::string& name : doc.KeyNames(section)) keys += name + "|";
    return keys;
}

TEST(IniReadingAsWindows, OurReaderAndThePrivateProfileFunctionsAgree) {
    const struct {
        const char* what;
        std::string file;
        std::vector<std::pair<const char*, const char*>> queries;  // section, key
    } files[] = {
        {"blanks and quotes",
         "[S]\r\nk= v \r\nq=\"quoted\"\r\nq2='x'\r\nq3=\"a'\r\nq4=\"\r\nq5=\" a \"\r\nblank=\r\n"
         "in=a ;b\r\n",
         {{"S", "k"}, {"S", "q"}, {"S", "q2"}, {"S", "q3"}, {"S", "q4"}, {"S", "q5"},
          {"S", "blank"}, {"S", "in"}, {"S", "none"}, {"none", "k"}}},
        {"repeated keys and sections",
         "[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\nj=4\r\n[T]\r\nk=5\r\n",
         {{"S", "k"}, {"s", "K"}, {"S", "j"}, {"T", "k"}}},
        {"CR alone, LF alone, none at the end", "[S]\rk=1\rj=2\n[T]\nm=3",
         {{"S", "k"}, {"S", "j"}, {"T", "m"}}},
        {"a key before any section", "k=0\r\n[S]\r\nk=1\r\n", {{"S", "k"}}},
        {"zero bytes", Bytes("[S]\r\nk=a\0b\r\nj=2\r\n[T\0]\r\nt=3\r\n"),
         {{"S", "k"}, {"S", "j"}, {"T", "t"}}},
        {"indentation, comments and odd lines",
         "  [ S ]  \r\n  k  =  v  \r\n;c=1\r\n#h=2\r\nno equals sign\r\n[T\r\nt=3\r\n=empty\r\n",
         {{"S", "k"}, {"S", "c"}, {"S", "#h"}, {"S", "t"}, {"T", "t"}}},
        // (Where a header holds a second "]", Wine reads the name to the last one, Windows
        // to the first; we read as Windows does, so that case is not asked of Wine here.)
        {"what follows a header's ]", "[S] junk\r\nk=1\r\n  [ U ]  x\r\nu=2\r\n",
         {{"S", "k"}, {"U", "u"}}},
    };
    test::TempDir dir;
    const std::string path = dir.File("tricky.ini");
    for (const auto& f : files) {
        test::WriteBytes(path, f.file);
        const IniDocument doc(f.file);
        for (const auto& [section, key] : f.queries)
            EXPECT_EQ(doc.Value(section, key).value_or("<absent>"), TheirValue(path, section, key))
                << f.what << ": [" << section << "] " << key;
        for (const char* section : {"S", "T", "U"})
            EXPECT_EQ(OurKeys(doc, section), TheirKeys(path, section))
                << f.what << ": the keys of [" << section << "]";
    }
}

}  // namespace
}  // namespace brisko
