#pragma once

#include <streambuf>
#include <string>

namespace brisko {

// A stream buffer that passes everything on to another one and keeps a copy: what the
// command line says on standard error, for a box when no terminal shows it.
class CopiedErrors : public std::streambuf {
public:
    explicit CopiedErrors(std::streambuf* to) : to_(to) {}
    const std::string& Said() const { return copy_; }

    // The lines said, as a box shows them: without the "brisko: " that opens each line
    // and without the last line feed.
    std::string ForABox() const {
        std::string text;
        std::size_t start = 0;
        while (start < copy_.size()) {
            std::size_t end = copy_.find('\n', start);
            if (end == std::string::npos)
                end = copy_.size();
            std::string_view line(copy_.data() + start, end - start);
            if (line.substr(0, 8) == "brisko: ")
                line.remove_prefix(8);
            if (!text.empty())
                text += '\n';
            text += line;
            start = end + 1;
        }
        return text;
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        copy_.push_back(traits_type::to_char_type(c));
        return to_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        copy_.append(s, static_cast<std::size_t>(n));
        return to_->sputn(s, n);
    }
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    std::string copy_;
};

}  // namespace brisko
