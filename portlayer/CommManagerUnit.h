#pragma once
// Keeps one port object per port name for the whole run.

#include "ComHandlerUnit.h"
#include "CommUnit.h"

#include <QObject>

#include <string>
#include <utility>
#include <vector>

class TCommManager : public QObject {
public:
    explicit TCommManager(QObject* Owner = nullptr);
    ~TCommManager() override; // FreeComms

    // The port object for Settings.ComName (found without regard to case, or created).
    TComm* GetComm(TComSetRecord Settings);
    void FreeComms();

private:
    std::vector<std::pair<std::string, TComm*>> FComms; // owned port objects, creation order
};

// The program's one manager: created before the main window, freed after it.
extern TCommManager* CommManager;
