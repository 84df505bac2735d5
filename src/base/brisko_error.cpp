/*
 * Collects a message as runs of one kind and joins them into plain bytes.
 */
#include "base/brisko_error.h"

namespace brisko {

Message& Message::Add(Kind kind, std::string_view bytes) {
    // Adding Text, Text, Path gives two pieces.
    if (!pieces_.empty() && pieces_.back().kind == kind)
        pieces_.back().bytes.append(bytes);
    else
        pieces_.push_back(Piece{kind, std::string(bytes)});
    return *this;
}

std::string Message::Bytes() const {
    std::string bytes;
    for (const Piece& piece : pieces_) bytes.append(piece.bytes);
    return bytes;
}

}  // namespace brisko
