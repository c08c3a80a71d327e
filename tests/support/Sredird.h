#pragma once
// Debian's sredird, a second RFC 2217 server beside ser2net, started by a test on 127.0.0.1 with a
// free TCP port: sredird is an inetd server, so socat listens and runs it for the connection. It
// serves a device path (a pseudo-terminal's slave, whose master the test plays). The destructor
// ends both. sredird loses bytes of large bursts on pseudo-terminals: leave those to ser2net.
//
//   TSredird Server(Device.SlavePath());
//   ASSERT_TRUE(Server.Start());
//   Port.SetCommName(Server.Url());

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <sys/types.h>

class TSredird {
public:
    explicit TSredird(std::string DevicePath);
    ~TSredird();
    TSredird(const TSredird&) = delete;
    TSredird& operator=(const TSredird&) = delete;

    // Starts socat with sredird behind it and waits until it listens; adds a test failure and
    // returns false when it does not (sredird and socat must be installed).
    bool Start();
    void Kill();             // socat's process group, sredird with it, and reaped
    std::string Url() const; // rfc2217://127.0.0.1:PORT

private:
    std::string FDevicePath;
    uint16_t FPort = 0;
    pid_t FPid = -1;
    QTemporaryDir FDir;
};
