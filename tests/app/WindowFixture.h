#pragma once
// A main window in a temporary directory: Config.ini lies there, and it is the current
// directory, so Tmp.txt does too. Error boxes are captured instead of shown.

#include "MainUnit.h"
#include "PtyDevice.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Config.ini with the [Param] entries.
    void WriteConfig(const std::string& ComName, int BaudRate = 9600, int Parity = 0);
    // Builds the window on ConfigPath and shows it (FormShow runs, the port is opened). A port
    // name and a baud rate given here are chosen before the first open, as the command line's
    // --port and --baud do.
    TfrmMain& StartWindow(std::optional<QString> PortName = std::nullopt,
                          std::optional<int32_t> BaudRate = std::nullopt);
    // Destroys the window (FormDestroy runs).
    void CloseWindow();

    // Panel text as UTF-8.
    std::string Panel(int Index) const;
    // A received block, delivered as the meter does, through the top-level handler.
    void Deliver(const std::string& Bytes);
    // Deliver, then let the event loop run until the receive box is up to date, as it is once
    // the window has handled the blocks waiting for it.
    void Notify(const std::string& Bytes);
    // Runs the event loop until the receive box is up to date; false after a generous limit.
    bool WaitForReceiveBox();
    // Runs a handler through the top-level handler, as Qt would.
    void Run(void (TfrmMain::*Handler)(QObject*));

    std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
    static std::string ReadFile(const std::string& FileName);
    static void WriteFile(const std::string& FileName, const std::string& Bytes);
    static bool Exists(const std::string& FileName);

    std::string Dir;
    std::string ConfigPath;
    QStringList Errors; // texts of the error boxes, in order
    std::unique_ptr<TfrmMain> Window;

private:
    std::string FOldDir;
};

// Shorthand for the UTF-8 text of a widget.
std::string Utf8(const QString& Text);
