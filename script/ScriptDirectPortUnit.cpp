/*
 * Gives a running script a serial port through FMeter. Open gets the port object from the port
 * manager and attaches it to the meter, and the later calls act on that object. The wanted DTR and
 * RTS states are kept here, so a state set before a port is attached is applied when Open sets the
 * port up.
 */
#include "ScriptDirectPortUnit.h"

#include "CodePageUnit.h"
#include "CommManagerUnit.h"

#include <QCoreApplication>

namespace {

constexpr uint32_t ReadIntervalMs = 15; // as the window reads
constexpr uint8_t EightDataBits = 3;    // TByteSize::_8

std::string Text(const char* Source) {
    return Utf8ToGbk(QCoreApplication::translate("TScriptEngine", Source).toStdString());
}

} // namespace

TScriptDirectPort::TScriptDirectPort(TTrafficRecorder& Recorder) : FRecorder(Recorder) {}

TScriptDirectPort::~TScriptDirectPort() {
    Close();
}

bool TScriptDirectPort::Send(const TBytes& Bytes) {
    return FMeter.SendData(Bytes);
}

void TScriptDirectPort::ApplyLines(TComm* Port) const {
    Port->SetDtrControl(FDtr ? TDtrControl::DtrEnable : TDtrControl::DtrDisable);
    Port->SetRtsControl(FRts ? TRtsControl::RtsEnable : TRtsControl::RtsDisable);
}

void TScriptDirectPort::SetDtr(bool On) {
    FDtr = On;
    if (FMeter.Comm() != nullptr)
        ApplyLines(FMeter.Comm());
}

void TScriptDirectPort::SetRts(bool On) {
    FRts = On;
    if (FMeter.Comm() != nullptr)
        ApplyLines(FMeter.Comm());
}

bool TScriptDirectPort::Break(uint32_t Milliseconds) {
    return FMeter.IsOpen() && FMeter.Comm()->SendBreak(Milliseconds);
}

void TScriptDirectPort::Open(const std::string& Name, std::optional<int32_t> BaudRate) {
    const std::string PortName = Name.empty() ? FName : Name;
    if (PortName.empty())
        throw Exception(Text(QT_TRANSLATE_NOOP(
            "TScriptEngine", "没有串口：open 需要串口名，例如 open(\"/dev/ttyUSB0\", 115200)")));
    // Asking for another port closes the present one first; the same name, or an empty one after
    // an earlier Open, stays with it.
    if (FMeter.IsOpen() && FMeter.Comm()->CommName() != PortName)
        Close();
    TComSetRecord Settings;
    Settings.ComName = PortName;
    Settings.BaudRate = BaudRate.value_or(DefaultBaudRate);
    Settings.DataBits = EightDataBits;
    TComm* Port = CommManager->GetComm(Settings);
    FMeter.AttachComm(Port);
    // Kept before the port is opened, so after a failure an empty name tries the same port again.
    FName = PortName;
    // A port that is already open skips the setup below, lines included.
    if (Port->PortHandle() != 0)
        return;
    if (BaudRate)
        Port->SetBaudRate(static_cast<uint32_t>(*BaudRate));
    Port->SetReadIntervalTimeout(ReadIntervalMs);
    ApplyLines(Port);
    try {
        Port->OpenPort();
    } catch (const ECommsError& Error) {
        std::string Reason =
            PortName + Text(QT_TRANSLATE_NOOP("TScriptEngine", " 打开串口失败 ")) + Error.what();
        // The system's reason is converted to GBK to match PortName and the translated text before
        // it.
        if (!Error.SystemReason().empty())
            Reason += " (" + Utf8ToGbk(Error.SystemReason()) + ")";
        throw Exception(Reason);
    }
}

void TScriptDirectPort::Close() {
    if (FMeter.Comm() != nullptr)
        FMeter.Comm()->ClosePort();
}

void TScriptDirectPort::Note(const std::string& Text) {
    FRecorder.Event(GbkToUtf8(Text));
}

void TScriptDirectPort::Plot(size_t /*Channel*/, double /*Value*/) {}
