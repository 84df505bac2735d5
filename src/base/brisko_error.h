#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisko {

// An error message made of pieces that come from different places: our own words, a path
// of the file system (bytes in the system's encoding) and a name or value of the settings
// file (Windows-1252 bytes). Each keeps what it is, so that whoever shows the message can
// decode every piece correctly; what() has the bytes joined as they are.
class Message {
public:
    enum class Kind {
        Text,  // our own words: ASCII
        Path,  // a file-system path, in the system's encoding
        Name,  // a profile name, key or value as the settings file holds it
    };
    struct Piece {
        Kind kind;
        std::string bytes;
    };

    Message() = default;
    explicit Message(std::string_view text) { Text(text); }

    Message& Text(std::string_view text) { return Add(Kind::Text, text); }
    Message& Path(std::string_view path) { return Add(Kind::Path, path); }
    Message& Name(std::string_view name) { return Add(Kind::Name, name); }
    Message& Append(const Message& more) {
        for (const Piece& piece : more.pieces_) Add(piece.kind, piece.bytes);
        return *this;
    }

    const std::vector<Piece>& Pieces() const { return pieces_; }
    std::string Bytes() const;

private:
    Message& Add(Kind kind, std::string_view bytes);
    std::vector<Piece> pieces_;
};

// Every failure that a user action can run into derives from this. The window shows the
// message in its error box and carries on; nothing below the window catches these.
class BriskoError : public std::runtime_error {
public:
    explicit BriskoError(Message message)
        : std::runtime_error(message.Bytes()), message_(std::move(message)) {}
    explicit BriskoError(std::string_view text) : BriskoError(Message(text)) {}

    const Message& message() const { return message_; }

private:
    Message message_;
};

// An index outside a string list.
class ListError : public BriskoError {
public:
    ListError() : BriskoError("List index out of bounds") {}
};

}  // namespace brisko
