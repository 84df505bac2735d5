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
    // Made on the stack for the values of every day, so that reading the fields of many
    // profiles costs no allocation each.
    char small[256];
    std::string large;
    const std::size_t size = value.size() + 4;
    char* const at = size <= sizeof small ? small : (large.resize(size), large.data());
    at[0] = '}', at[1] = ',';
    value.copy(at + 2, value.size());
    at[size - 2] = ',', at[size - 1] = '{';
    const std::string_view work(at, size);

    int counter = n;
    std::size_t start = 0;
    for (std::size_t p = work.find(kFieldDelimiter); p != std::string_view::npos;
         p = work.find(kFieldDelimiter, p + 1)) {
        --counter;
        if (counter == 0)
            start = p + kFieldDelimiter.size();
        if (counter == -1)
            return std::string(work.substr(start, p - start));
    }
    return {};
}

}  // namespace brisko
