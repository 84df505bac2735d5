#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// What the detail boxes show of a profile: its name and its first three fields.
struct ProfileDetails {
    std::string name;
    std::string realName;
    std::string popAccount;
    std::string returnAddress;
};

// The window as the synchronisation sees it: the profile list's entries and selection,
// and the detail boxes. None of these calls runs the window's own event handling.
class ProfileView {
public:
    virtual ~ProfileView() = default;
    // The names need last only for the call: they are views of the table's own text.
    virtual void SetProfileNames(const std::vector<std::string_view>& names) = 0;
    virtual void AppendProfileName(const std::string& name) = 0;
    virtual void SelectProfile(int index) = 0;
    virtual void ShowDetails(const ProfileDetails& details) = 0;
};

}  // namespace brisko
