#include "ComHandlerUnit.h"

#include "CodePageUnit.h"
#include "SysMethodUnit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>

namespace {

// SendBytes takes a 16-bit length: a longer block goes out as consecutive blocks of this size.
constexpr size_t MaxSendBlock = 65535;
// The wait after opening a port on demand, while events keep being handled.
constexpr uint32_t OpenSettleMilliseconds = 200;

// Queues Data in order, in blocks SendBytes can take. Stops at the first refusal, so the device
// never gets a later part of the data without an earlier one.
bool SendInBlocks(TComm& Port, const TBytes& Data) {
    if (Data.empty()) {
        return Port.SendBytes(Data.data(), 0);
    }
    for (size_t Offset = 0; Offset < Data.size(); Offset += MaxSendBlock) {
        const size_t Count = std::min(MaxSendBlock, Data.size() - Offset);
        if (!Port.SendBytes(Data.data() + Offset, static_cast<uint16_t>(Count))) {
            return false;
        }
    }
    return true;
}

} // namespace

void TComHandler::TReceiveDataHook::operator()(TComm* Sender, const uint8_t* Buffer,
                                               uint16_t BufferLength) const {
    Handler->CommReceiveData(Sender, Buffer, BufferLength);
}

void TComHandler::TReceiveErrorHook::operator()(TComm* Sender, uint32_t EventMask) const {
    Handler->CommReceiveError(Sender, EventMask);
}

TComHandler::TComHandler(QObject* Owner) : QObject(Owner) {}

TComHandler::~TComHandler() {
    for (const QPointer<TComm>& Hooked : FHookedComms) {
        if (Hooked) {
            UnhookComm(Hooked.data());
        }
    }
}

// Clears only the events that still lead to this handler: a port object since attached to
// another handler keeps that handler's hooks.
void TComHandler::UnhookComm(TComm* AComm) {
    const auto* DataHook = AComm->OnReceiveData.target<TReceiveDataHook>();
    if (DataHook != nullptr && DataHook->Handler == this) {
        AComm->OnReceiveData = nullptr;
    }
    const auto* ErrorHook = AComm->OnReceiveError.target<TReceiveErrorHook>();
    if (ErrorHook != nullptr && ErrorHook->Handler == this) {
        AComm->OnReceiveError = nullptr;
    }
}

bool TComHandler::IsOpen() const {
    return FComm && FComm->PortHandle() != 0;
}

void TComHandler::AttachComm(TComm* AComm) {
    FComm = AComm;
    if (AComm == nullptr) {
        return;
    }
    AComm->OnReceiveData = TReceiveDataHook{this};
    AComm->OnReceiveError = TReceiveErrorHook{this};
    const bool Known = std::any_of(FHookedComms.begin(), FHookedComms.end(),
                                   [AComm](const QPointer<TComm>& P) { return P == AComm; });
    if (!Known) {
        // Drop entries of port objects already freed, so the list cannot grow without bound.
        std::erase_if(FHookedComms, [](const QPointer<TComm>& P) { return P.isNull(); });
        FHookedComms.emplace_back(AComm);
    }
}

void TComHandler::SetOpen(bool Value) {
    TComm* Port = FComm.data();
    if (Port == nullptr) {
        return;
    }
    if (!Value) {
        Port->ClosePort();
        return;
    }
    if (Port->PortHandle() != 0) {
        return;
    }
    try {
        Port->OpenPort();
    } catch (...) {
        throw Exception(
            Port->CommName() +
            Utf8ToGbk(QCoreApplication::translate("TComHandler", "打开串口出错").toStdString()));
    }
}

bool TComHandler::SendData(const TBytes& Data) {
    if (!FComm) {
        throw Exception(
            Utf8ToGbk(
                QCoreApplication::translate("TComHandler", "没有可用的串口对象").toStdString()) +
            ClassName());
    }
    if (IsOpen()) {
        return SendInBlocks(*FComm, Data);
    }
    SetOpen(true);
    // The wait below runs events: a received block, another command or even the handler's own
    // destruction may happen inside it. From here on only locals are used: the block is copied
    // (Data may be a buffer that a nested call replaces) and the port object is guarded.
    const TBytes Block = Data;
    const QPointer<TComm> Port = FComm;
    TSysMethod::Delay(OpenSettleMilliseconds);
    if (!Port) {
        return false;
    }
    return SendInBlocks(*Port, Block);
}

void TComHandler::ReceiveData(const uint8_t* Buffer, uint16_t Length) {
    FLastLength = Length;
    FLastData.assign(Buffer, Buffer + Length);
}

void TComHandler::CommReceiveData(TComm* /*Sender*/, const uint8_t* Buffer, uint16_t BufferLength) {
    ReceiveData(Buffer, BufferLength);
}

// Line errors reported by the port are ignored on purpose.
void TComHandler::CommReceiveError(TComm* /*Sender*/, uint32_t /*EventMask*/) {}
