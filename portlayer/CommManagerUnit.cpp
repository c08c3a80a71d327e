#include "CommManagerUnit.h"

#include <algorithm>

TCommManager* CommManager = nullptr;

namespace {

// Letter case folded for ASCII letters only; the trail byte of a double-byte GBK character is
// left alone, since it can itself be an ASCII letter.
std::string FoldCase(const std::string& Name) {
    std::string Folded = Name;
    for (size_t Index = 0; Index < Folded.size(); ++Index) {
        const auto Byte = static_cast<unsigned char>(Folded[Index]);
        if (Byte >= 0x81 && Byte <= 0xFE) {
            ++Index;
        } else if (Byte >= 'A' && Byte <= 'Z') {
            Folded[Index] = static_cast<char>(Byte - 'A' + 'a');
        }
    }
    return Folded;
}

// Each ordinal is applied only when it names a member of its enumeration; otherwise the port
// object keeps its current value.
void ApplyParity(TComm& Port, uint8_t Ordinal) {
    if (Ordinal <= static_cast<uint8_t>(TParity::Space)) {
        Port.SetParity(static_cast<TParity>(Ordinal));
    }
}

void ApplyByteSize(TComm& Port, uint8_t Ordinal) {
    if (Ordinal <= static_cast<uint8_t>(TByteSize::_8)) {
        Port.SetByteSize(static_cast<TByteSize>(Ordinal));
    }
}

void ApplyStopBits(TComm& Port, uint8_t Ordinal) {
    if (Ordinal <= static_cast<uint8_t>(TStopBits::_2)) {
        Port.SetStopBits(static_cast<TStopBits>(Ordinal));
    }
}

// A new port object: the record's settings over the defaults, XON/XOFF off both ways, and the
// parity check switched on only for a parity other than None.
void SetUpNewComm(TComm& Port, const TComSetRecord& Settings) {
    Port.SetCommName(Settings.ComName);
    Port.SetBaudRate(static_cast<uint32_t>(Settings.BaudRate));
    ApplyParity(Port, Settings.Parity);
    ApplyByteSize(Port, Settings.DataBits);
    ApplyStopBits(Port, Settings.StopBits);
    if (Port.Parity() != TParity::None) {
        Port.SetParityCheck(true);
    }
    Port.SetOutx_XonXoffFlow(false);
    Port.SetInx_XonXoffFlow(false);
}

// A port object used before takes the record's line settings too, so the line runs at what the
// window shows. Parity is only stored by the port object: when it changed, the line settings are
// written once more, so that an open port gets it even when nothing else changed.
void ApplySettings(TComm& Port, const TComSetRecord& Settings) {
    const TParity OldParity = Port.Parity();
    ApplyParity(Port, Settings.Parity);
    Port.SetBaudRate(static_cast<uint32_t>(Settings.BaudRate));
    ApplyByteSize(Port, Settings.DataBits);
    ApplyStopBits(Port, Settings.StopBits);
    Port.SetParityCheck(Port.Parity() != TParity::None);
    if (Port.Parity() != OldParity) {
        Port.ApplyLineSettings();
    }
}

} // namespace

TCommManager::TCommManager(QObject* Owner) : QObject(Owner) {}

TCommManager::~TCommManager() {
    FreeComms();
}

TComm* TCommManager::GetComm(TComSetRecord Settings) {
    const std::string Key = FoldCase(Settings.ComName);
    const auto Found = std::find_if(FComms.begin(), FComms.end(), [&Key](const auto& Entry) {
        return Entry.second != nullptr && FoldCase(Entry.first) == Key;
    });
    if (Found != FComms.end()) {
        ApplySettings(*Found->second, Settings);
        return Found->second;
    }
    auto* Port = new TComm(this);
    SetUpNewComm(*Port, Settings);
    FComms.emplace_back(Settings.ComName, Port);
    return Port;
}

void TCommManager::FreeComms() {
    for (auto Entry = FComms.rbegin(); Entry != FComms.rend(); ++Entry) {
        delete Entry->second;
        Entry->second = nullptr;
    }
    // Nothing refers to the freed objects any more; a later GetComm starts afresh.
    FComms.clear();
}
