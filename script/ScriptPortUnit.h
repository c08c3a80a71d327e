#pragma once
// What a script reaches of the program: the port, its lines, the traffic record and the plot.
// The engine knows only this; the main window gives one over its own port and controls, and a
// run without a window one over the port layer (TScriptDirectPort). Owner (main) thread only.
// Texts are GBK; failures raise Exception with the reason.

#include "SysUtilsUnit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class IScriptPort {
public:
    virtual ~IScriptPort() = default;

    // Hands Bytes to the port, opening a closed one as the send box does; false when the port
    // did not take them.
    virtual bool Send(const TBytes& Bytes) = 0;
    virtual void SetDtr(bool On) = 0;
    virtual void SetRts(bool On) = 0;
    // Starts a break of Milliseconds; false when the port is closed or refused it.
    virtual bool Break(uint32_t Milliseconds) = 0;
    // Opens the port named Name (the one used last when empty) at BaudRate (when given);
    // raises with the reason on failure. An open port of another name is closed first.
    virtual void Open(const std::string& Name, std::optional<int32_t> BaudRate) = 0;
    virtual void Close() = 0;
    // A row in the traffic record.
    virtual void Note(const std::string& Text) = 0;
    // A value of the plot's channel Channel (from 0).
    virtual void Plot(size_t Channel, double Value) = 0;
};
