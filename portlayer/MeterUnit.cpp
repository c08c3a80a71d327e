#include "MeterUnit.h"

#include "CodePageUnit.h"

#include <algorithm>

namespace {

// The direction named to every observer.
const std::string& ReceiveKind() {
    static const std::string Kind = Utf8ToGbk("接收");
    return Kind;
}

} // namespace

TMeter::TMeter(QObject* Owner) : TComHandler(Owner) {}

TMeter::~TMeter() = default;

void TMeter::AddObserver(IMeterObserver* Observer) {
    if (std::find(FObservers.begin(), FObservers.end(), Observer) == FObservers.end()) {
        FObservers.push_back(Observer);
    }
}

void TMeter::RemoveObserver(IMeterObserver* Observer) {
    const auto Found = std::find(FObservers.begin(), FObservers.end(), Observer);
    if (Found != FObservers.end()) {
        FObservers.erase(Found);
    }
}

bool TMeter::SendData(const TBytes& Data) {
    return TComHandler::SendData(Data);
}

void TMeter::ReceiveData(const uint8_t* Buffer, uint16_t Length) {
    TComHandler::ReceiveData(Buffer, Length);
    // An observer may run events (and so a nested delivery that replaces LastData) or change
    // the list: every observer of this pass gets this block, and the index is checked each time.
    const TBytes Block = LastData();
    const size_t Count = FObservers.size();
    for (size_t Index = 0; Index < Count && Index < FObservers.size(); ++Index) {
        FObservers[Index]->DataNotify(this, Length, Block, ReceiveKind());
    }
}
