#pragma once
// A name lookup for the network ports' lookup seam (SetNetLookup) that waits until the test
// releases it, then looks the name up as the system does (tests give it "localhost" only). A
// port object waits for a lookup still under way when it goes, so a fixture declares this before
// its port objects and releases it in TearDown, whatever the test did.

#include "NetConnect.h"

#include <condition_variable>
#include <mutex>
#include <string>

class TSlowLookup {
public:
    TNetLookupResult Lookup(const std::string& Host, uint16_t Port) {
        {
            std::unique_lock Lock(FLock);
            FStarted = true;
            FChanged.wait(Lock, [&] { return FReleased; });
        }
        return SystemLookup(Host, Port);
    }
    // The seam's function, for SetNetLookup.
    TNetLookup Seam() {
        return [this](const std::string& Host, uint16_t Port) { return Lookup(Host, Port); };
    }
    bool Started() {
        std::lock_guard Lock(FLock);
        return FStarted;
    }
    bool Released() {
        std::lock_guard Lock(FLock);
        return FReleased;
    }
    void Release() {
        {
            std::lock_guard Lock(FLock);
            FReleased = true;
        }
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FStarted = false;
    bool FReleased = false;
};
