/*
 * Passes a script's port calls on to the main window: sending, opening, closing, notes and
 * plotting to its methods, the two lines to its check boxes, the break to its meter's port.
 */
#include "ScriptWindowPortUnit.h"

#include "CommUnit.h"
#include "MainUnit.h"
#include "MeterUnit.h"

#include <QCheckBox>

bool TScriptWindowPort::Send(const TBytes& Bytes) {
    return FWindow.SendBytes(Bytes);
}

// The boxes drive the line (their toggled signal), and show it.
void TScriptWindowPort::SetDtr(bool On) {
    FWindow.chkDTR->setChecked(On);
}

void TScriptWindowPort::SetRts(bool On) {
    FWindow.chkRTS->setChecked(On);
}

bool TScriptWindowPort::Break(uint32_t Milliseconds) {
    TMeter* Meter = FWindow.Meter;
    // Meter may be null, and Comm() is asked for only once the port is open; otherwise the result
    // is false.
    return Meter != nullptr && Meter->IsOpen() && Meter->Comm()->SendBreak(Milliseconds);
}

void TScriptWindowPort::Open(const std::string& Name, std::optional<int32_t> BaudRate) {
    FWindow.ScriptOpenPort(Name, BaudRate);
}

void TScriptWindowPort::Close() {
    FWindow.ScriptClosePort();
}

void TScriptWindowPort::Note(const std::string& Text) {
    FWindow.ScriptNote(Text);
}

void TScriptWindowPort::Plot(size_t Channel, double Value) {
    FWindow.ScriptPlot(Channel, Value);
}
