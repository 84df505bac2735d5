#include "profiles/profile_value.h"

#include <bit>

#include "base/byte_words.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace brisko {

namespace {

// The next "},{" at or after `from`, eight places at a time: fields are short, and a
// library search calls memchr once for each "}" it meets, which cost more than the scan.
std::size_t FindDelimiter(std::string_view value, std::size_t from) {
    namespace words = byte_words;
    const char* const data = value.data();
    std::size_t i = from;
    if constexpr (words::kUsable) {
        // Each place's "}", the "," after it and the "{" after that, from three loads.
        for (; i + 10 <= value.size(); i += 8) {
            const std::uint64_t found = words::Equal(words::Load(data + i), '}') &
                                        words::Equal(words::Load(data + i + 1), ',') &
                                        words::Equal(words::Load(data + i + 2), '{');
            if (found)
                return i + words::First(found);
        }
    }
    for (; i + 2 < value.size(); ++i)
        if (data[i] == '}' && data[i + 1] == ',' && data[i + 2] == '{')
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

namespace {

// The delimiters of "}," + value + ",{", in order, as positions in that framed text (where
// the value starts at 2). That text is never made, so that a field is a view into the
// value: a delimiter can begin in the frame's "}," only at 0 (the value opens with "{"),
// and reach into its ",{" only at the value's last byte (the value closes with "}");
// "},{" cannot overlap itself, so the delimiters come in order and never share bytes.
class FramedDelimiters {
public:
    explicit FramedDelimiters(std::string_view value)
        : value_(value),
          inside_(FindDelimiter(value, 0)),
          atStart_(value.front() == '{'),
          atEnd_(value.back() == '}') {}

    // The next delimiter's position, or npos after the last.
    std::size_t Next() {
        if (atStart_) {
            atStart_ = false;
            return 0;
        }
        if (inside_ != std::string_view::npos) {
            const std::size_t p = inside_ + 2;
            inside_ = FindDelimiter(value_, inside_ + 1);
            return p;
        }
        if (atEnd_) {
            atEnd_ = false;
            return value_.size() + 1;
        }
        return std::string_view::npos;
    }

private:
    std::string_view value_;
    std::size_t inside_;
    bool atStart_;
    bool atEnd_;
};

// The value as its fields are read from: one quoted by hand loses its opening quote only;
// a closing one stays, so that field 4 of "{A},{B},{C},{D}" reads as empty rather than as D.
std::string_view Unquoted(std::string_view value) {
    if (!value.empty() && value.front() == '"')
        value.remove_prefix(1);
    return value;
}

// The text between the framed delimiters at `from` and `to`, in the value's own terms.
std::string_view Between(std::string_view value, std::size_t from, std::size_t to) {
    return value.substr(from + kFieldDelimiter.size() - 2, to - from - kFieldDelimiter.size());
}

}  // namespace

// Field n lies between the n-th and the (n+1)-th delimiter of "}," + value + ",{".
std::string_view ProfileFieldView(int n, std::string_view value) {
    value = Unquoted(value);
    if (value.empty() || n < 1)
        return {};
    FramedDelimiters delimiters(value);
    std::size_t start = 0;
    int counter = n;
    for (std::size_t p = delimiters.Next(); p != std::string_view::npos; p = delimiters.Next()) {
        --counter;
        if (counter == 0)
            start = p;
        if (counter == -1)
            return Between(value, start, p);
    }
    return {};
}

namespace {

// The first `N` delimiters of "}," + value + ",{" (the value not empty), as FramedDelimiters
// gives them, found in one pass over the value rather than a search for each: every place
// where a word of it holds "},{" is one, as the delimiter cannot overlap itself. Gives how
// many there are.
template <std::size_t N>
std::size_t FirstDelimiters(std::string_view value, std::size_t (&at)[N]) {
    namespace words = byte_words;
    std::size_t count = 0;
    if (value.front() == '{')
        at[count++] = 0;
    const char* const data = value.data();
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen places at a time where the processor compares sixteen bytes in one step.
    for (; i + 18 <= value.size(); i += 16) {
        auto equal = [&](std::size_t from, char c) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from)),
                                  _mm_set1_epi8(c));
        };
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(equal(i, '}'), equal(i + 1, ',')), equal(i + 2, '{'))));
        for (; found; found &= found - 1) {
            at[count++] = i + static_cast<std::size_t>(std::countr_zero(found)) + 2;
            if (count == N)
                return count;
        }
    }
#endif
    if constexpr (words::kUsable) {
        for (; i + 10 <= value.size(); i += 8) {
            std::uint64_t found = words::Equal(words::Load(data + i), '}') &
                                  words::Equal(words::Load(data + i + 1), ',') &
                                  words::Equal(words::Load(data + i + 2), '{');
            for (; found; found &= found - 1) {
                at[count++] = i + words::First(found) + 2;
                if (count == N)
                    return count;
            }
        }
    }
    for (; i + 2 < value.size(); ++i) {
        if (data[i] == '}' && data[i + 1] == ',' && data[i + 2] == '{') {
            at[count++] = i + 2;
            if (count == N)
                return count;
        }
    }
    if (value.back() == '}')
        at[count++] = value.size() + 1;
    return count;
}

}  // namespace

std::array<std::string_view, 4> ProfileFieldViews(std::string_view value) {
    std::array<std::string_view, 4> fields;
    value = Unquoted(value);
    if (value.empty())
        return fields;
    std::size_t at[fields.size() + 1];
    const std::size_t count = FirstDelimiters(value, at);
    for (std::size_t n = 0; n + 1 < count; ++n) fields[n] = Between(value, at[n], at[n + 1]);
    return fields;
}

bool ProfileFieldsAre(std::string_view value, std::string_view realName,
                      std::string_view popAccount, std::string_view returnAddress) {
    // A value that opens with "{" has its first field right after it (a delimiter at the
    // frame's start), so a first field of some text begins with that text.
    const std::string_view unquoted = Unquoted(value);
    if (!realName.empty() && !unquoted.empty() && unquoted.front() == '{' &&
        unquoted.compare(1, realName.size(), realName) != 0)
        return false;
    const auto fields = ProfileFieldViews(value);
    return fields[0] == realName && fields[1] == popAccount && fields[2] == returnAddress;
}

std::string ProfileField(int n, std::string_view value) {
    return std::string(ProfileFieldView(n, value));
}

}  // namespace brisko
