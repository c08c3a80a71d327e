#include "PrivateBus.h"

using namespace std::chrono_literals;

// The address is the first line the daemon prints, once it listens.
TPrivateBus::TPrivateBus()
    : FDaemon({"dbus-daemon", "--session", "--nofork", "--print-address=1"}),
      FAddress(QString::fromStdString(FDaemon.ReadLine(5s)).trimmed()) {}
