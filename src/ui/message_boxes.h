#pragma once

#include <QString>

class QWidget;

namespace brisko {

// A plain modal message: the application title as caption, no icon, one "OK", centred
// on the screen. Returns when the user has closed it.
void ShowPlainMessage(const QString& text);

// The error box every handler ends in: the application title as caption, the message
// followed by ".", the stop icon, one "OK".
void ShowErrorBox(const QString& message);

// The question before a profile is deleted: "Warning" as caption, the exclamation icon,
// "OK" (the default, Enter) then "Cancel" (Escape and the close box). True for "OK".
bool ConfirmWarning(const QString& question);

}  // namespace brisko
