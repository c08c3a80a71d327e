#pragma once
// The kept sets as CSV in UTF-8: a header of names ("时间(s)" and each channel's), then one line
// a set, its time in seconds since the first set with milliseconds, then each channel's value
// in the shortest form that reads back as the same number (empty where the set has none).

#include "WaveStoreUnit.h"

#include <ostream>
#include <string>

void WriteWaveCsv(const TWaveStore& Store, std::ostream& Out);
// False with Error (the system's reason) when the file cannot be written whole.
bool SaveWaveCsv(const TWaveStore& Store, const std::string& FileName, std::string& Error);
