#include "profiles/profile_value.h"

namespace brisko {

namespace {

// The next "},{" at or after `from`, by a plain scan: fields are short, and a library
// search calls memchr once for each "}" it meets, which cost more than the scan itself.
std::size_t FindDelimiter(std::string_view value, std::size_t from) {
    for (std::size_t i = from; i + 2 < value.size(); ++i)
        if (value[i] == '}' && value[i + 1] == ',' && value[i + 2] == '{')
            return i;
    return std::string_view::npos;
}

}  // namespace

std::string MakeProfileValue(std::string_view realName, std::string_view popAccount,
                             std::string_view returnAddress, std::string_view savePasswordText) {
    std::string v;
    v.reserve(realName.size() + popAccount.size() + returnAddress.size() + savePasswordText.size() +
              11);
    v.append("{").append(realName).append(kFieldDelimiter).append(popAccount);
    v.append(kFieldDelimiter).append(returnAddress).append(kFieldDelimiter);
    v.append(savePasswordText).append("}");
    return v;
}

std::string_view ProfileFieldView(int n, std::string_view value) {
    if (value.empty())
        return {};
    // A value quoted by hand loses its opening quote only; a closing one stays, so that
    // field 4 of "{A},{B},{C},{D}" reads as empty rather than as D.
    if (value.front() == '"')
        value.remove_prefix(1);
    if (value.empty() || n < 1)
        return {};

    // Field n lies between the n-th and the (n+1)-th delimiter of "}," + value + ",{".
    // That text is never made: its delimiters are found in the value itself, so that a
    // field is a view into it. Positions below are in the framed text, where the value
    // starts at 2. A delimiter can begin in the frame's "}," only at 0 (value opens with
    // "{"), and reach into its ",{" only at the value's last byte (value closes with "}");
    // "},{" cannot overlap itself, so the delimiters come in order and never share bytes.
    const std::size_t last = value.size() + 1;  // where a closing "}" starts one
    std::size_t inside = FindDelimiter(value, 0);
    bool atStart = value.front() == '{';
    bool atEnd = value.back() == '}';
    auto next = [&]() -> std::size_t {
        if (atStart) {
            atStart = false;
            return 0;
        }
        if (inside != std::string_view::npos) {
            const std::size_t p = inside + 2;
            inside = FindDelimiter(value, inside + 1);
            return p;
        }
        if (atEnd) {
            atEnd = false;
            return last;
        }
        return std::string_view::npos;
    };

    int counter = n;
    std::size_t start = 0;
    for (std::size_t p = next(); p != std::string_view::npos; p = next()) {
        --counter;
        if (counter == 0)
            start = p + kFieldDelimiter.size();
        if (counter == -1)
            return value.substr(start - 2, p - start);
    }
    return {};
}

std::string ProfileField(int n, std::string_view value) {
    return std::string(ProfileFieldView(n, value));
}

}  // namespace brisko
