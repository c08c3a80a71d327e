#pragma once

#include "SysUtilsUnit.h"

#include <QObject>

#include <cstdint>
#include <string>

// Receives every block that a meter passes on.
class IMeterObserver {
public:
    virtual ~IMeterObserver() = default;
    virtual void DataNotify(QObject* Sender, uint16_t Length, const TBytes& Data,
                            const std::string& Kind) = 0;
};
