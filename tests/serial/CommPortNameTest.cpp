/*
 * Checks how a port name becomes a device path and how a replaceable resolver then has the last
 * word on that path. The fixture takes the resolver away before each test, so the table of names
 * sees the plain mapping, and puts the pseudo-terminal map back afterwards for the tests that
 * follow. Tests that need a resolver install their own after that.
 */
#include "CommPortName.h"
#include "MachinePorts.h"
#include "PtyDevice.h"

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

// The test program's own resolver goes for the time of one test, and comes back after it.
class CommPortName : public testing::Test {
protected:
    void SetUp() override { SetPortPathResolver({}); }
    void TearDown() override { MapMachinePorts(); }
};

TEST_F(CommPortName, MapsNamesToDevicePaths) {
    for (const TNameCase& Case : NameCases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(CommPortPath(Case.Name), Case.Path);
    }
}

TEST_F(CommPortName, EveryPathGoesThroughTheResolver) {
    // The resolver is given the mapped path, not the name: COM1 first becomes /dev/ttyS0 and only
    // then gets the prefix. A full path passes through it too.
    SetPortPathResolver([](const std::string& Path) { return "/elsewhere" + Path; });
    EXPECT_EQ(CommPortPath("COM1"), "/elsewhere/dev/ttyS0");
    EXPECT_EQ(CommPortPath("ttyUSB0"), "/elsewhere/dev/ttyUSB0");
    EXPECT_EQ(CommPortPath("/dev/pts/7"), "/elsewhere/dev/pts/7");
}

// The tests' map: the machine's ports lead to pseudo-terminals, each name to one of its own.
TEST_F(CommPortName, TestsSeeTheMachinesPortsAsPseudoTerminals) {
    MapMachinePorts();
    const std::string First = CommPortPath("COM1");
    EXPECT_EQ(First, MachinePort("/dev/ttyS0").SlavePath());
    EXPECT_EQ(First.rfind("/dev/pts/", 0), 0u) << First;
    EXPECT_EQ(CommPortPath("/dev/ttyS0"), First);
    EXPECT_NE(CommPortPath("COM2"), First);
    EXPECT_EQ(CommPortPath("ttyUSB3"), MachinePort("/dev/ttyUSB3").SlavePath());
    EXPECT_EQ(CommPortPath("/dev/ttyACM0"), MachinePort("/dev/ttyACM0").SlavePath());
    // Close to the mapped names but outside the map, so these paths come back unchanged. COM0 has
    // no slash, so it is expected as /dev/COM0.
    for (const char* Other : {"/dev/pts/7", "/dev/tty", "/dev/ttyS", "/dev/ttyS0x", "/dev/null",
                              "/tmp/dev/ttyS0", "COM0"}) {
        SCOPED_TRACE(Other);
        EXPECT_EQ(CommPortPath(Other), Other[0] == '/' ? Other : "/dev/" + std::string(Other));
    }
}

} // namespace
