#pragma once
// A port handler that passes every received block to its observers.

#include "ComHandlerUnit.h"
#include "MeterObserverUnit.h"

#include <vector>

class TMeter : public TComHandler {
public:
    explicit TMeter(QObject* Owner = nullptr);
    ~TMeter() override;

    void AddObserver(IMeterObserver* Observer);    // once per observer
    void RemoveObserver(IMeterObserver* Observer); // nothing when absent
    bool SendData(const TBytes& Data) override;
    void ReceiveData(const uint8_t* Buffer, uint16_t Length) override;

    const std::vector<IMeterObserver*>& Observers() const { return FObservers; }

protected:
    std::string ClassName() const override { return "TMeter"; }

private:
    std::vector<IMeterObserver*> FObservers; // not owned
};
