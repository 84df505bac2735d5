/*
 * Joins a message's pieces into one string, converting the Name pieces alone, as they hold
 * Windows-1252 bytes.
 */
#include "cli/terminal_message.h"

#include "cli/terminal_text.h"

namespace brisko {

std::string TerminalText(const Message& message) {
    std::string text;
    for (const Message::Piece& piece : message.Pieces())
        text += piece.kind == Message::Kind::Name ? ForTerminal(piece.bytes) : piece.bytes;
    return text;
}

}  // namespace brisko
