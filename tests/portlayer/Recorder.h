#pragma once
// An observer that writes every notice into a journal shared by several observers, so that the
// order across observers shows.

#include "MeterObserverUnit.h"

#include <functional>
#include <string>
#include <vector>

struct TNotice {
    int ObserverId;
    QObject* Sender;
    uint16_t Length;
    TBytes Data;
    std::string Kind;
};

class TRecorder : public IMeterObserver {
public:
    TRecorder(std::vector<TNotice>& Journal, int Id) : FJournal(Journal), FId(Id) {}

    void DataNotify(QObject* Sender, uint16_t Length, const TBytes& Data,
                    const std::string& Kind) override {
        FJournal.push_back({FId, Sender, Length, Data, Kind});
        if (OnNotify) {
            OnNotify();
        }
    }

    // Runs after the notice is written down, inside the meter's pass.
    std::function<void()> OnNotify;

private:
    std::vector<TNotice>& FJournal;
    int FId;
};

// The ids of the journal's notices, in order.
inline std::vector<int> IdsOf(const std::vector<TNotice>& Journal) {
    std::vector<int> Ids;
    for (const TNotice& Notice : Journal) {
        Ids.push_back(Notice.ObserverId);
    }
    return Ids;
}
