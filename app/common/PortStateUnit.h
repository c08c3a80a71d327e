#pragma once
// The port's state as the window tells it: why an open failed, in words with the fix a user
// needs; whether a port's device is present; and tooltips that show their text as it is.

#include <QString>

#include <exception>
#include <string>

class QWidget;

// The line that follows the panel text in its tooltip after a failed open, from the errno the
// port object kept (ErrorCode, 0 for none) and its system text (Reason). Empty when the failure
// carries no system reason.
QString OpenFailureAdvice(int ErrorCode, const std::string& Reason);
// The same for any failure of the open command: only the port object's failures carry a reason,
// and its refusal of a session's terminal says what that terminal is.
QString OpenFailureAdvice(const std::exception& Error);
// Why a network port did not open, in the window's language.
QString NetFailureAdvice(const struct TNetFailure& Failure);

// Whether the device node that a port name points to exists now; a link counts only when its
// target exists, as a link under /dev/serial/by-id does while its adapter is plugged in.
bool PortDeviceExists(const std::string& CommName);

// Sets the tooltip of Widget to Text, shown as plain text whatever characters it holds, one line
// for each line of Text; an empty Text removes the tooltip.
void SetPlainToolTip(QWidget* Widget, const QString& Text);
// The tooltip text that shows Text as SetPlainToolTip does, for a model's ToolTipRole.
QString PlainToolTipText(const QString& Text);
// The text that a tooltip set by SetPlainToolTip shows.
QString PlainToolTip(const QWidget* Widget);
