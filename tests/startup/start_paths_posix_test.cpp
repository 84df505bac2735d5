// Start-up paths where the file system tells letter case apart.
#include <gtest/gtest.h>

#include "startup/file_probe.h"
#include "startup/start_paths.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

using test::TempDir;

TEST(ResolveStartPaths, DefaultNamesFoundInAnyLetterCase) {
    TempDir dir;
    test::WriteBytes(dir.File("Eudora.ini"), "");
    test::WriteBytes(dir.File("EUDORA.EXE"), "");
    const StartPaths p =
        ResolveStartPaths(dir.File("brisko"), {}, PathFlavour::Posix, &FindNameIgnoringCase);
    EXPECT_EQ(p.clientExePath, dir.File("EUDORA.EXE"));
    EXPECT_EQ(p.clientIniPath, dir.File("Eudora.ini"));

    // Two spellings: no guess, the name as given.
    test::WriteBytes(dir.File("eudora.INI"), "");
    EXPECT_EQ(ResolveStartPaths(dir.File("brisko"), {}, PathFlavour::Posix, &FindNameIgnoringCase)
                  .clientIniPath,
              dir.File("EUDORA.INI"));
}

}  // namespace
}  // namespace brisko
