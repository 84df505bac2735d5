#pragma once

#include <QString>

class QWidget;

namespace brisko {

// Each box opens centred over `over`, the Brisko window it belongs to, or centred on the
// screen when there is none (at start-up, before the window shows).

// A plain modal message: the application title as caption, no icon, one "OK". Returns
// when the user has closed it.
void ShowPlainMessage(const QString& text, QWidget* over = nullptr);

// The error box every handler ends in: the application title as caption, the message
// followed by ".", the stop icon, one "OK".
void ShowErrorBox(const QString& message, QWidget* over = nullptr);

// The question before a profile is deleted: "Warning" as caption, the exclamation icon,
// "OK" (the default, Enter) then "Cancel" (Escape and the close box). True for "OK".
bool ConfirmWarning(const QString& question, QWidget* over = nullptr);

}  // namespace brisko
