// The folder the single-instance sockets live in: only one that the user alone owns and
// may enter.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "startup/instance_posix.h"
#include "support/temp_dir.h"

namespace brisko {
namespace {

TEST(RuntimeFolder, OnlyAFolderOfTheUsersOwnIsTaken) {
    test::TempDir dir;
    const std::string own = dir.File("own"), open = dir.File("open"), link = dir.File("link"),
                      foreign = dir.File("foreign"), group = dir.File("group");
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask: under 077 a folder asked for as 0755 would come out as
    // 0700 and be taken. chmod sets the bits exactly.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(group.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(group.c_str(), 0750), 0);  // open to the group alone
    // The target is the acceptable folder, so only being a link can get this one refused.
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    // Giving a folder away needs privilege. Where it fails, the folder is still the user's own and
    // would be taken, so its case is left out.
    const bool canGiveAway = ::chown(foreign.c_str(), 65534, 65534) == 0;

    struct Case {
        std::string given;
        bool taken;
    };
    std::vector<Case> cases = {
        {own, true}, {open, false}, {group, false}, {link, false}, {"relative", false}};
    if (canGiveAway)
        cases.push_back({foreign, false});
    for (const Case& c : cases) {
        ::setenv("XDG_RUNTIME_DIR", c.given.c_str(), 1);
        Message problem;
        const std::optional<std::string> folder = RuntimeFolder(problem);
        ASSERT_TRUE(folder) << problem.Bytes();  // else /tmp/runtime-USER, made if missing
        EXPECT_EQ(*folder == c.given, c.taken) << c.given;
        struct stat st {};
        // lstat does not follow a link, so a link returned as the folder would fail the directory
        // check.
        ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The mask keeps the group's and others' bits: 0750 leaves 0050, 0700 leaves 0.
        EXPECT_EQ(st.st_mode & 0077, 0u) << *folder;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    Message problem;
    EXPECT_EQ(RuntimeFolder(problem).value_or(""),
              "/tmp/runtime-" + std::string(::getpwuid(::geteuid())->pw_name));
}

}  // namespace
}  // namespace brisko
