#pragma once

#include <QString>
#include <exception>

namespace brisko {

class Message;

// A message as the user reads it: our own words as they are, paths decoded as the file
// system encodes them, names and values of the settings file as Windows-1252.
QString MessageText(const Message& message);

// The text of any error that ended a handler.
QString ErrorText(const std::exception& error);

}  // namespace brisko
