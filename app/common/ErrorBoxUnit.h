#pragma once
// The program's top-level error handler. Every command, timer tick and receive notification
// runs through RunGuarded: an exception ends there, and its message is shown in the standard
// error box. No exception crosses Qt's event loop.

#include <QString>

#include <exception>
#include <functional>
#include <string>

// The box's text for an exception message (GBK): the message in UTF-8, with a full stop added
// unless it is empty or its last character sorts at or below ".".
QString ErrorBoxText(const std::string& GbkMessage);

// The box's caption: the application's name.
QString ErrorBoxCaption();

// Shows the message in QMessageBox::critical, or hands it to the hook when one is set.
void ShowErrorBox(const std::string& GbkMessage);

// Shows what Error holds; used for exceptions that come out of port object events.
void ShowException(std::exception_ptr Error);

// Runs Command and shows any exception it raises.
void RunGuarded(const std::function<void()>& Command);

// Tests capture the box instead of showing it; an empty hook restores the box.
using TErrorBoxHook = std::function<void(const QString& Caption, const QString& Text)>;
void SetErrorBoxHook(TErrorBoxHook Hook);

// Makes ShowException the port objects' handler for exceptions raised in their events.
void InstallErrorHandler();
