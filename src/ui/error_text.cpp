/*
 * Builds the text shown for messages and exceptions. A message is decoded piece by piece, because
 * its pieces can hold bytes in different encodings.
 */
#include "ui/error_text.h"

#include "base/brisko_error.h"
#include "ui/path_name.h"
#include "ui/windows1252.h"

namespace brisko {

QString MessageText(const Message& message) {
    QString text;
    for (const Message::Piece& piece : message.Pieces()) {
        switch (piece.kind) {
            case Message::Kind::Text:
                text += QString::fromUtf8(piece.bytes.data(), qsizetype(piece.bytes.size()));
                break;
            case Message::Kind::Path:
                text += PathName(piece.bytes);
                break;
            case Message::Kind::Name:
                text += FromWindows1252(piece.bytes);
                break;
        }
    }
    return text;
}

QString ErrorText(const std::exception& error) {
    // Only a BriskoError carries a piecewise message; any other exception has just what(), read in
    // the locale's 8-bit encoding.
    if (const auto* ours = dynamic_cast<const BriskoError*>(&error))
        return MessageText(ours->message());
    return QString::fromLocal8Bit(error.what());
}

}  // namespace brisko
