// A terminal that is the controlling terminal of a running session (a shell's, a login's) is no
// serial port: OpenPort refuses it as an open the system refused, and leaves it alone.
#include "CommSession.h"
#include "CommUnit.h"
#include "PtyDevice.h"
#include "SessionChild.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace {

struct TStatCase {
    const char* What;
    const char* Line;
    std::optional<dev_t> Terminal;
};

// pts/0 is 136:0, encoded 34816; pts/300 has minor bits above the eighth.
const TStatCase StatCases[] = {
    {"a shell on pts/0", "1234 (bash) S 1 1234 1234 34816 1240 4194560 100", makedev(136, 0)},
    {"a name with blanks and parentheses", "5 (a) b (c) S 1 5 5 34817 5 0", makedev(136, 1)},
    {"pts/300", "7 (sh) S 1 7 7 1083436 7 0", makedev(136, 300)},
    {"the first console", "9 (agetty) S 1 9 9 1025 9 0", makedev(4, 1)},
    {"no controlling terminal", "2 (kthreadd) S 0 0 0 0 -1 0", std::nullopt},
    {"a line cut short", "2 (kthreadd) S 0 0", std::nullopt},
    {"no name", "garbage", std::nullopt},
    {"not a number", "3 (x) S 1 3 3 tty 3 0", std::nullopt},
};

TEST(CommSession, ReadsTheControllingTerminalOfAStatLine) {
    for (const TStatCase& Case : StatCases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(ControllingTerminalOf(Case.Line), Case.Terminal);
    }
}

TEST(CommSession, LooksAtEveryProcessUnderTheProcRoot) {
    QTemporaryDir Proc;
    ASSERT_TRUE(Proc.isValid());
    const std::string Root = Proc.path().toStdString();
    auto Process = [&](const std::string& Name, const std::string& Line) {
        std::filesystem::create_directory(Root + "/" + Name);
        std::ofstream(Root + "/" + Name + "/stat") << Line << "\n";
    };
    Process("1", "1 (init) S 0 1 1 0 -1 0");
    Process("77", "77 (bash) S 1 77 77 34821 77 0");
    Process("self", "0 (not a process) S 0 0 0 34822 0 0");
    std::filesystem::create_directory(Root + "/88"); // ended while the list was read
    EXPECT_TRUE(IsSessionTerminal(makedev(136, 5), Root));
    EXPECT_FALSE(IsSessionTerminal(makedev(136, 6), Root)) << "only numbered entries count";
    EXPECT_FALSE(IsSessionTerminal(makedev(136, 7), Root));
    EXPECT_FALSE(IsSessionTerminal(makedev(136, 5), Root + "/missing"));
}

TEST(CommSession, OpenRefusesASessionsTerminalAndLeavesItAlone) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    termios Before{};
    ASSERT_EQ(tcgetattr(Device.Slave(), &Before), 0);
    cfsetspeed(&Before, B1200); // an open would set the port's own 9600
    ASSERT_EQ(tcsetattr(Device.Slave(), TCSANOW, &Before), 0);
    TComm Comm;
    Comm.SetCommName(Device.SlavePath());
    {
        TSessionChild Shell(Device.SlavePath());
        ASSERT_TRUE(Shell.Holds());
        try {
            Comm.OpenPort();
            FAIL() << "opened a session's terminal";
        } catch (const ESessionTerminal& Error) {
            EXPECT_STREQ(Error.what(), "Error opening serial port");
        }
        EXPECT_EQ(Comm.PortHandle(), 0);
        termios After{};
        ASSERT_EQ(tcgetattr(Device.Slave(), &After), 0);
        EXPECT_EQ(cfgetospeed(&After), speed_t{B1200}) << "the terminal's line was touched";
    }
    Comm.OpenPort(); // the session has ended: a terminal like any other
    EXPECT_NE(Comm.PortHandle(), 0);
}

// /dev/tty, /dev/console and /dev/tty0 stand for another terminal; where the kernel does not name
// it, they are refused, since they may be anyone's.
TEST(CommSession, StandInTerminalsAreJudgedByTheTerminalBehindThem) {
    struct TCase {
        const char* What;
        dev_t Node;
        std::optional<dev_t> Named;
        std::optional<dev_t> Behind;
    };
    const TCase Cases[] = {
        {"/dev/tty, named", makedev(5, 0), makedev(136, 3), makedev(136, 3)},
        {"/dev/tty, not named", makedev(5, 0), std::nullopt, std::nullopt},
        {"/dev/console, not named", makedev(5, 1), std::nullopt, std::nullopt},
        {"/dev/tty0, not named", makedev(4, 0), std::nullopt, std::nullopt},
        {"/dev/tty1 is itself", makedev(4, 1), std::nullopt, makedev(4, 1)},
        {"/dev/ptmx is no stand-in", makedev(5, 2), std::nullopt, makedev(5, 2)},
        {"a pseudo-terminal", makedev(136, 3), makedev(136, 3), makedev(136, 3)},
        {"a serial port, not named", makedev(4, 64), std::nullopt, makedev(4, 64)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(TerminalBehind(Case.Node, Case.Named), Case.Behind);
    }
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    struct stat Info {};
    ASSERT_EQ(fstat(Device.Slave(), &Info), 0);
    EXPECT_EQ(NamedTerminal(Device.Slave()), Info.st_rdev) << "the kernel names a tty itself";
}

// A program whose controlling terminal is a pseudo-terminal of the test's own types /dev/tty as
// the port: that is its own terminal, which it must not put into raw mode nor lock. A port that
// is not its terminal opens from the same session, so the refusal is no failure to open at all.
TEST(CommSession, DevTtyLeadsToTheSessionsTerminalAndIsRefused) {
    TPtyDevice Terminal;
    TPtyDevice Port;
    ASSERT_TRUE(Terminal.Valid() && Port.Valid());
    termios Cooked{};
    ASSERT_EQ(tcgetattr(Terminal.Slave(), &Cooked), 0);
    Cooked.c_lflag |= ECHO | ICANON;
    cfsetspeed(&Cooked, B1200);
    ASSERT_EQ(tcsetattr(Terminal.Slave(), TCSANOW, &Cooked), 0);

    struct TCase {
        const char* What;
        std::string PortName;
        std::string Outcome;
    };
    const TCase Cases[] = {
        {"its own terminal through /dev/tty", "/dev/tty", "refused"},
        {"its own terminal by name", Terminal.SlavePath(), "refused"},
        {"a port that is not its terminal", Port.SlavePath(), "opened"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        QProcess Driver;
        Driver.start(
            QStringLiteral(SESSION_OPEN_DRIVER),
            {QString::fromStdString(Terminal.SlavePath()), QString::fromStdString(Case.PortName)});
        ASSERT_TRUE(Driver.waitForFinished(30000)) << "the driver did not end";
        EXPECT_EQ(Driver.exitCode(), 0) << Driver.readAllStandardError().toStdString();
        EXPECT_EQ(Driver.readAllStandardOutput().toStdString(), Case.Outcome + "\n");
        termios After{};
        ASSERT_EQ(tcgetattr(Terminal.Slave(), &After), 0);
        EXPECT_TRUE(After.c_lflag & ECHO) << "the terminal's echo was turned off";
        EXPECT_TRUE(After.c_lflag & ICANON);
        EXPECT_EQ(cfgetospeed(&After), speed_t{B1200}) << "the terminal's line was touched";
    }
}

} // namespace
