/*
 * Writes a wave store as CSV text: a header with the channel names, then one row per index.
 * SaveWaveCsv hands its file to WriteWaveCsv, which reports no failure itself; errors stay in the
 * stream's state, where SaveWaveCsv looks for them.
 */
#include "WaveCsvUnit.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Quotes inside are doubled: a"b becomes "a""b", and an empty name becomes "".
std::string CsvField(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos && !Text.empty() &&
        Text.front() != ' ' && Text.back() != ' ')
        return Text;
    std::string Quoted = "\"";
    for (const char C : Text) {
        Quoted += C;
        if (C == '"')
            Quoted += '"';
    }
    return Quoted + '"';
}

} // namespace

void WriteWaveCsv(const TWaveStore& Store, std::ostream& Out) {
    // The header is the same in every interface language: scripts read it.
    Out << CsvField("时间(s)");
    for (size_t Channel = 0; Channel < Store.Channels(); ++Channel)
        Out << ',' << CsvField(Store.Name(Channel));
    Out << '\n';
    std::string Line;
    char Number[40];
    for (size_t Index = 0; Index < Store.Size(); ++Index) {
        Line.clear();
        const int Length = std::snprintf(Number, sizeof Number, "%.3f", Store.Seconds(Index));
        Line.append(Number, static_cast<size_t>(Length));
        for (size_t Channel = 0; Channel < Store.Channels(); ++Channel) {
            // The comma precedes the NaN test, so a NaN leaves an empty cell and later channels
            // keep their columns.
            Line += ',';
            const double Value = Store.Value(Channel, Index);
            if (std::isnan(Value))
                continue;
            // A float32 in the shortest form that reads back as that float: 0.1, not the
            // double 0.10000000149011612 it widens to.
            char* End =
                Store.SingleValues()
                    ? std::to_chars(Number, Number + sizeof Number, static_cast<float>(Value)).ptr
                    : std::to_chars(Number, Number + sizeof Number, Value).ptr;
            Line.append(Number, End);
        }
        Line += '\n';
        Out << Line;
    }
}

bool SaveWaveCsv(const TWaveStore& Store, const std::string& FileName, std::string& Error) {
    // Cleared so that an older error is not reported as this save's.
    errno = 0;
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (Out)
        WriteWaveCsv(Store, Out);
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (Out)
        Out.close();
    if (!Out) {
        Error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}
