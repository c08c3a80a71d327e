#pragma once
// A D-Bus session bus of the test's own (dbus-daemon --session), so that no test reaches the
// machine's bus or the user's. It ends with the object.

#include "ChildProgram.h"

#include <QString>

class TPrivateBus {
public:
    TPrivateBus();

    // Empty when no bus could be started (dbus-daemon missing); the test then skips.
    const QString& Address() const { return FAddress; }

private:
    TChildProgram FDaemon;
    QString FAddress;
};
