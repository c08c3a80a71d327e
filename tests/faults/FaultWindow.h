#pragma once
// A main window in a temporary directory that is also the current directory, so Config.ini and
// Tmp.txt lie there. Error boxes are captured instead of shown. The port objects' hang-up
// requests are counted (the program itself assigns no handler to them).

#include "FaultDevice.h"
#include "MainUnit.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TComm;

class TFaultWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Config.ini with the [Param] entries.
    void WriteConfig(const std::string& ComName, int BaudRate = 115200);
    // Builds the window on ConfigPath and shows it: the stored port is opened.
    TfrmMain& StartWindow();
    void CloseWindow();

    // The window's port object; counts its hang-up requests from now on.
    TComm& Port();
    // The open/close button as the user clicks it.
    void ClickOpen();
    bool ShowsOpen() const; // the button offers to close: the port is open
    // Status panel text as UTF-8.
    std::string Panel(int Index) const;
    // Puts Text into the send box in the given mode (0 characters, 1 hex) and clicks send.
    void SendText(const QString& Text, int Mode);

    std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
    static std::string ReadFile(const std::string& FileName);
    static void WriteFile(const std::string& FileName, const std::string& Bytes);

    std::string Dir;
    std::string ConfigPath;
    QStringList Errors; // texts of the error boxes, in order
    int Hangups = 0;
    std::unique_ptr<TfrmMain> Window;

private:
    std::string FOldDir;
};

// The window opened at start on a device that the test can unplug and plug in again. The
// capture file exists, and the window receives in character mode, so that the capture file
// and RecvText hold the raw bytes.
class TDeviceWindowTest : public TFaultWindowTest {
protected:
    void SetUp() override;
    // After a fault: the close command works, then ExpectReopenWorks.
    void ExpectCloseAndReopenWork();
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
