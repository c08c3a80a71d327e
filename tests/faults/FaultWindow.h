#pragma once
// The main window in a temporary directory (the window tests' fixture). The port object's
// hang-up requests are counted on their way to the window.

#include "MainUnit.h"
#include "PtyDevice.h"
#include "WindowFixture.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TComm;

// The window tests' fixture, with the commands the fault tests drive as a user would.
class TFaultWindowTest : public TWindowTest {
protected:
    // The window's port object; counts its hang-up requests from now on, until the window
    // opens it again.
    TComm& Port();
    // The open/close button as the user clicks it.
    void ClickOpen();
    bool ShowsOpen() const; // the button offers to close: the port is open
    // Puts Text into the send box in the given mode (0 characters, 1 hex) and clicks send.
    void SendText(const QString& Text, int Mode);

    int Hangups = 0;
};

// The window opened at start on a device that the test can unplug and plug in again. The
// capture file exists, and the window receives in character mode, so that the capture file
// and RecvText hold the raw bytes.
class TDeviceWindowTest : public TFaultWindowTest {
protected:
    void SetUp() override;
    // After a fault: the close command works, then ExpectReopenWorks.
    void ExpectCloseAndReopenWork();
    // After the device has gone: the window has closed the port and shows it lost.
    void ExpectShownLost();
    // The device comes back under the same name, the open command opens it, and bytes go both
    // ways again.
    void ExpectReopenWorks();

    std::unique_ptr<TPlugDevice> Device;
    TComm* Comm = nullptr;
};

// Bytes as the hex text a user types: pairs with blanks, a line break after every 32.
QString HexLines(const std::string& Bytes);
// Whether Got is the start of Sent; names the first difference when not.
testing::AssertionResult IsStartOf(const std::string& Got, const std::string& Sent);

// Every byte the window has received so far, as it keeps them: the capture file followed by
// RecvText (character mode keeps the raw bytes).
std::string ReceivedText(const TfrmMain& Window, const std::string& CaptureFile);
