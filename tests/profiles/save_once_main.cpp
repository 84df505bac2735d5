// Saves a profile table once into the settings file it is given, for the tests that kill
// a save part way: profile_store_test's. Arguments: the file, then "a" or "b" for which of
// two tables to save.
#include <string>

#include "profiles/profile_store.h"

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    brisko::StringList table;
    const bool a = std::string(argv[2]) == "a";
    for (int i = 0; i < 2000; ++i)
        table.AddLine((a ? "Profile " : "Other ") + std::to_string(i) + "={" +
                      (a ? "A" : "B") + std::to_string(i) + "},{x},{x@y},{" +
                      std::string(a ? 0 : 40, 'q') + "}");
    brisko::SaveProfiles(argv[1], table);
    return 0;
}
