#include "profiles/profile_value.h"

namespace brisko {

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

std::string ProfileField(int n, std::string_view value) {
    if (value.empty())
        return {};
    // A value quoted by hand loses its opening quote only; a closing one stays, so that
    // field 4 of "{A},{B},{C},{D}" reads as empty rather than as D.
    if (value.front() == '"')
        value.remove_prefix(1);

    // Field n lies between the n-th and the (n+1)-th delimiter of "}," + value + ",{".
    std::string work;
    work.reserve(value.size() + 4);
    work.append("},").append(value).append(",{");

    int counter = n;
    std::size_t start = 0;
    for (std::size_t p = work.find(kFieldDelimiter); p != std::string::npos;
         p = work.find(kFieldDelimiter, p + 1)) {
        --counter;
        if (counter == 0)
            start = p + kFieldDelimiter.size();
        if (counter == -1)
            return work.substr(start, p - start);
    }
    return {};
}

}  // namespace brisko
