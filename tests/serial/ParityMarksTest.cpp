// Bytes received with the parity check on: the marks the line puts in are taken out, a byte in
// error is kept as received and reported as a line error.
#include "ParityMarks.h"
#include "CommEventLog.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TMarkCase {
    const char* What;
    std::vector<std::string> Reads; // the raw bytes of consecutive reads
    std::string Data;               // what is delivered, all reads together
    size_t Errors;
};

const TMarkCase MarkCases[] = {
    {"no marks", {"abc"}, "abc", 0},
    {"nothing", {""}, "", 0},
    {"escaped 0xFF is one data byte",
     {"a\xFF\xFF"
      "b"},
     "a\xFF"
     "b",
     0},
    {"two escaped 0xFF in a row", {"\xFF\xFF\xFF\xFF"}, "\xFF\xFF", 0},
    {"byte in error kept as received", {std::string("a\xFF\x00\x41z", 5)}, "aAz", 1},
    {"0xFF in error", {std::string("\xFF\x00\xFF", 3)}, "\xFF", 1},
    {"0x00 in error (or a break)", {std::string("\xFF\x00\x00", 3)}, std::string(1, '\0'), 1},
    {"two bytes in error",
     {std::string("\xFF\x00"
                  "1\xFF\x00"
                  "2",
                  6)},
     "12",
     2},
    {"escape split after 0xFF",
     {"ab\xFF", "\xFF"
                "c"},
     "ab\xFF"
     "c",
     0},
    {"mark split after 0xFF", {"a\xFF", std::string("\x00\x42", 2)}, "aB", 1},
    {"mark split after 0xFF 0x00", {std::string("a\xFF\x00", 3), "C"}, "aC", 1},
    {"mark split over three reads", {"\xFF", std::string(1, '\0'), "D"}, "D", 1},
    {"a read that is only a held 0xFF", {"x\xFF", "", "\xFF"}, "x\xFF", 0},
    {"0xFF before another byte is no mark: both are data",
     {"\xFF"
      "A"},
     "\xFF"
     "A",
     0},
};

TEST(ParityMarks, MarksComeOutAndBytesInErrorStay) {
    for (const TMarkCase& Case : MarkCases) {
        SCOPED_TRACE(Case.What);
        TMarkState State;
        std::string Data;
        size_t Errors = 0;
        for (std::string Read : Case.Reads) {
            auto* Bytes = reinterpret_cast<uint8_t*>(Read.data());
            const TUnmarked Unmarked = RemoveParityMarks(State, Bytes, Read.size());
            ASSERT_LE(Unmarked.Count, Read.size());
            Data.append(Read.data(), Unmarked.Count);
            Errors += Unmarked.Errors;
        }
        EXPECT_EQ(Data, Case.Data);
        EXPECT_EQ(Errors, Case.Errors);
        EXPECT_EQ(State.Held, 0) << "nothing left half-read";
    }
}

// A pseudo-terminal with PARMRK doubles every 0xFF the device sends; the port delivers the
// bytes as they were sent, with no line error. (A pseudo-terminal has no parity errors to mark.)
TEST(ParityMarks, PortWithTheParityCheckDeliversTheBytesAsSent) {
    TPtyDevice Device;
    TComm Comm;
    TCommEventLog Log;
    Comm.SetCommName(Device.SlavePath());
    Comm.SetOutx_XonXoffFlow(false);
    Comm.SetInx_XonXoffFlow(false);
    Comm.SetReadIntervalTimeout(15);
    Comm.SetParityCheck(true);
    Log.Attach(Comm);
    Comm.OpenPort();
    std::string Sent = Pattern(3000);
    Sent += std::string("\xFF\xFF\x00\xFF", 4); // what would look like a mark if not escaped
    ASSERT_TRUE(Device.Send(Sent));
    ASSERT_TRUE(PumpUntil([&] { return Log.BytesReceived() >= Sent.size(); }));
    PumpFor(100ms);
    EXPECT_EQ(Log.AllReceived(), BytesOf(Sent));
    EXPECT_TRUE(Log.Errors.empty());
    Comm.ClosePort();
}

// The check switched off while open: 0xFF is a plain byte again.
TEST(ParityMarks, WithoutTheParityCheckNothingIsUnmarked) {
    TPtyDevice Device;
    TComm Comm;
    TCommEventLog Log;
    Comm.SetCommName(Device.SlavePath());
    Comm.SetParityCheck(true);
    Log.Attach(Comm);
    Comm.OpenPort();
    Comm.SetParityCheck(false);
    const std::string Sent("\xFF\x00\x41\xFF\xFF", 5);
    ASSERT_TRUE(Device.Send(Sent));
    ASSERT_TRUE(PumpUntil([&] { return Log.BytesReceived() >= Sent.size(); }));
    PumpFor(100ms);
    EXPECT_EQ(Log.AllReceived(), BytesOf(Sent));
    Comm.ClosePort();
}

} // namespace
