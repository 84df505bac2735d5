#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brisko {

// A profile's four identity values packed into one text: {RealName},{POPAccount},
// {ReturnAddress},{SavePasswordText}. The format has no escape: a field holding "},{"
// does not come back out as it went in.
inline constexpr std::string_view kFieldDelimiter = "},{";

std::string MakeProfileValue(std::string_view realName, std::string_view popAccount,
                             std::string_view returnAddress, std::string_view savePasswordText);

// Field n (1 to 4) of a profile value, or empty text when it has no such field. Never fails.
std::string ProfileField(int n, std::string_view value);

// The same field as a view into `value`, for reading many without a copy each.
std::string_view ProfileFieldView(int n, std::string_view value);

// Fields 1 to 4 as views, read in one pass over the value.
std::array<std::string_view, 4> ProfileFieldViews(std::string_view value);

// Whether fields 1 to 3 of a value are these: ProfileFieldViews compared, but without
// reading the whole value where its first field plainly differs.
bool ProfileFieldsAre(std::string_view value, std::string_view realName,
                      std::string_view popAccount, std::string_view returnAddress);

}  // namespace brisko
