#pragma once

#include <string>
#include <vector>

#include "sync/profile_view.h"

namespace brisko::test {

// What the window would show: its list's entries and selection, and the detail boxes.
struct RecordedView : ProfileView {
    std::vector<std::string> names;
    int selected = -1;
    ProfileDetails shown;
    void SetProfileNames(const std::vector<std::string_view>& n) override {
        names.assign(n.begin(), n.end());
        selected = -1;
    }
    void AppendProfileName(const std::string& name) override { names.push_back(name); }
    void SelectProfile(int index) override { selected = index; }
    void ShowDetails(const ProfileDetails& d) override { shown = d; }
};

}  // namespace brisko::test
