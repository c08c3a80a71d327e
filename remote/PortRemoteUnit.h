#pragma once
// The other end of the port objects (PortBusUnit.h): what velmora --release PORT and
// --reopen PORT do from a shell. PORT is matched by the device it leads to, so that a link
// (/dev/serial/by-id/..., a socat link) and the node's own name find the same window.

#include <QDBusConnection>
#include <QString>

enum class TPortCommand { Release, Reopen };

struct TPortCommandResult {
    int ExitCode = 1; // 0 done; 1 no running program holds the port, or the call failed
    QString Message;  // the line for standard error when it failed
};

// Calls Command on the window of a program on Bus whose port leads to the device Port leads to.
TPortCommandResult RunPortCommand(const QDBusConnection& Bus, TPortCommand Command,
                                  const QString& Port);

// The user's session bus where there is one (DBUS_SESSION_BUS_ADDRESS, or the bus socket in
// XDG_RUNTIME_DIR); otherwise a connection that is not connected, without launching a bus.
QDBusConnection SessionBusIfAny();

// Whether the port named Name (as a window has it typed) leads to the device at Path.
bool SamePortDevice(const QString& Name, const QString& Path);
