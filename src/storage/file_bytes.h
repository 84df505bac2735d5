#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace brisko {

// A file's bytes as read, in a buffer of their own. Unlike a std::string, whose resize()
// writes zeros over megabytes that the reading then writes over again, room for them is
// made with nothing written into it: the file's bytes are the first to go there.
class FileBytes {
public:
    FileBytes() = default;
    // A copy of `bytes`.
    explicit FileBytes(std::string_view bytes) : FileBytes(bytes.size()) {
        if (!bytes.empty())
            std::memcpy(data_.get(), bytes.data(), bytes.size());
    }
    // Room for `size` bytes, which hold nothing yet: the caller writes every one of them
    // (or shrinks the buffer to those it wrote).
    static FileBytes Unfilled(std::size_t size) { return FileBytes(size); }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view View() const { return {data_.get(), size_}; }
    operator std::string_view() const { return View(); }

    // Keeps the first `size` bytes, no more than it holds.
    void Shrink(std::size_t size) { size_ = size < size_ ? size : size_; }
    void clear() { *this = FileBytes(); }
    // Adds bytes at the end: what a file gained while it was read, rarely more than once.
    void Append(const char* bytes, std::size_t count) {
        if (count == 0)
            return;
        if (size_ + count > capacity_) {
            FileBytes grown(std::max(size_ + count, 2 * capacity_));
            if (size_ > 0)
                std::memcpy(grown.data_.get(), data_.get(), size_);
            grown.size_ = size_;
            *this = std::move(grown);
        }
        std::memcpy(data_.get() + size_, bytes, count);
        size_ += count;
    }

private:
    // A buffer of megabytes starts where a large page does, so that every large page the
    // system may give it (AdviseLargePages) lies wholly inside: a fault for each 2 MiB of
    // the file instead of for each 4 KiB, from its first byte on.
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;
    struct Release {
        bool aligned;
        void operator()(char* data) const {
            if (aligned)
                ::operator delete[](data, std::align_val_t{kLargePage});
            else
                delete[] data;
        }
    };
    // Allocated as it comes, never zero-filled: the system's fresh pages, zeroed once by
    // the system. One byte more than asked for, so that even an empty buffer has an address.
    explicit FileBytes(std::size_t size)
        : data_(size >= kLargePage
                    ? static_cast<char*>(::operator new[](size + 1, std::align_val_t{kLargePage}))
                    : new char[size + 1],
                Release{size >= kLargePage}),
          size_(size),
          capacity_(size) {}

    std::unique_ptr<char[], Release> data_{nullptr, Release{false}};
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace brisko
