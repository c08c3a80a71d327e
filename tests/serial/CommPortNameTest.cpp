#include "CommPortName.h"

#include <gtest/gtest.h>

namespace {

struct TNameCase {
    const char* What;
    const char* Name;
    const char* Path;
};

const TNameCase NameCases[] = {
    {"a full path is used as given", "/dev/pts/7", "/dev/pts/7"},
    {"a path with a slash is used as given", "serial/by-id", "serial/by-id"},
    {"a bare name lives under /dev", "ttyUSB0", "/dev/ttyUSB0"},
    {"COM1 is the first serial port", "COM1", "/dev/ttyS0"},
    {"COM2, the default name", "COM2", "/dev/ttyS1"},
    {"COM12 counts in decimal", "COM12", "/dev/ttyS11"},
    {"com3 in any letter case", "com3", "/dev/ttyS2"},
    {"COM0 is no COMn name", "COM0", "/dev/COM0"},
    {"COM with no number", "COM", "/dev/COM"},
    {"COM with trailing letters", "COM1x", "/dev/COM1x"},
    {"COM with a sign", "COM+1", "/dev/COM+1"},
};

TEST(CommPortName, MapsNamesToDevicePaths) {
    for (const TNameCase& Case : NameCases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(CommPortPath(Case.Name), Case.Path);
    }
}

} // namespace
