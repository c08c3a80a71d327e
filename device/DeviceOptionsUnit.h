#pragma once
// The virtual device's command line, read by a plain function so that every case can be tested
// without starting a device.

#include <cstdint>
#include <string>
#include <vector>

enum class TDeviceMode { Echo, Modbus, Stream, Pixels, Wave };

// What --mode wave sends: text lines, float32 sets with a tail, or Modbus holding registers.
enum class TWaveKind { Text, Float, Modbus };

enum class TDeviceAction {
    Run,         // play the instrument
    ShowHelp,    // print Text on standard output, exit 0
    ShowVersion, // print Text on standard output, exit 0
    Fail,        // print Text (one line) on standard error, exit 2
};

struct TDeviceOptions {
    TDeviceAction Action = TDeviceAction::Run;
    std::string Text;
    TDeviceMode Mode = TDeviceMode::Echo;
    std::string LinkPath;                   // --link: a symbolic link to the port; empty for none
    uint8_t Address = 1;                    // --address, modbus: the slave's address, 1 to 247
    uint32_t IntervalMs = 500;              // --interval, stream: milliseconds between lines
    uint32_t Width = 480;                   // --width, pixels: the picture's columns
    uint32_t Height = 320;                  // --height, pixels: the picture's rows
    TWaveKind WaveFormat = TWaveKind::Text; // --format, wave
    uint32_t Channels = 4;                  // --channels, wave: 1 to 32 (16 with modbus)
    uint32_t RateHz = 50;                   // --rate, wave: sets a second
};

// Arguments after the program's name. "--name value" and "--name=value" both work.
TDeviceOptions ParseDeviceOptions(const std::vector<std::string>& Arguments);

// The help text and the version line, as printed.
std::string DeviceHelpText();
std::string DeviceVersionText();
